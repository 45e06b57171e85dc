// Gameplay: keyboard sampling, player movement and collision, pickups and enemies, the weapon.
//
// Lifetimes: `inputState` lives for the whole run and is never reset (the minimap choice
// survives levels and deaths). `playerStats` carries over across levels (health, ammunition,
// score and keys survive portals); a restart after death refills health and ammunition. `entityRuntime` is derived again by resetEntities after every
// level load and restart.
#pragma once
#include <cstdint>
#include "base/base.h"
#include "platform/platform.h"
#include "world/world.h"

// ---- Input --------------------------------------------------------------------------------
struct InputState {      // one-byte flags, 0 or 1, in this order
  uint8_t forward = 0;            // held: W or Up
  uint8_t back = 0;               // held: S or Down
  uint8_t strafeLeft = 0;         // held: A
  uint8_t strafeRight = 0;        // held: D
  uint8_t turnLeft = 0;           // held: Left
  uint8_t turnRight = 0;          // held: Right
  uint8_t use = 0;                // edge: E or Space
  uint8_t run = 0;                // held: Shift
  uint8_t minimapVisible = 1;     // toggle: M
  uint8_t screenshotRequest = 0;  // edge: F12; cleared by frameTick when it saves
  uint8_t useLatch = 0;
  uint8_t minimapLatch = 0;
  uint8_t screenshotLatch = 0;
  uint8_t cutsceneRequest = 0;    // edge: C
  uint8_t skip = 0;               // edge: Tab
  uint8_t cutsceneLatch = 0;
  uint8_t skipLatch = 0;
  uint8_t fire = 0;               // edge: Space, Ctrl or the left mouse button
  uint8_t fireLatch = 0;
  uint8_t restart = 0;            // edge: R
  uint8_t restartLatch = 0;
};
static_assert(sizeof(InputState) == 21);
extern InputState inputState;

// Polls the keys once per frame, right before the player's tick: only the latches are cleared
// while `gameWindow` is not the foreground window, and movement, use and fire are masked while
// `cutscenePlaying`. True when Esc is held (in the foreground), which ends the run.
bool sampleKeys(uintptr_t gameWindow, bool cutscenePlaying);

// ---- Player -------------------------------------------------------------------------------
struct MovementTuning {
  int32_t walkSpeed = 3;         // world units per tick
  int32_t runSpeed = 6;          // world units per tick
  int32_t turnSpeed = 4;         // angle units per tick
  int32_t collisionRadius = 16;  // world units
};
constexpr MovementTuning movementTuning{};

constexpr int32_t kStartHealth = 100;   // also what a restart after death gives back
constexpr int32_t kStartAmmo = 50;

struct PlayerStats {
  int32_t health = kStartHealth;   // points, never below 0
  int32_t maxHealth = 100;   // constant
  int32_t ammo = kStartAmmo;       // rounds
  int32_t maxAmmo = 99;      // constant
  int32_t score = 0;         // only ever increased
  int32_t keys = 0;          // only ever increased by 1
  int32_t fireCooldown = 0;  // ticks until the next shot may fire
  int32_t muzzleFlash = 0;   // ticks the flash is still shown
  int32_t damageFlash = 0;   // ticks the damage border is still shown
  int32_t dead = 0;          // flag
};
extern PlayerStats playerStats;

// Set by updatePlayer on entry and cleared once the player has normal control; set by
// startTransition. Non-zero: the player may not act for the rest of the tick.
extern uint32_t busy;

// The ticks in which the player has control: turning, then the use action (the door ahead
// toggles; a portal ahead is asked for in portalRequest, and then the player does not move in
// this tick), then movement. Called by the shell's updatePlayer.
void controlPlayer();

// ---- Entities -----------------------------------------------------------------------------
// EntityKind and the behaviour word: world/level_rules.h.
enum AiState : int32_t { AiIdle = 0, Chasing = 1, AiDead = 3 };

struct EntityRuntime {     // slot i belongs to entity record i
  int32_t kind[kMaxEntities];       // an EntityKind; 5..255 behave like None
  int32_t hitPoints[kMaxEntities];  // enemy health
  int32_t aiState[kMaxEntities];    // an AiState
  int32_t timer[kMaxEntities];      // ticks: attack timer alive, body timer once dead
  int32_t speed[kMaxEntities];      // world units per tick on each axis
  int32_t range[kMaxEntities];      // chase radius, world units
};
extern EntityRuntime entityRuntime;

void resetEntities();
// One tick of pickups and enemies. The shell calls it only while the input is not blocked
// (a dead player included); the restart after death is the shell's too.
void updateEntities();
// score += points, wrapping at 2^32 like the rest of the engine's counters.
inline void addScore(int32_t points) {
  playerStats.score = static_cast<int32_t>(static_cast<uint32_t>(playerStats.score) +
                                           static_cast<uint32_t>(points));
}

// ---- Weapon -------------------------------------------------------------------------------
// One tick of the weapon's timers and the shot; the shell calls it only while the input is not
// blocked.
void updateWeapon();
// Distance in rayUnits (1/256 world unit) to the first solid cell along the view direction.
uint32_t traceWallDistance();

void resetGameplayState();   // every record above to its start value
