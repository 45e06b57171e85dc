// The preview render server: an external level editor drives the renderer through a shared block.
#include "app/preview.h"

#include <atomic>
#include <cstring>

#include "cutscene/cutscene.h"
#include "platform/platform.h"
#include "hud/hud.h"

uint32_t lastTextureRevision = 0xFFFFFFFFu;

namespace {
// The state word is the one field two processes write; it sits 4-byte aligned at offset 8 of a
// page-aligned view. Reached through its address because a packed member cannot be bound.
std::atomic_ref<uint32_t> stateWord(PreviewBlock* block) {
  return std::atomic_ref<uint32_t>(
      *reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(block) + offsetof(PreviewBlock, state)));
}

// Each request field is read exactly once: the editor may rewrite the block while we work, so
// what is checked is what is used.
uint32_t readWord(const uint32_t& field) {
  uint32_t value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

constexpr uint32_t kWorldLimit = kWorldSize;   // positions are below 32 cells of 64 units
constexpr uint32_t kMaxFade = 16;

bool entitiesValid(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const Entity& e = entities[i];
    if (e.sprite > kMaxSpriteSlot) return false;
    if (static_cast<uint32_t>(e.x) >= kWorldLimit) return false;
    if (static_cast<uint32_t>(e.y) >= kWorldLimit) return false;
    if (static_cast<uint32_t>(e.scale) > static_cast<uint32_t>(kMaxEntityScale)) return false;
  }
  return true;
}
}  // namespace

bool isPreviewSwitch(const char* arg) {
  return std::strncmp(arg, kPreviewSwitch, kPreviewSwitchLength) == 0;
}

void resetPreviewState() { lastTextureRevision = 0xFFFFFFFFu; }

bool servePreviewRequest(PreviewBlock* block) {
  const uint32_t camX = readWord(block->camX);
  if (camX >= kWorldLimit) return false;
  playerPose.posX = static_cast<int32_t>(camX);
  const uint32_t camY = readWord(block->camY);
  if (camY >= kWorldLimit) return false;
  playerPose.posY = static_cast<int32_t>(camY);
  playerPose.angle = static_cast<int32_t>(readWord(block->camAngle) & static_cast<uint32_t>(kAngleMask));
  ceilingColor = readWord(block->ceilingColor);
  floorColor = readWord(block->floorColor);

  const uint32_t count = readWord(block->entityCount);
  if (count > static_cast<uint32_t>(kMaxEntities)) return false;
  entityCount = static_cast<int32_t>(count);

  // The grid and the entities are checked in our copy, never in the block.
  std::memcpy(mapGrid.cells, block->mapCells, sizeof mapGrid.cells);
  for (uint8_t cell : mapGrid.cells) {
    if (cell > kMaxCellValue) return false;
  }
  std::memcpy(entities, block->entities, sizeof entities);
  if (!entitiesValid(count)) return false;

  const uint32_t revision = readWord(block->textureRevision);
  if (revision != lastTextureRevision) {
    lastTextureRevision = revision;
    // An editor usually changes one image at a time: only the slots whose bytes differ are
    // copied, and only their column copies rebuilt (from our bank, never from the block).
    for (int32_t slot = 0; slot < kTextureSlots; ++slot) {
      if (std::memcmp(textureBank.slots[slot], block->textures[slot], sizeof textureBank.slots[slot]) == 0) continue;
      std::memcpy(textureBank.slots[slot], block->textures[slot], sizeof textureBank.slots[slot]);
      refreshTextureSlot(slot);
    }
  }

  castWalls();

  if (readWord(block->overlay) != 0) {
    cutscene.captionIndex = -1;
    if (block->caption.text[0] != 0) {
      std::memcpy(&textRecords[0], &block->caption, sizeof(TextRecord));
      textRecords[0].text[sizeof(TextRecord) - 1] = 0;
      textCount = 1;
      cutscene.captionIndex = 0;
    }
    drawCutsceneOverlay();
    const uint32_t fade = readWord(block->fadeLevel);
    if (fade > kMaxFade) return false;
    cutscene.screenFade = static_cast<int32_t>(fade);
    applyScreenFade();
  }

  std::memcpy(block->frame, framebuffer, sizeof block->frame);
  // Release order: the whole frame is visible to the editor before it can see state 2.
  stateWord(block).exchange(FrameReady, std::memory_order_release);
  return true;
}

int32_t runPreview() {
  if (!isPreviewSwitch(shell.commandArg)) return kPreviewNotPreview;
  const char* name = shell.commandArg + kPreviewSwitchLength;

  PreviewBlock* block = static_cast<PreviewBlock*>(platformOpenSharedBlock(name, kPreviewBlockSize));
  if (block == nullptr) return kPreviewExitFailure;
  uint32_t magic;
  std::memcpy(&magic, block->magic, sizeof magic);
  if (magic != kPreviewMagic) return kPreviewExitFailure;
  if (readWord(block->version) != kPreviewVersion) return kPreviewExitFailure;
  if (!platformOpenEditorProcess(readWord(block->editorProcessId))) return kPreviewExitFailure;

  // No texture pack, no level, and the system timer period is left as it is.
  buildTables();
  buildTextures();

  for (;;) {
    if (platformEditorProcessEnded()) break;
    // Acquire order: the request fields are read only after the state that announced them.
    const uint32_t state = stateWord(block).load(std::memory_order_acquire);
    if (state == QuitRequested) break;
    if (state != RenderRequested) {
      platformWait(kNextPoll);
      continue;
    }
    if (!servePreviewRequest(block)) return kPreviewExitFailure;
  }
  platformCloseSharedBlock();
  return kPreviewExitClean;
}
