// The renderer's timing scenes, shared by the benchmark program and the render-timing tool:
// each sets up the world and pose for one call of castWalls; floorFrame is the baseline. They
// are compiled once, out of line, into one library that every timing program links, so that
// the floor each program divides by is the same machine code.
#pragma once

namespace renderScenes {

// The built-in level from its start pose.
void builtinStart();
// A ring of glass around the camera (every column crosses a pane) and 32 sprites, half inside
// the ring in front of the glass, half outside behind it.
void glassAndSprites();
// 32 sprites at scale 16 just in front of the camera, each covering the whole frame.
void bigSprites();
// 32 lamps at scale 16 in an open hall, 1275 units and more ahead: each is 192 pixels or more
// across, and what shows of it is mostly the open space between its head and its foot, rows of
// transparent texels in the middle of its columns.
void hollowSprites();
// The game's start level with everything the overlay can show at once (key count, flash, damage
// border, death box, message, the minimap of a level without an empty cell), the view drawn.
void overlayScene();
// The overlay of one frame: the HUD with its minimap, then the status bar.
void drawOverlay();
// The floor: a plain texture-mapped frame, one texel read from a 128 x 128 texture and one
// store per pixel, stepping 16.16 across each row, no shading.
void floorFrame();

}  // namespace renderScenes
