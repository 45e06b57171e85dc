// Placeholders for the player, entity and weapon operations until they are built.
#include "game/game.h"

void updatePlayer() {}
uint32_t isInputBlocked() { return 0; }
void resetEntities() {}
void updateEntities() {}
void updateWeapon() {}
uint32_t traceWallDistance() { return 0; }
