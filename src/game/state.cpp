// The gameplay records (input, entity run-time state, player statistics) and their reset to the start values.
#include "game/game.h"

EntityRuntime entityRuntime;
PlayerStats playerStats;
uint32_t busy = 0;

void resetGameplayState() {
  inputState = InputState{};
  entityRuntime = EntityRuntime{};
  playerStats = PlayerStats{};
  busy = 0;
}
