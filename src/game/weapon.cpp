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

void countDown(int32_t& ticks) {
  if (ticks != 0) --ticks;
}

// The player's own cell stops the shot when it is solid, except a portal cell: the player may
// stand on one, and every shot from there would be wasted. A door closed on the player still
// stops it.
bool ownCellBlocksShot(int32_t cell) { return cell != PortalCell && isSolid(cell); }

struct AxisWalk {
  uint32_t delta;   // rayUnits per 64 world units along the axis
  uint32_t side;    // rayUnits to the next grid line on the axis
  int32_t step;     // +1 or -1 cell
};

AxisWalk startAxis(int32_t dir, int32_t pos) {
  if (dir == 0) return {(1u << 30) - 1, (1u << 30) - 1, 1};
  const uint32_t magnitude = dir < 0 ? 0u - static_cast<uint32_t>(dir) : static_cast<uint32_t>(dir);
  const uint32_t delta = (1u << 30) / magnitude;
  const uint32_t frac = dir > 0 ? 64u - static_cast<uint32_t>(pos & 63) : static_cast<uint32_t>(pos & 63);
  const uint32_t side = static_cast<uint32_t>((static_cast<uint64_t>(frac) * delta) >> 6);
  return {delta, side, dir > 0 ? 1 : -1};
}
}  // namespace

uint32_t traceWallDistance() {
  int32_t mapX = playerPose.posX >> 6;
  int32_t mapY = playerPose.posY >> 6;
  if (ownCellBlocksShot(cellAt(mapX, mapY))) return 0;
  const int32_t a = playerPose.angle & 511;
  AxisWalk x = startAxis(cosTable[a], playerPose.posX);
  AxisWalk y = startAxis(sinTable[a], playerPose.posY);
  uint32_t dist = 0;
  for (int32_t n = 0; n < kTraceCrossings; ++n) {
    if (x.side < y.side) {
      dist = x.side;
      x.side += x.delta;
      mapX += x.step;
    } else {
      // Through a grid corner: the cell across the x line decides first.
      if (x.side == y.side && isSolid(cellAt(mapX + x.step, mapY))) return x.side;
      dist = y.side;
      y.side += y.delta;
      mapY += y.step;
    }
    if (isSolid(cellAt(mapX, mapY))) return dist;
  }
  return dist;
}

void updateWeapon() {
  if (isInputBlocked() != 0) return;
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

  const int32_t a = (512 - playerPose.angle) & 511;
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
    const int32_t half = mul16(e.scale != 0 ? e.scale : 65536, 16);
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
