// The preview server on the headless backend: start checks, the poll loop, every request check,
// the texture revision rule, the cutscene look, and the frame against the game's own view.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cutscene/cutscene.h"
#include "game/game.h"
#include "app/preview.h"
#include "preview_client.h"
#include "render/render.h"
#include "render/render_support.h"
#include "world/world.h"
#include "hud/hud.h"

using torvapreview::Request;

namespace {

constexpr uint32_t kSentinel = 0xDEADBEEF;
constexpr uint32_t kRunaway = 20000;   // sleeps before a test editor gives up and asks to quit

std::function<void()> editorStep;   // plays the editor at every poll sleep of the server
bool runaway = false;

void onServerSleep() {
  if (headlessState.sleepCount > kRunaway) {
    runaway = true;
    torvapreview::storeState(*static_cast<PreviewBlock*>(headlessState.sharedBlock), QuitRequested);
    return;
  }
  if (editorStep) editorStep();
}

using Frame = std::vector<uint32_t>;
Frame currentFramebuffer() { return Frame(framebuffer, framebuffer + kFramePixels); }

// A small room: walls around, a door, a glass pane, a portal cell and three sprites.
Request sceneRequest() {
  Request r;
  for (int32_t i = 0; i < kGridSize; ++i) {
    r.mapCells[i] = 1;
    r.mapCells[i + 31 * 32] = 2;
    r.mapCells[i * 32] = 3;
    r.mapCells[31 + i * 32] = 4;
  }
  r.mapCells[8 + 4 * 32] = DoorClosed;
  r.mapCells[6 + 6 * 32] = Glass;
  r.mapCells[9 + 7 * 32] = PortalCell;
  r.mapCells[12 + 3 * 32] = 7;
  r.camX = 3 * 64 + 32;
  r.camY = 5 * 64 + 10;
  r.camAngle = 20;
  r.ceilingColor = 0x102030;
  r.floorColor = 0x405060;
  r.entityCount = 3;
  r.entities[0] = Entity{9 * 64 + 32, 5 * 64 + 32, 11, 0, 0, 0};
  r.entities[1] = Entity{7 * 64 + 16, 6 * 64 + 40, 12, 0x18000, 0, 0};
  r.entities[2] = Entity{10 * 64, 8 * 64, 13, 0x8000, 0, 0};
  return r;
}

std::vector<uint32_t> patternTextures(uint32_t seed) {
  std::vector<uint32_t> t(static_cast<size_t>(kTextureSlots) * kTexels);
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint32_t>((i * 2654435761u + seed) & 0xFFFFFFu);
  return t;
}

class PreviewServer : public EngineTest {
 protected:
  std::vector<uint64_t> storage;
  PreviewBlock* block = nullptr;

  void SetUp() override {
    EngineTest::SetUp();
    storage.assign(kPreviewBlockSize / 8 + 1, 0);
    block = reinterpret_cast<PreviewBlock*>(storage.data());
    torvapreview::initBlock(*block, 4242);
    for (uint32_t& p : block->frame) p = kSentinel;
    headlessState.sharedBlock = block;
    headlessState.sharedBlockSize = kPreviewBlockSize;
    headlessState.sharedBlockName = "editor-block";
    headlessState.onSleep = onServerSleep;
    setArgument("--preview:editor-block");
    editorStep = nullptr;
    runaway = false;
  }
  void TearDown() override {
    editorStep = nullptr;
    EXPECT_FALSE(runaway) << "the server never reached the state the test editor waited for";
  }

  // Through the command line, so that the entry point (which parses it) sees it too.
  static void setArgument(const char* arg) {
    headlessState.commandLine = std::string("torva \"") + arg + "\"";
    parseCommandLine();
  }
  uint32_t state() const { return torvapreview::loadState(*block); }
  Frame blockFrame() const { return Frame(block->frame, block->frame + kFramePixels); }
  bool frameUntouched() const {
    for (uint32_t p : block->frame) {
      if (p != kSentinel) return false;
    }
    return true;
  }

  // Serves one request and asks the server to stop once the frame is ready; returns the code.
  int32_t serveOne(const Request& r) {
    torvapreview::writeRequest(*block, r);
    editorStep = [this] {
      if (state() == FrameReady) torvapreview::storeState(*block, QuitRequested);
    };
    return runPreview();
  }
};

TEST_F(PreviewServer, OtherArgumentsMeanGameMode) {
  for (const char* arg : {"", "level.dat", "--Preview:editor-block", "-preview:editor-block",
                          "--preview", "--preview;editor-block", " --preview:editor-block"}) {
    SCOPED_TRACE(arg);
    setArgument(arg);
    EXPECT_EQ(runPreview(), kPreviewNotPreview) << "argument '" << arg << "'";
  }
  EXPECT_EQ(headlessState.sleepCount, 0u);
  EXPECT_EQ(state(), 0u);
}

TEST_F(PreviewServer, StartFailuresExitWithTwoAndTouchNothing) {
  struct Case {
    const char* what;
    std::function<void(PreviewBlock&)> spoil;
  };
  const Case cases[] = {
      {"no object of that name", [](PreviewBlock&) { headlessState.commandLine = "torva --preview:other"; }},
      {"empty name", [](PreviewBlock&) { headlessState.commandLine = "torva --preview:"; }},
      {"object smaller than the block", [](PreviewBlock&) { headlessState.sharedBlockSize = kPreviewBlockSize - 1; }},
      {"magic", [](PreviewBlock& b) { std::memcpy(b.magic, "TVPW", 4); }},
      {"magic in another case", [](PreviewBlock& b) { std::memcpy(b.magic, "tvpv", 4); }},
      {"version 0", [](PreviewBlock& b) { b.version = 0; }},
      {"version 2", [](PreviewBlock& b) { b.version = 2; }},
      {"editor process id 0", [](PreviewBlock& b) { b.editorProcessId = 0; }},
      {"editor process cannot be opened", [](PreviewBlock&) { headlessState.editorOpenable = false; }},
  };
  for (const Case& c : cases) {
    SetUp();
    torvapreview::writeRequest(*block, sceneRequest());   // a request waits: it must not be served
    c.spoil(*block);
    headlessState.messages.push_back({kMsgQuit, 0});   // a wrongly entered game loop ends at once
    EXPECT_EQ(engineMain(), 2u) << c.what;
    EXPECT_EQ(state(), static_cast<uint32_t>(RenderRequested)) << c.what;
    EXPECT_TRUE(frameUntouched()) << c.what;
    EXPECT_EQ(headlessState.sharedBlockCloses, 0u) << c.what;
    EXPECT_EQ(headlessState.windowHandle, 0u) << c.what << ": game mode must not start";
  }
}

TEST_F(PreviewServer, IdleStatesKeepWaitingAtOneSleepPerPass) {
  // 0, 2 and any value but 1 and 3 are idle; 3 ends the server cleanly.
  const uint32_t script[] = {0, FrameReady, 7, 0xFFFFFFFFu, 0, QuitRequested};
  editorStep = [&] {
    const uint32_t n = headlessState.sleepCount;
    if (n % 25 == 0) torvapreview::storeState(*block, script[n / 25]);
  };
  EXPECT_EQ(runPreview(), kPreviewExitClean);
  EXPECT_EQ(headlessState.sleepCount, 125u);
  // One editor check and one 1 ms sleep per idle pass; the last pass sees 3 and ends.
  EXPECT_EQ(headlessState.editorChecks, headlessState.sleepCount + 1);
  EXPECT_EQ(headlessState.sharedBlockCloses, 1u);
  EXPECT_EQ(headlessState.editorProcessId, 4242u);
  EXPECT_TRUE(frameUntouched());
}

TEST_F(PreviewServer, EditorEndEndsTheServerCleanly) {
  editorStep = [] {
    if (headlessState.sleepCount == 10) headlessState.editorEnded = true;
  };
  EXPECT_EQ(runPreview(), kPreviewExitClean);
  EXPECT_EQ(headlessState.sleepCount, 10u);
  EXPECT_EQ(headlessState.sharedBlockCloses, 1u);

  // The editor's end is seen before a waiting request, which stays unanswered.
  SetUp();
  torvapreview::writeRequest(*block, sceneRequest());
  headlessState.editorEnded = true;
  EXPECT_EQ(runPreview(), kPreviewExitClean);
  EXPECT_EQ(state(), static_cast<uint32_t>(RenderRequested));
  EXPECT_TRUE(frameUntouched());
}

// The poll has read 1 and the frame is being drawn when the editor stores again: a quit stored
// then survives the frame's end, and the next poll ends the server cleanly without a sleep. Only
// a 1 becomes 2; the frame is copied either way.
TEST_F(PreviewServer, AStateStoredDuringAFrameSurvivesItsEnd) {
  const struct {
    uint32_t storedDuringFrame;
    uint32_t afterFrame;
  } cases[] = {
      {QuitRequested, QuitRequested},
      {0, 0},
      {RenderRequested, FrameReady},
  };
  for (const auto& c : cases) {
    SetUp();
    torvapreview::writeRequest(*block, sceneRequest());
    torvapreview::storeState(*block, c.storedDuringFrame);
    ASSERT_TRUE(servePreviewRequest(block));
    EXPECT_EQ(state(), c.afterFrame) << "stored " << c.storedDuringFrame;
    EXPECT_EQ(blockFrame(), currentFramebuffer());
    if (c.afterFrame != QuitRequested) continue;
    EXPECT_EQ(runPreview(), kPreviewExitClean);
    EXPECT_EQ(headlessState.sleepCount, 0u);
    EXPECT_EQ(headlessState.sharedBlockCloses, 1u);
  }
}

TEST_F(PreviewServer, EachRequestGivesOneFrameWithItsCameraAndLevel) {
  Request r = sceneRequest();
  std::vector<PlayerPose> poses;
  torvapreview::writeRequest(*block, r);
  editorStep = [&] {
    if (state() != FrameReady) return;
    poses.push_back(playerPose);
    EXPECT_EQ(ceilingColor, r.ceilingColor);
    EXPECT_EQ(floorColor, r.floorColor);
    EXPECT_EQ(entityCount, static_cast<int32_t>(r.entityCount));
    EXPECT_EQ(std::memcmp(mapGrid.cells, r.mapCells, kGridCells), 0);
    for (int32_t i = 0; i < kMaxEntities; ++i) {   // distSq belongs to the sprite pass
      EXPECT_EQ(entities[i].x, r.entities[i].x);
      EXPECT_EQ(entities[i].y, r.entities[i].y);
      EXPECT_EQ(entities[i].sprite, r.entities[i].sprite);
      EXPECT_EQ(entities[i].scale, r.entities[i].scale);
      EXPECT_EQ(entities[i].behavior, r.entities[i].behavior);
    }
    if (poses.size() == 3) {
      torvapreview::storeState(*block, QuitRequested);
      return;
    }
    r.camAngle = poses.size() == 1 ? 513 : 0xFFFFFFFFu;   // only the low 9 bits count
    r.camX += 64;
    r.entityCount = 1;
    torvapreview::writeRequest(*block, r);
  };
  EXPECT_EQ(runPreview(), kPreviewExitClean);
  ASSERT_EQ(poses.size(), 3u);
  EXPECT_EQ(poses[0].posX, 3 * 64 + 32);
  EXPECT_EQ(poses[0].posY, 5 * 64 + 10);
  EXPECT_EQ(poses[0].angle, 20);
  EXPECT_EQ(poses[1].angle, 1);
  EXPECT_EQ(poses[1].posX, 4 * 64 + 32);
  EXPECT_EQ(poses[2].angle, 511);
  EXPECT_EQ(blockFrame(), currentFramebuffer());
}

struct RequestCase {
  const char* what;
  void (*change)(Request&);
};

TEST_F(PreviewServer, InvalidRequestsExitWithTwoLeavingStateAndFrame) {
  const RequestCase cases[] = {
      {"camX 2048", [](Request& r) { r.camX = 2048; }},
      {"negative camX", [](Request& r) { r.camX = static_cast<uint32_t>(-1); }},
      {"camY 2048", [](Request& r) { r.camY = 2048; }},
      {"entityCount 33", [](Request& r) { r.entityCount = 33; }},
      {"negative entityCount", [](Request& r) { r.entityCount = 0x80000000u; }},
      {"a cell of 16", [](Request& r) { r.mapCells[1023] = 16; }},
      {"a cell of 255", [](Request& r) { r.mapCells[0] = 255; }},
      {"sprite 16", [](Request& r) { r.entities[2].sprite = 16; }},
      {"entity x 2048", [](Request& r) { r.entities[0].x = 2048; }},
      {"negative entity y", [](Request& r) { r.entities[1].y = -1; }},
      {"scale above 16.0", [](Request& r) { r.entities[0].scale = 0x100001; }},
      {"negative scale", [](Request& r) { r.entities[0].scale = -1; }},
      {"entity past the old count, inside the new", [](Request& r) { r.entityCount = 4; r.entities[3].sprite = 99; }},
      {"fade 17 with the overlay", [](Request& r) { r.overlay = 1; r.fadeLevel = 17; }},
      {"huge fade with the overlay", [](Request& r) { r.overlay = 0x80000000u; r.fadeLevel = 0xFFFFFFFFu; }},
  };
  for (const RequestCase& c : cases) {
    SetUp();
    Request r = sceneRequest();
    c.change(r);
    torvapreview::writeRequest(*block, r);
    EXPECT_EQ(runPreview(), kPreviewExitFailure) << c.what;
    EXPECT_EQ(state(), static_cast<uint32_t>(RenderRequested)) << c.what;
    EXPECT_TRUE(frameUntouched()) << c.what;
    EXPECT_EQ(headlessState.sharedBlockCloses, 0u) << c.what;
  }
}

// The checks run in a fixed order, each field taken over as soon as it passes: a failing request
// leaves behind exactly what came before its check (the grid and the entities are copied whole
// before they are checked), and never the frame or state 2.
TEST_F(PreviewServer, AFailedCheckLeavesWhatCameBeforeIt) {
  enum Reached { NoneYet, CamX, Camera, Count, Grid, Entities };
  const struct {
    const char* what;
    void (*change)(Request&);
    Reached reached;
  } cases[] = {
      {"camX", [](Request& r) { r.camX = 2048; }, NoneYet},
      {"camY", [](Request& r) { r.camY = 2048; }, CamX},
      {"entityCount", [](Request& r) { r.entityCount = 33; }, Camera},
      {"a cell", [](Request& r) { r.mapCells[1023] = 16; }, Count},
      {"the last checked entity", [](Request& r) { r.entities[2].scale = 0x100001; }, Grid},
      {"fadeLevel", [](Request& r) { r.overlay = 1; r.fadeLevel = 17; std::strcpy(r.caption, "C"); }, Entities},
  };
  for (const auto& c : cases) {
    SetUp();
    // Start values that no request holds.
    playerPose = PlayerPose{7, 9, 11};
    ceilingColor = floorColor = 0xABCDEF;
    entityCount = 5;
    std::memset(mapGrid.cells, 2, sizeof mapGrid.cells);
    for (Entity& e : entities) e = Entity{1, 1, 1, 1, 1, 1};
    cutscene.captionIndex = -1;
    cutscene.screenFade = 3;
    textCount = 0;
    for (Color& p : framebuffer) p = kSentinel;
    Request r = sceneRequest();
    r.textureRevision = 9;
    r.textures = patternTextures(3);
    c.change(r);
    torvapreview::writeRequest(*block, r);

    EXPECT_FALSE(servePreviewRequest(block)) << c.what;
    EXPECT_EQ(playerPose.posX, c.reached >= CamX ? static_cast<int32_t>(r.camX) : 7) << c.what;
    EXPECT_EQ(playerPose.posY, c.reached >= Camera ? static_cast<int32_t>(r.camY) : 9) << c.what;
    EXPECT_EQ(playerPose.angle, c.reached >= Camera ? static_cast<int32_t>(r.camAngle) : 11) << c.what;
    EXPECT_EQ(ceilingColor, c.reached >= Camera ? r.ceilingColor : 0xABCDEFu) << c.what;
    EXPECT_EQ(entityCount, c.reached >= Count ? static_cast<int32_t>(r.entityCount) : 5) << c.what;
    EXPECT_EQ(mapGrid.cells[1023], c.reached >= Count ? r.mapCells[1023] : 2) << c.what;
    EXPECT_EQ(entities[31].x, c.reached >= Grid ? r.entities[31].x : 1) << c.what;
    EXPECT_EQ(entities[2].scale, c.reached >= Grid ? r.entities[2].scale : 1) << c.what;
    EXPECT_EQ(lastTextureRevision, c.reached >= Entities ? 9u : 0xFFFFFFFFu) << c.what;
    EXPECT_EQ(framebuffer[120 * kFrameWidth] != kSentinel, c.reached >= Entities) << c.what << ": the view";
    EXPECT_EQ(cutscene.captionIndex, c.reached >= Entities ? 0 : -1) << c.what;
    EXPECT_EQ(textCount, c.reached >= Entities ? 1 : 0) << c.what;
    EXPECT_EQ(cutscene.screenFade, 3) << c.what << ": a refused fade level is not taken";
    EXPECT_EQ(state(), static_cast<uint32_t>(RenderRequested)) << c.what;
    EXPECT_TRUE(frameUntouched()) << c.what;
  }
}

TEST_F(PreviewServer, BoundaryRequestsAreServed) {
  const RequestCase cases[] = {
      {"camX and camY 2047", [](Request& r) { r.camX = 2047; r.camY = 2047; }},
      {"camera at 0, 0", [](Request& r) { r.camX = 0; r.camY = 0; }},
      {"entityCount 0 with garbage records", [](Request& r) {
         r.entityCount = 0;
         for (Entity& e : r.entities) e = Entity{-5, 99999, 77, -1, 1, 2};
       }},
      {"a bad record past entityCount", [](Request& r) { r.entityCount = 2; r.entities[2].sprite = 16; }},
      {"32 entities at the limits", [](Request& r) {
         r.entityCount = 32;
         for (int32_t i = 0; i < 32; ++i) r.entities[i] = Entity{2047, i * 64, 15, 0x100000, 0xFFFFFFFFu, 0xFFFFFFFFu};
       }},
      {"cells of 15", [](Request& r) { std::memset(r.mapCells + 32, 15, 64); }},
      {"fade 99 without the overlay", [](Request& r) { r.overlay = 0; r.fadeLevel = 99; }},
      {"fade 16 with the overlay", [](Request& r) { r.overlay = 1; r.fadeLevel = 16; }},
  };
  for (const RequestCase& c : cases) {
    SetUp();
    Request r = sceneRequest();
    c.change(r);
    EXPECT_EQ(serveOne(r), kPreviewExitClean) << c.what;
    EXPECT_FALSE(frameUntouched()) << c.what;
  }
}

TEST_F(PreviewServer, TexturesAreCopiedOnlyWhenTheRevisionChanges) {
  buildTextures();
  const std::vector<uint32_t> generated(&textureBank.slots[0][0], &textureBank.slots[0][0] + kTextureSlots * kTexels);
  auto bank = [] { return std::vector<uint32_t>(&textureBank.slots[0][0], &textureBank.slots[0][0] + kTextureSlots * kTexels); };
  const std::vector<uint32_t> first = patternTextures(1), second = patternTextures(2);
  // One texel of one slot differs: only that slot is copied and rebuilt, and a texel turned
  // transparent (or back) must show in the copy's record of transparent rows too.
  std::vector<uint32_t> oneTexel = second;
  oneTexel[9 * kTexels + 70 * kTextureSize + 33] = transparentColor;

  struct Step {
    uint32_t revision;
    const std::vector<uint32_t>* written;   // into the block's texture area
    const std::vector<uint32_t>* expected;  // the bank after the request
  };
  // The first revision 0xFFFFFFFF equals the start value: the generated textures stay.
  const Step steps[] = {
      {0xFFFFFFFFu, &first, &generated},
      {5, &first, &first},
      {5, &second, &first},     // a repeated revision keeps the last copy
      {6, &second, &second},
      {7, &oneTexel, &oneTexel},
      {8, &second, &second},
      {0xFFFFFFFFu, &first, &first},   // -1 is a revision like any other once one was seen
  };
  size_t served = 0;
  std::vector<std::vector<uint32_t>> banks;
  std::vector<bool> copiesMatch;   // the drawing's column-major copy, checked at every frame
  Request r = sceneRequest();
  auto send = [&](const Step& s) {
    r.textureRevision = s.revision;
    r.textures = *s.written;
    torvapreview::writeRequest(*block, r);
  };
  send(steps[0]);
  editorStep = [&] {
    if (state() != FrameReady) return;
    banks.push_back(bank());
    copiesMatch.push_back(columnsMatchBank());
    if (++served == std::size(steps)) {
      torvapreview::storeState(*block, QuitRequested);
      return;
    }
    send(steps[served]);
  };
  EXPECT_EQ(runPreview(), kPreviewExitClean);
  ASSERT_EQ(banks.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_TRUE(banks[i] == *steps[i].expected) << "request " << i;
    EXPECT_TRUE(copiesMatch[i]) << "request " << i;
  }
  EXPECT_EQ(lastTextureRevision, 0xFFFFFFFFu);

  // Any other first revision replaces the generated textures at once.
  SetUp();
  r.textureRevision = 0;
  r.textures = first;
  EXPECT_EQ(serveOne(r), kPreviewExitClean);
  EXPECT_TRUE(bank() == first);
  EXPECT_EQ(lastTextureRevision, 0u);
}

// What the server must draw for a request, composed here from the same operations.
Frame expectedView(const Request& r, bool overlay) {
  playerPose.posX = static_cast<int32_t>(r.camX);
  playerPose.posY = static_cast<int32_t>(r.camY);
  playerPose.angle = static_cast<int32_t>(r.camAngle & 511);
  ceilingColor = r.ceilingColor;
  floorColor = r.floorColor;
  std::memcpy(mapGrid.cells, r.mapCells, kGridCells);
  std::memcpy(entities, r.entities, sizeof entities);
  entityCount = static_cast<int32_t>(r.entityCount);
  castWalls();
  if (overlay) {
    drawCutsceneOverlay();
    applyScreenFade();
  }
  return currentFramebuffer();
}

TEST_F(PreviewServer, OverlayWithCaptionAndFade) {
  Request r = sceneRequest();
  r.overlay = 1;
  r.fadeLevel = 8;
  std::strcpy(r.caption, "THE NORTH GATE\nOPENS AT DAWN");
  ASSERT_EQ(serveOne(r), kPreviewExitClean);
  EXPECT_EQ(cutscene.captionIndex, 0);
  EXPECT_EQ(textCount, 1);
  EXPECT_STREQ(textRecords[0].text, "THE NORTH GATE\nOPENS AT DAWN");
  EXPECT_EQ(cutscene.screenFade, 8);
  const Frame served = blockFrame();
  // Black letterbox bars; the caption's white lines at half brightness after fade 8.
  EXPECT_EQ(served[0], 0u);
  EXPECT_EQ(served[kFramePixels - 1], 0u);
  bool captionSeen = false;
  for (int32_t i = 160 * kFrameWidth; i < 178 * kFrameWidth; ++i) captionSeen |= served[i] == 0x7F7F7Fu;
  EXPECT_TRUE(captionSeen);
  EXPECT_EQ(served, expectedView(r, true));

  // A caption of 96 non-zero bytes is cut to 95; the block keeps its own bytes.
  SetUp();
  std::memset(r.caption, 'W', sizeof r.caption);
  ASSERT_EQ(serveOne(r), kPreviewExitClean);
  EXPECT_EQ(std::strlen(textRecords[0].text), 95u);
  EXPECT_EQ(block->caption.text[95], 'W');

  // An empty caption: no caption index, and textCount is not touched.
  SetUp();
  textCount = 7;
  r.caption[0] = 0;
  r.fadeLevel = 0;
  ASSERT_EQ(serveOne(r), kPreviewExitClean);
  EXPECT_EQ(cutscene.captionIndex, -1);
  EXPECT_EQ(textCount, 7);
  EXPECT_EQ(blockFrame(), expectedView(r, true));
}

TEST_F(PreviewServer, RequestWithoutOverlayLeavesTheCutsceneLookAlone) {
  Request r = sceneRequest();
  r.overlay = 1;
  r.fadeLevel = 12;
  std::strcpy(r.caption, "KEEP");
  torvapreview::writeRequest(*block, r);
  int served = 0;
  editorStep = [&] {
    if (state() != FrameReady) return;
    if (++served == 2) {
      torvapreview::storeState(*block, QuitRequested);
      return;
    }
    r.overlay = 0;
    r.fadeLevel = 99;
    torvapreview::writeRequest(*block, r);
  };
  ASSERT_EQ(runPreview(), kPreviewExitClean);
  EXPECT_EQ(cutscene.captionIndex, 0);
  EXPECT_EQ(cutscene.screenFade, 12);
  EXPECT_EQ(blockFrame(), expectedView(r, false));
}

// The game's own view of the same pose, grid, entities and textures, drawn the way a game frame
// draws it after a level load and a texture pack; the server's frame must equal it exactly.
TEST_F(PreviewServer, FrameEqualsTheGameModeView) {
  const std::vector<uint32_t> pack = patternTextures(7);
  struct Pose {
    uint32_t x, y, angle;
  };
  const Pose poses[] = {{3 * 64 + 32, 5 * 64 + 10, 20}, {5 * 64, 5 * 64, 64}, {10 * 64 + 5, 9 * 64 + 60, 300},
                        {2 * 64 + 32, 2 * 64 + 32, 0}};
  for (const Pose& p : poses) {
    Request r = sceneRequest();
    r.camX = p.x;
    r.camY = p.y;
    r.camAngle = p.angle;

    // Game mode: tables, generated textures, a pack over slots 0..15, the level, its entities.
    resetGameState();
    buildTables();
    buildTextures();
    std::memcpy(textureBank.slots, pack.data(), sizeof textureBank.slots);
    refreshTextureColumns();
    std::memcpy(mapGrid.cells, r.mapCells, kGridCells);
    std::memcpy(entities, r.entities, sizeof entities);
    entityCount = static_cast<int32_t>(r.entityCount);
    ceilingColor = r.ceilingColor;
    floorColor = r.floorColor;
    playerPose = PlayerPose{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), static_cast<int32_t>(p.angle)};
    resetEntities();
    castWalls();
    const Frame game = currentFramebuffer();

    SetUp();
    r.textures = pack;
    r.textureRevision = 1;
    ASSERT_EQ(serveOne(r), kPreviewExitClean);
    EXPECT_TRUE(blockFrame() == game) << "pose " << p.x << ", " << p.y << ", " << p.angle;
  }
}

}  // namespace
