// Opening SDL's video on a display someone can see, for the game and the level editor alike.
#pragma once
#include <string>

// Starts SDL video on a real display. Left to itself SDL falls back to its offscreen driver
// when there is no display, and a program would run for ever with nobody to see it; so the
// drivers that show nothing are used only when SDL_VIDEODRIVER names them. False, with every
// driver's reason in `why`, when no display can be opened.
bool openVideo(std::string* why);
