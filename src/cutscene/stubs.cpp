// Placeholders for the cutscene operations until they are built.
#include "cutscene/cutscene.h"

CutsceneState cutscene;
char soundPath[128];
char captionLine[40];

void startCutscene() {}
void stopCutscene() {}
void updateCutscene() {}
void drawCutsceneOverlay() {}
void applyScreenFade() {}
void resetCutsceneState() { cutscene = CutsceneState{}; }
