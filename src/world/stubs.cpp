// Placeholders for the world operations until they are built.
#include "cutscene/cutscene.h"
#include "world/world.h"

// Holds the world's level records, counts and transition state as globals that start empty. Only
// the grid helpers compute anything: cellAt and setCell share one bounds rule over mapGrid, and
// isSolid classifies a cell value. The other operations change nothing, and those that return a
// result give false or LookNone.
MapGrid mapGrid;
Entity entities[kMaxEntities];
Portal portals[kMaxPortals];
ScriptEvent scriptEvents[kMaxEvents];
TextRecord textRecords[kMaxTexts];
int32_t entityCount = 0;
int32_t portalCount = 0;
int32_t eventCount = 0;
int32_t textCount = 0;
char levelLoadError[256];
TransitionState transitionState = Idle;
int32_t fadeStep = 0;
char pendingLevelName[32];
int32_t pendingX = 0;
int32_t pendingY = 0;
int32_t pendingAngle = 0;
int32_t lastTriggerCell = -1;
int32_t loadErrorTimer = 0;

int32_t cellAt(int32_t x, int32_t y) {
  // Both axes are checked before indexing, since (32, 0) would otherwise give index 32, which is
  // cell (0, 1).
  if (x < 0 || x >= kGridSize || y < 0 || y >= kGridSize) return 1;
  return mapGrid.cells[x + y * kGridSize];
}
void setCell(int32_t x, int32_t y, int32_t value) {
  if (x < 0 || x >= kGridSize || y < 0 || y >= kGridSize) return;
  // The cast keeps the low 8 bits, so 256 is stored as 0, an empty cell.
  mapGrid.cells[x + y * kGridSize] = static_cast<uint8_t>(value);
}
bool isSolid(int32_t value) { return value != Empty && value != DoorOpen; }
void buildBuiltinLevel() {}
// Fails without writing levelLoadError, so a caller finds no reason there.
bool loadLevel(const char*, int32_t, int32_t, int32_t) { return false; }
void startLevel() {}
bool validateLevelName(const char*) { return false; }
bool validateSoundName(const char*) { return false; }
bool validateScript(int32_t, int32_t, uint32_t, const uint8_t*, int32_t) { return false; }
void useAction() {}
LookTarget lookTarget() { return LookNone; }
void checkPortalTrigger() {}
void startTransition(const char*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void performLoad() {}
void updateTransition() {}
void resetWorldState() {}
