// The gameplay records and their reset to the start values.
#include "game/game.h"

EntityRuntime entityRuntime;

void resetGameplayState() {
  inputState = InputState{};
  entityRuntime = EntityRuntime{};
}
