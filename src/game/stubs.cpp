// Placeholders for the gameplay operations until they are built.
#include "game/game.h"

InputState inputState;
EntityRuntime entityRuntime;

void readInput() {}
void updatePlayer() {}
uint32_t isInputBlocked() { return 0; }
void resetEntities() {}
void updateEntities() {}
void updateWeapon() {}
uint32_t traceWallDistance() { return 0; }
void resetGameplayState() { inputState = InputState{}; entityRuntime = EntityRuntime{}; }
