// Entities at run time: behaviour derived from the records, pickups, enemies that chase and
// hit the player, bodies and the player's death.
#include "base/base.h"
#include "game/game.h"
#include "world/world.h"

namespace {
constexpr int32_t kPickupReach = 32;             // |dx| and |dy| strictly below it
constexpr int32_t kDeadZone = 16;                // no step on an axis this close
constexpr int32_t kAttackReachSquared = 2304;    // 48 world units
constexpr int32_t kAttackInterval = 35;          // ticks within reach
constexpr int32_t kAttackDamage = 8;
constexpr int32_t kDamageFlashTicks = 6;
constexpr int32_t kBodyTicks = 120;

int32_t absolute(int32_t v) { return v < 0 ? -v : v; }
int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// One enemy's tick. Returns true when its hit killed the player.
bool updateEnemy(int32_t i, int32_t dx, int32_t dy, int32_t d2) {
  EntityRuntime& rt = entityRuntime;
  Entity& e = entities[i];
  if (rt.aiState[i] == AiDead) {
    if (++rt.timer[i] >= kBodyTicks) e.sprite = 0;   // kind and aiState stay
    return false;
  }
  // range is at most 255 * 64, so its square fits in 32 bits.
  if (d2 > rt.range[i] * rt.range[i]) return false;
  rt.aiState[i] = Chasing;

  const int32_t s = rt.speed[i];
  const int32_t sx = dx > kDeadZone ? s : (dx < -kDeadZone ? -s : 0);
  const int32_t sy = dy > kDeadZone ? s : (dy < -kDeadZone ? -s : 0);
  // Only the cell of the enemy's new centre is tested.
  if (sx != 0 && !isSolid(cellAt(cellOf(e.x + sx), cellOf(e.y)))) e.x += sx;
  if (sy != 0 && !isSolid(cellAt(cellOf(e.x), cellOf(e.y + sy)))) e.y += sy;

  if (d2 > kAttackReachSquared) return false;   // measured before this tick's step
  if (++rt.timer[i] < kAttackInterval) return false;
  rt.timer[i] = 0;
  playerStats.health = playerStats.health > kAttackDamage ? playerStats.health - kAttackDamage : 0;
  playerStats.damageFlash = kDamageFlashTicks;
  if (playerStats.health != 0) return false;
  playerStats.dead = 1;
  return true;
}
}  // namespace

void resetEntities() {
  EntityRuntime& rt = entityRuntime;
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    rt.kind[i] = KindNone;
    rt.aiState[i] = AiIdle;
    rt.timer[i] = 0;
    rt.hitPoints[i] = kDefaultHitPoints;
    rt.speed[i] = kDefaultSpeed;
    rt.range[i] = kDefaultRange;
  }
  for (int32_t i = 0; i < entityCount && i < kMaxEntities; ++i) {
    const EntityBehavior b = decodeBehavior(entities[i].behavior, entities[i].sprite);
    rt.kind[i] = b.kind;
    rt.hitPoints[i] = b.hitPoints;
    rt.speed[i] = b.speed;
    rt.range[i] = b.range;
  }
}

void updateEntities() {

  PlayerStats& ps = playerStats;
  EntityRuntime& rt = entityRuntime;
  for (int32_t i = 0; i < entityCount && i < kMaxEntities; ++i) {
    Entity& e = entities[i];
    if (e.sprite == 0) continue;
    const int32_t dx = playerPose.posX - e.x;
    const int32_t dy = playerPose.posY - e.y;
    const int32_t adx = absolute(dx);
    const int32_t ady = absolute(dy);
    // 32-bit wrap-around square; positions inside the grid keep it far below 2^31.
    const int32_t d2 = static_cast<int32_t>(static_cast<uint32_t>(dx) * static_cast<uint32_t>(dx) +
                                            static_cast<uint32_t>(dy) * static_cast<uint32_t>(dy));
    const bool inReach = adx < kPickupReach && ady < kPickupReach;
    switch (rt.kind[i]) {
      case HealthPickup:
        if (inReach && ps.health < ps.maxHealth) {
          ps.health = smaller(ps.health + 25, ps.maxHealth);
          e.sprite = 0;
          rt.kind[i] = KindNone;
          addScore(25);
        }
        break;
      case AmmoPickup:
        if (inReach) {
          ps.ammo = smaller(ps.ammo + 20, ps.maxAmmo);
          e.sprite = 0;
          rt.kind[i] = KindNone;
          addScore(10);
        }
        break;
      case Key:
        if (inReach) {
          ps.keys += 1;
          e.sprite = 0;
          rt.kind[i] = KindNone;
          addScore(50);
        }
        break;
      case Enemy:
        if (updateEnemy(i, dx, dy, d2)) return;   // the player died: later entities wait
        break;
      default:
        break;
    }
  }
}
