// Editor preview mode: the shared-memory render server that an external level editor drives.
#pragma once
#include <cstddef>
#include <cstdint>
#include "app/app.h"
#include "world/world.h"
#include "render/render.h"

constexpr uint32_t kPreviewBlockSize = 1357792;

enum PreviewState : uint32_t { RenderRequested = 1, FrameReady = 2, QuitRequested = 3 };

#pragma pack(push, 1)
struct PreviewBlock {
  char magic[4];                  // "TVPV"
  uint32_t version;               // 1
  uint32_t state;                 // a PreviewState; anything else = idle
  uint32_t editorProcessId;
  uint32_t camX;                  // world units, below 2048
  uint32_t camY;
  uint32_t camAngle;              // only the low 9 bits are used
  uint32_t ceilingColor;
  uint32_t floorColor;
  uint32_t entityCount;           // at most 32
  uint32_t overlay;               // non-zero: the cutscene look
  uint32_t fadeLevel;             // at most 16 when overlay is set
  uint32_t textureRevision;       // the textures are copied when it differs from the last one
  uint8_t reserved[76];
  uint8_t mapCells[kGridCells];
  Entity entities[kMaxEntities];
  TextRecord caption;             // first byte 0 = no caption
  Color textures[kTextureSlots][kTexels];
  Color frame[kFramePixels];      // written by the engine
};
#pragma pack(pop)
static_assert(offsetof(PreviewBlock, state) == 8 && offsetof(PreviewBlock, camX) == 16);
static_assert(offsetof(PreviewBlock, textureRevision) == 48);
static_assert(offsetof(PreviewBlock, mapCells) == 128 && offsetof(PreviewBlock, entities) == 1152);
static_assert(offsetof(PreviewBlock, caption) == 1920 && offsetof(PreviewBlock, textures) == 2016);
static_assert(offsetof(PreviewBlock, frame) == 1050592);
static_assert(sizeof(PreviewBlock) == kPreviewBlockSize);

static_assert(offsetof(PreviewBlock, version) == 4 && offsetof(PreviewBlock, editorProcessId) == 12);
static_assert(offsetof(PreviewBlock, camY) == 20 && offsetof(PreviewBlock, camAngle) == 24);
static_assert(offsetof(PreviewBlock, ceilingColor) == 28 && offsetof(PreviewBlock, floorColor) == 32);
static_assert(offsetof(PreviewBlock, entityCount) == 36 && offsetof(PreviewBlock, overlay) == 40);
static_assert(offsetof(PreviewBlock, fadeLevel) == 44 && offsetof(PreviewBlock, reserved) == 52);

constexpr uint32_t kPreviewMagic = 0x56505654;   // "TVPV" read as one little-endian word
constexpr uint32_t kPreviewVersion = 1;
constexpr const char* kPreviewSwitch = "--preview:";   // ten bytes, case-sensitive
constexpr uint32_t kPreviewSwitchLength = 10;
constexpr int32_t kPreviewNotPreview = -1;   // runPreview: the argument is not the switch
constexpr int32_t kPreviewExitClean = 0;     // the editor asked to stop, or ended
constexpr int32_t kPreviewExitFailure = 2;   // an invalid block or request

extern uint32_t lastTextureRevision;   // starts as 0xFFFFFFFF; survives between requests

// True when the argument begins with the ten bytes "--preview:".
bool isPreviewSwitch(const char* arg);
// Returns -1 at once when the command argument is not "--preview:NAME" (game mode follows);
// otherwise serves the editor and returns the exit code: 0 (the editor asked or ended) or 2.
// It never ends the process itself; the entry point passes the code on.
int32_t runPreview();
// Serves the request in the block (state 1): checks and copies the request into the game
// state, draws the view (with the cutscene look when asked), copies the frame back and sets
// state to 2 -- unless the editor stored another state meanwhile (a quit), which is kept.
// False at the first failed check, with state and frame untouched.
bool servePreviewRequest(PreviewBlock* block);
// lastTextureRevision back to its start value (for tests and tools).
void resetPreviewState();
