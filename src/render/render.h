// Software renderer: drawing primitives and the font, the texture bank, the wall ray caster,
// sprites, glass and the texture pack.
//
// Lifetimes: the texture bank and portalTexture live for the whole run (changed only by the
// texture pack at start-up or by the editor in preview mode); textureColumns, the drawing's copy
// of them, is rebuilt by refreshTextureColumns after every such change (see below). The
// per-column arrays are rewritten by every castWalls and read by the sprite and glass passes of
// the same frame. The drawing's private scratch records (the covered rows and row runs of
// drawSprites) are rebuilt by every call and mean nothing between calls.
#pragma once
#include <cstdint>
#include "base/base.h"
#include "world/world.h"

// The one frame every drawing operation writes, 320 x 240, row-major, top row first.
extern Color framebuffer[kFramePixels];

// ---- Primitives and font (all clip to the frame) -----------------------------------------
void putPixel(int32_t x, int32_t y, Color colour);
void fillRect(int32_t x, int32_t y, int32_t width, int32_t height, Color colour);
void drawFrame(int32_t x, int32_t y, int32_t width, int32_t height, Color colour);
void drawGlyph(int32_t x, int32_t y, int32_t character, Color colour);   // low 8 bits
void drawText(int32_t x, int32_t y, const char* text, Color colour);     // 8 px per byte
void drawNumber(int32_t x, int32_t y, uint32_t value, Color colour);     // unsigned decimal
// Scales each channel of every pixel by sixteenths / 16, rounding down; the top byte becomes 0.
// The screen fade of cutscenes and the fade of level transitions both darken the frame this way.
void dimFrame(uint32_t sixteenths);

// 256 glyphs of 8 rows (row 0 first); bit 7 is the leftmost pixel. Windows-1251 layout.
extern const uint8_t font[256][8];

// ---- Textures -----------------------------------------------------------------------------
constexpr int32_t kTextureSize = 128;
constexpr int32_t kTexels = kTextureSize * kTextureSize;
constexpr int32_t kTextureSlots = 16;
constexpr Color transparentColor = 0xFF00FF;

struct TextureBank {
  Color slots[kTextureSlots][kTexels];   // texel (row r, column c) at r * 128 + c
};
extern TextureBank textureBank;
extern Color portalTexture[kTexels];     // drawn for cell 10; never replaced by a pack

void buildTextures();
void buildSpriteTextures();

// The renderer's own copy of the bank and portalTexture, laid out column by column, so that a
// slice or sprite column (one texture column, row after row) is read with a stride of one texel.
// Lifetimes: refreshTextureColumns rebuilds it whole from textureBank and portalTexture; it is
// called by buildTextures, by loadTexturePack when it applies a pack, and by resetRenderState.
// refreshTextureSlot rebuilds one slot (0..15, or kPortalColumnsSlot for portalTexture); the
// preview server calls it for each bank slot whose bytes a new texture revision changes, so at
// every frame the copy equals the bank. Whatever else writes the bank or portalTexture must
// refresh what it wrote before the next castWalls, which reads only this copy.
constexpr int32_t kPortalColumnsSlot = kTextureSlots;   // portalTexture's place in the copy
struct TextureColumns {
  Color texels[kTextureSlots + 1][kTexels];          // texel (row r, column c) at c * 128 + r
  // Bit (r AND 63) of word r >> 6 is set where texel (row r) of the column is transparentColor;
  // a sprite never reads those rows.
  uint64_t clearRows[kTextureSlots + 1][kTextureSize][kTextureSize / 64];
  // 1 when some streak texel of the glass slot's interior is bright enough that the streak tint
  // added over a bright pixel behind could take a channel past 0xFF, so the overlay must hold
  // channels at 0xFF; 0 when it never can (the generated texture; an all-zero bank) and the tint
  // is a plain add. Rebuilt with the glass slot (see glassTintNeverCarries); 64 bits wide so
  // that the record has no padding bytes.
  uint64_t glassTintCarries;
};
extern TextureColumns textureColumns;
void refreshTextureColumns();
void refreshTextureSlot(int32_t slot);   // any other slot number does nothing
// Whether the glass overlay's tint can never carry out of a channel over the glass texture
// whose columns are `columns` (laid out as in textureColumns), whatever the pixel behind.
bool glassTintNeverCarries(const Color* columns);

// ---- Projection ---------------------------------------------------------------------------
// A point `lateral` world units right of the view axis and `depth` in front of the camera is
// drawn at column 160 + lateral * 239 / depth; a 64-unit cell side at that depth is
// 64 * 239 / depth pixels high, centred on row 120 (239 = 160 / tan 33.75 degrees, rounded down).
constexpr uint32_t kFocalPixels = 239;
constexpr int32_t kCentreColumn = kFrameWidth / 2;
constexpr int32_t kRayUnitShift = 8;   // rayUnits (the walk's distances) are 1/256 world unit
// The projected height of a cell side: its pixels times the distance in world units.
constexpr uint32_t kCellProjection = kFocalPixels * kCellSize;                 // 15296
constexpr uint32_t kCellProjectionRayUnits = kCellProjection << kRayUnitShift;  // 0x3BC000
// 16.16 texels per pixel of a texture side drawn `pixels` high (or wide), at least 1 pixel.
inline uint32_t textureStep(int32_t pixels) {
  return (static_cast<uint32_t>(kTextureSize) << kFixedShift) / static_cast<uint32_t>(pixels);
}

// ---- Wall ray caster ----------------------------------------------------------------------
extern int32_t wallDepth[kFrameWidth];    // world units, at least 1; every column, every frame
extern int32_t glassDepth[kFrameWidth];   // first glass crossed, world units; 0 = none
extern int32_t glassTop[kFrameWidth];     // the rest only where glassDepth is not 0
extern int32_t glassBottom[kFrameWidth];
extern int32_t glassHeight[kFrameWidth];
extern int32_t glassColumn[kFrameWidth];
extern int32_t glassSide[kFrameWidth];

// Ceiling, floor, walls, then sprites pass 1, glass, sprites pass 2.
void castWalls();
// Distance shading, the same for walls, sprites and glass: as stored nearer than 350 world
// units, halved from there, one flat colour from 700 on.
constexpr int32_t kShadeHalfDepth = 350;
constexpr int32_t kShadeFlatDepth = 700;
constexpr Color kFarColor = 0x111111;
inline Color halveColor(Color c) { return (c & 0xFEFEFEu) >> 1; }
// The mask that, followed by a shift right by `halvings` (0..3), halves every channel that many
// times: (c & halvingMask(n)) >> n is halveColor applied n times.
constexpr Color halvingMask(int32_t halvings) {
  return halvings == 0 ? 0xFFFFFFFFu : halvings == 1 ? 0xFEFEFEu : halvings == 2 ? 0xFCFCFCu : 0xF8F8F8u;
}
inline Color distanceShade(Color c, int32_t depth) {
  if (depth < kShadeHalfDepth) return c;
  if (depth < kShadeFlatDepth) return halveColor(c);
  return kFarColor;
}

// ---- Sprites and glass --------------------------------------------------------------------
extern int32_t spriteOrder[kMaxEntities];   // entity indices, far to near, rebuilt by every call
void drawSprites(int32_t pass);   // pass 1 before drawGlass, pass 2 after
void drawGlass();
// The glass streaks: texel column u and row r (0..127) lie on a diagonal streak when (u + r) mod
// 64 is 0..3 or 24..27. The generated glass texture draws them; the overlay tints them.
constexpr bool onGlassStreak(int32_t u, int32_t r) {
  const int32_t s = (u + r) & 63;
  return s <= 3 || (s >= 24 && s <= 27);
}

// ---- Texture pack -------------------------------------------------------------------------
// A pack is the magic "TVTX", version 1 and a count 1..16 (little-endian 16-bit fields), then
// that many 128 x 128 images of little-endian 0x00RRGGBB texels; nothing else. Image k replaces
// bank slot k. A pack is staged whole before any slot changes: all or nothing.
constexpr const char* kTexturePackPath = "assets\\textures\\texturepack.bin";
constexpr uint32_t kTexturePackStagingSize = 1048576;
extern uint8_t texturePackStaging[kTexturePackStagingSize];
// Why the last pack was refused ("header: count 17 is not 1..16"); empty after one is applied.
constexpr uint32_t kTexturePackErrorSize = 128;
extern char texturePackError[kTexturePackErrorSize];
// Reads kTexturePackPath through the platform: magic, version, count, size, images, in that
// order. True when the pack was applied to slots 0..count-1.
bool loadTexturePack();
// The same on `size` bytes in memory, as a file holding them would load.
bool loadTexturePackBytes(const uint8_t* bytes, uint32_t size);
// The rules alone, for tools and the editor: the image count of a valid pack, 0 when the bytes
// are not one. Only the staging changes.
uint32_t validateTexturePackBytes(const uint8_t* bytes, uint32_t size);

void resetRenderState();   // the frame, the per-column arrays, the sprite order and the textures to zero
