// Placeholders for the cutscene state, start and stop until they are built.
#include "cutscene/cutscene.h"

CutsceneState cutscene;

void startCutscene() {}
void stopCutscene() {}
void resetCutsceneState() { cutscene = CutsceneState{}; }
