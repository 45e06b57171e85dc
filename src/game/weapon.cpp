// The hitscan weapon: its timers, the shot, the wall distance on the centre line, the hit
// selection and the kill reward.
#include "base/base.h"
#include "game/game.h"
#include "world/world.h"

namespace {
constexpr int32_t kShotCooldown = 10;       // ticks
constexpr int32_t kDryFireCooldown = 12;    // ticks
constexpr int32_t kMuzzleFlashTicks = 5;
constexpr int32_t kShotDamage = 35;
constexpr int32_t kNearestDepth = 16;       // world units; nearer enemies cannot be hit
constexpr int32_t kNoDepth = 999999;
constexpr int32_t kKillScore = 100;
constexpr int32_t kKillAmmo = 10;
constexpr int32_t kTraceCrossings = 66;
constexpr int32_t kHitHalfWidth = 16;        // world units each side of an enemy of scale 1.0

void countDown(int32_t& ticks) {
  if (ticks != 0) --ticks;
}

// The player's own cell stops the shot when it is solid, except a portal cell: the player may
// stand on one, and every shot from there would be wasted. A door closed on the player still
// stops it.
bool ownCellBlocksShot(int32_t cell) { return cell != PortalCell && isSolid(cell); }

}  // namespace

uint32_t traceWallDistance() {
  int32_t mapX = cellOf(playerPose.posX);
  int32_t mapY = cellOf(playerPose.posY);
  if (ownCellBlocksShot(cellAt(mapX, mapY))) return 0;
  const int32_t a = playerPose.angle & kAngleMask;
  GridAxis x = startGridAxis(cosTable[a], playerPose.posX);
  GridAxis y = startGridAxis(sinTable[a], playerPose.posY);
  // 66 crossings of at most 1.3 million rayUnits each (the smallest table component is 804):
  // the distances stay far below 2^31.
  int32_t dist = 0;
  for (int32_t n = 0; n < kTraceCrossings; ++n) {
    if (x.side < y.side) {
      dist = x.side;
      x.side += x.delta;
      mapX += x.step;
    } else {
      // Through a grid corner: the cell across the x line decides first.
      if (x.side == y.side && isSolid(cellAt(mapX + x.step, mapY))) return static_cast<uint32_t>(x.side);
      dist = y.side;
      y.side += y.delta;
      mapY += y.step;
    }
    if (isSolid(cellAt(mapX, mapY))) return static_cast<uint32_t>(dist);
  }
  return static_cast<uint32_t>(dist);
}

void updateWeapon() {
  PlayerStats& ps = playerStats;
  countDown(ps.fireCooldown);
  countDown(ps.muzzleFlash);
  countDown(ps.damageFlash);
  // A fire edge that meets a running cooldown is lost.
  if (ps.dead != 0 || inputState.fire == 0 || ps.fireCooldown != 0) return;
  if (ps.ammo <= 0) {
    ps.fireCooldown = kDryFireCooldown;
    return;
  }
  ps.ammo -= 1;
  ps.fireCooldown = kShotCooldown;
  ps.muzzleFlash = kMuzzleFlashTicks;

  const int32_t a = negatedAngle(playerPose.angle);
  const int32_t camCos = cosTable[a];
  const int32_t camSin = sinTable[a];
  const int32_t wall = static_cast<int32_t>(traceWallDistance());

  int32_t best = -1;
  int32_t bestDepth = kNoDepth;
  const EntityRuntime& rt = entityRuntime;
  for (int32_t i = 0; i < entityCount && i < kMaxEntities; ++i) {
    const Entity& e = entities[i];
    if (rt.kind[i] != Enemy || rt.aiState[i] == AiDead || e.sprite == 0) continue;
    const int32_t rx = e.x - playerPose.posX;
    const int32_t ry = e.y - playerPose.posY;
    const int32_t depth = mulLong16(rx, camCos) - mulLong16(ry, camSin);
    if (depth <= kNearestDepth) continue;
    // At or behind the first wall on the centre line (depth in rayUnits, signed).
    if (static_cast<int32_t>(static_cast<uint32_t>(depth) << 8) >= wall) continue;
    const int32_t lateral = mulLong16(rx, camSin) + mulLong16(ry, camCos);
    const int32_t half = mul16(e.scale != 0 ? e.scale : kFixedOne, kHitHalfWidth);
    if (lateral > half || lateral < -half) continue;
    if (depth < bestDepth) {
      bestDepth = depth;
      best = i;
    }
  }
  if (best < 0) return;

  EntityRuntime& hit = entityRuntime;
  hit.hitPoints[best] = hit.hitPoints[best] > kShotDamage ? hit.hitPoints[best] - kShotDamage : 0;
  if (hit.hitPoints[best] != 0) return;   // a wounded enemy keeps its state
  hit.aiState[best] = AiDead;
  hit.timer[best] = 0;                    // the body timer starts
  addScore(kKillScore);
  ps.ammo = ps.ammo + kKillAmmo < ps.maxAmmo ? ps.ammo + kKillAmmo : ps.maxAmmo;
}
