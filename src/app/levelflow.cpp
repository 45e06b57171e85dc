// Level flow: the load's stages and what a load means beyond the world, the first level and
// the restart, the use action and the walk-in trigger with the portals they and the script ask
// for, and the portal transition with its fade out and in around the load. Every crossing of
// the layers a level change needs (world, game, cutscene, HUD) is a call made from here.
#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "world/world.h"

#include <cstdio>
#include <cstring>

namespace {
// One diagnostic line: the name and the path quoted (4 bytes per byte at worst), the reason,
// the fallback.
constexpr uint32_t kQuotedPathSize = 4 * kLevelPathSize + 3;
char reportLine[3 * kQuotedPathSize + kLevelLoadErrorSize];

// The two validation stages on the staged level, in the order their messages take precedence.
bool validateStaged(int32_t startX, int32_t startY, int32_t startAngle, LevelStart* start) {
  return validateStagedScript() && validateStagedLevel(startX, startY, startAngle, start);
}

void commitStaged(const LevelStart& start) {
  stopCutscene();   // before anything live changes: it may finish a camera move on the old grid
  commitStagedLevel(start);
  cutscene.autostartPending = levelStaging.flags & 1u;
}
}  // namespace

bool loadLevel(const char* name, int32_t startX, int32_t startY, int32_t startAngle) {
  LevelStart start;
  if (!readLevelFile(name) || !validateStaged(startX, startY, startAngle, &start)) return false;
  commitStaged(start);
  return true;
}

bool loadLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY,
                    int32_t startAngle) {
  LevelStart start;
  if (!readLevelBytes(bytes, size) || !validateStaged(startX, startY, startAngle, &start)) {
    return false;
  }
  commitStaged(start);
  return true;
}

bool validateLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY,
                        int32_t startAngle) {
  LevelStart start;
  if (!readLevelBytes(bytes, size) || !validateStaged(startX, startY, startAngle, &start)) {
    return false;
  }
  levelLoadError[0] = '\0';
  levelRejection = LevelRejection{};
  return true;
}

void buildBuiltinLevel() {
  stopCutscene();   // the built-in level has no script; the stop also ends any sound
  buildBuiltinWorld();
}

bool enterLevel(const char* name, int32_t startX, int32_t startY, int32_t startAngle, const char* fallback) {
  const bool loaded = loadLevel(name, startX, startY, startAngle);
  reportLevelLoad(name, loaded, fallback);
  if (loaded) resetEntities();
  return loaded;
}

bool enterLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY, int32_t startAngle) {
  const bool loaded = loadLevelBytes(bytes, size, startX, startY, startAngle);
  if (loaded) resetEntities();
  return loaded;
}

void startLevel() {
  const char* name = shell.commandArg[0] != '\0' ? shell.commandArg : kDefaultLevel;
  if (!enterLevel(name, -1, -1, 0, "playing the built-in level")) {
    buildBuiltinLevel();
    resetEntities();
  }
}

void reportLevelLoad(const char* asked, bool loaded, const char* fallback) {
  if (loaded && !platformVerbose()) return;
  if (asked == nullptr || asked[0] == '\0') asked = kDefaultLevel;
  // Names come from the command line or a level file: every byte outside 0x20..0x7E is shown
  // as \xHH, so nothing in them can act on the terminal.
  char name[kQuotedPathSize];
  char path[kQuotedPathSize];
  const char* tried = levelStaging.path;   // "" when the name made no path
  quoteBytes(asked, kLevelPathSize, name, sizeof name);
  quoteBytes(tried, kLevelPathSize, path, sizeof path);
  // Every piece fits: the buffer holds the longest name, path and reason at once.
  int32_t n = std::snprintf(reportLine, sizeof reportLine, "%s level %s",
                            loaded ? "loaded" : "cannot load", name);
  if (tried[0] != '\0' && std::strcmp(asked, tried) != 0) {
    n += std::snprintf(reportLine + n, sizeof reportLine - n, " (read as %s)", path);
  }
  if (!loaded) {
    // A file that cannot be opened: the platform can say why (no such file, no such folder);
    // for any other failure it has nothing to say and the loader's reason stands.
    const char* problem = tried[0] != '\0' ? platformFileProblem(tried) : "";
    std::snprintf(reportLine + n, sizeof reportLine - n, ": %s; %s",
                  problem[0] != '\0' ? problem : levelLoadError, fallback);
  }
  platformDiagnostic(reportLine);
}

void restartAfterDeath() {
  playerStats.health = kStartHealth;
  playerStats.ammo = kStartAmmo;
  playerStats.dead = 0;
  playerStats.damageFlash = 0;
  startLevel();
  resetEntities();
}

void enterRequestedPortal() {
  const PortalRequest request = portalRequest;
  portalRequest = PortalRequest{};
  if (request.source == PortalNone) return;
  const Portal& p = request.portal;
  startTransition(p.levelName, p.destX, p.destY, p.destAngle, p.fade);
  if (request.source == PortalByScript) {
    // The fade-out carries on from the darkness the script had reached.
    if (transitionState == FadingOut &&
        static_cast<uint32_t>(request.darkness) > static_cast<uint32_t>(fadeStep)) {
      fadeStep = request.darkness;
    }
  }
}

void useAction() {
  useCellAhead();
  enterRequestedPortal();
}

void checkPortalTrigger() {
  checkPortalArrival();
  enterRequestedPortal();
}

void startTransition(const char* levelName, uint32_t destX, uint32_t destY, uint32_t destAngle,
                     uint32_t fade) {
  if (transitionState != Idle) return;
  busy = 1;
  // levelName may be a live portal record that the load replaces, so it is copied first.
  uint32_t i = 0;
  for (; i < sizeof pendingLevelName; ++i) {
    pendingLevelName[i] = levelName[i];
    if (levelName[i] == '\0') break;
  }
  if (i == sizeof pendingLevelName) pendingLevelName[sizeof pendingLevelName - 1] = '\0';
  pendingX = static_cast<int32_t>(destX);
  pendingY = static_cast<int32_t>(destY);
  pendingAngle = static_cast<int32_t>(destAngle);
  if (fade != 0) {
    transitionState = FadingOut;
    fadeStep = 1;
    return;
  }
  performLoad();   // at once: the rest of this frame already runs on the new level
}

void performLoad() {
  // pendingX is a cell, never -1: the portal's destination replaces the file's own start.
  if (!enterLevel(pendingLevelName, pendingX, pendingY, pendingAngle, "staying on this level")) {
    loadErrorTimer = kLoadErrorFrames;
  }
}

void updateTransition() {
  switch (transitionState) {
    case Idle:
      return;
    case FadingOut:
      ++fadeStep;
      if (fadeStep >= kFadeSteps) {
        fadeStep = kFadeSteps;
        transitionState = Loading;
        performLoad();
        transitionState = FadingIn;
      }
      break;
    case Loading:
      performLoad();
      transitionState = FadingIn;
      break;
    case FadingIn:
      --fadeStep;
      if (fadeStep <= 0) {
        fadeStep = 0;
        transitionState = Idle;
        return;
      }
      break;
  }
  applyTransitionFade();
}
