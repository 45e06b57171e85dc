// Placeholders for the script interpreter and the cutscene presentation until they are built.
#include "cutscene/cutscene.h"

char soundPath[128];
char captionLine[40];

void updateCutscene() {}
void drawCutsceneOverlay() {}
void applyScreenFade() {}
