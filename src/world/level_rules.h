// The rules of the level records in one place: the limits every field is held to and how an
// entity's behaviour word decodes. The loader applies them; the preview server, the level
// source compiler, the warnings and the editor read the same constants, so a limit is written
// once. (The script's rules are the cutscene's opcode table.)
#pragma once
#include <cstdint>

#include "base/base.h"

// ---- Limits ---------------------------------------------------------------------------------
constexpr uint32_t kMinLevelVersion = 1;
constexpr uint32_t kMaxLevelVersion = 4;
constexpr uint32_t kMaxCellValue = 15;            // a grid cell: empty, walls, doors, glass, portal
constexpr uint32_t kMaxCellIndex = 31;            // a cell column or row (start, portal cells)
constexpr uint32_t kMaxHeading = kAngleMask;      // 511: a start, destination or camera heading
constexpr uint32_t kMaxSpriteSlot = 15;           // an entity's texture slot (0 = gone)
constexpr int32_t kMaxEntityCoord = static_cast<int32_t>(kWorldSize) - 1;   // 2047 world units
constexpr int32_t kMaxEntityScale = 0x100000;     // 16.0 in 16.16 (0 draws at 1.0)
constexpr uint32_t kColorMask = 0xFFFFFF;         // the colours' top byte is ignored

// ---- Behaviour ------------------------------------------------------------------------------
// An entity's behaviour word holds four bytes: kind, hit points, speed and range in cells; a
// zero byte keeps the default. A word of 0 takes its kind from the sprite slot.
enum EntityKind : int32_t { KindNone = 0, Enemy = 1, HealthPickup = 2, AmmoPickup = 3, Key = 4 };
constexpr int32_t kLastEntityKind = Key;          // 5..255 behave like KindNone
enum BehaviorByte : int32_t { BehaviorKind = 0, BehaviorHitPoints = 1, BehaviorSpeed = 2, BehaviorRange = 3 };
constexpr uint32_t kSpriteEnemy = 13, kSpriteHealth = 14, kSpriteAmmo = 15;
constexpr int32_t kDefaultHitPoints = 100;
constexpr int32_t kDefaultSpeed = 2;              // world units per tick on each axis
constexpr int32_t kDefaultRange = 384;            // world units, six cells

inline uint32_t behaviorByte(uint32_t word, BehaviorByte b) { return (word >> (8 * b)) & 255; }

// The kind a word of 0 gives an entity of this sprite slot.
inline int32_t spriteKind(uint32_t sprite) {
  if (sprite == kSpriteEnemy) return Enemy;
  if (sprite == kSpriteHealth) return HealthPickup;
  if (sprite == kSpriteAmmo) return AmmoPickup;
  return KindNone;
}

struct EntityBehavior {
  int32_t kind;        // an EntityKind, or 5..255
  int32_t hitPoints;
  int32_t speed;       // world units per tick on each axis
  int32_t range;       // world units
};
inline EntityBehavior decodeBehavior(uint32_t word, uint32_t sprite) {
  EntityBehavior b{KindNone, kDefaultHitPoints, kDefaultSpeed, kDefaultRange};
  if (word == 0) {
    b.kind = spriteKind(sprite);
    return b;
  }
  b.kind = static_cast<int32_t>(behaviorByte(word, BehaviorKind));
  if (behaviorByte(word, BehaviorHitPoints) != 0) b.hitPoints = static_cast<int32_t>(behaviorByte(word, BehaviorHitPoints));
  if (behaviorByte(word, BehaviorSpeed) != 0) b.speed = static_cast<int32_t>(behaviorByte(word, BehaviorSpeed));
  if (behaviorByte(word, BehaviorRange) != 0) b.range = static_cast<int32_t>(behaviorByte(word, BehaviorRange)) << kCellShift;
  return b;
}
