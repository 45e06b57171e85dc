// torva-edit's interface: every panel, tool and command of the editor window.
#include "editor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <imgui.h>
#include <imgui_internal.h>  // ClosePopupsExceptModals: Esc and Ctrl+Q close an open menu

#include "../common/files.h"
#include "../common/text.h"
#include "app/app.h"
#include "cutscene/cutscene.h"
#include "cutscene_preview.h"
#include "field_text.h"
#include "file_dialog.h"
#include "layout.h"
#include "level_files.h"
#include "model.h"
#include "preview_link.h"
#include "recovery.h"
#include "render/render.h"

namespace fs = std::filesystem;
extern char** environ;

namespace torvaedit {

namespace {

constexpr int32_t kCellUnits = 64;           // world units per cell
constexpr float kDefaultCellPixels = 20.0f;  // map zoom at start: 640 pixels for the grid
constexpr float kMinCellPixels = 6.0f;
constexpr float kMaxCellPixels = 64.0f;
constexpr int kMaxRecent = 10;
constexpr int32_t kFreeStep = 6;      // world units per frame of the free camera
constexpr int32_t kFreeRunStep = 12;  // with Shift, as the game runs
constexpr int32_t kFreeTurn = 6;      // angle units per frame
constexpr uint32_t kTickMs = 16;      // the game's frame interval: one cutscene tick
constexpr int kSpriteSlotFirst = 10;  // the slots the sample pack fills with sprites

enum class Tool { Select, Brush, Rect, Line, Entity, Portal, Start };
enum class CameraMode { Start, Entity, Mouse, Free, Cutscene };
enum class Pending { None, New, Open, OpenFile, Quit };  // what waits for "discard the changes?"
enum class FileAsk { None, Open, SaveAs, Pack, Assets, PortalDestination };  // what the file browser is for

const char* const kCellNames[16] = {"empty",     "wall 1",  "wall 2",  "wall 3", "wall 4",      "closed door",
                                    "open door", "wall 7",  "glass",   "wall 9", "portal cell", "wall 11",
                                    "wall 12",   "wall 13", "wall 14", "wall 15"};
const char* const kKindNames[5] = {"none", "enemy", "health", "ammo", "key"};

std::string utf8Of(const char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && bytes[i] != 0; ++i) {
    const int32_t u = toolio::cp1251ToUnicode(static_cast<uint8_t>(bytes[i]));
    toolio::appendUtf8(out, u < 0 ? 0xFFFD : static_cast<uint32_t>(u));
  }
  return out;
}

ImU32 rgb(uint32_t c, int alpha = 255) {
  return IM_COL32((c >> 16) & 255, (c >> 8) & 255, c & 255, alpha);
}

struct Geometry {
  ImVec2 mapOrigin{0, 0};  // screen position of the grid's top-left corner
  float cellPixels = 0;
  ImVec2 viewOrigin{0, 0};  // screen position of the 3D view's top-left pixel
  int viewZoom = 0;
  std::string popup;  // the open modal dialog's title ("" = none)
  bool operator==(const Geometry& o) const {
    return mapOrigin.x == o.mapOrigin.x && mapOrigin.y == o.mapOrigin.y && cellPixels == o.cellPixels &&
           viewOrigin.x == o.viewOrigin.x && viewOrigin.y == o.viewOrigin.y && viewZoom == o.viewZoom &&
           popup == o.popup;
  }
};

}  // namespace

struct Editor::State {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  EditorOptions options;

  Document doc;
  std::string path;      // the file the document was read from or saved to ("" = new)
  std::string packPath;  // the pack in use ("" = the generated textures)
  std::string packError;
  std::vector<std::string> recent;
  std::string message;  // the last thing said to the user
  bool messageIsError = false;

  // textures
  std::vector<uint32_t> slots;  // 16 x 128 x 128
  std::vector<uint32_t> portalTexels;
  SDL_Texture* slotTextures[16] = {};
  SDL_Texture* portalTextureHandle = nullptr;
  SDL_Texture* viewTexture = nullptr;
  SDL_Texture* captionTexture = nullptr;

  // map view
  Tool tool = Tool::Brush;
  uint8_t paint = 1;
  uint32_t entitySprite = 13;
  float cellPixels = kDefaultCellPixels;
  ImVec2 pan{10, 10};  // the grid's top-left corner inside the map pane
  ImVec2 mapArea{0, 0};  // the grid's drawing area, as last drawn
  RecordRef selected{RecordKind::Header, 0};
  int hoverCell = -1;
  ImVec2 hoverWorld{0, 0};
  bool dragging = false;  // a gesture of the left button is under way
  int dragAnchor = -1;    // the cell where a rectangle or line began
  ImVec2 dragGrab{0, 0};  // entity drag: the offset from the entity's position

  // the window's layout
  Layout layout;
  LayoutRects rects;
  float uiScale = 1;
  float displayScale = 1;  // from the display's DPI

  // 3D view
  PreviewLink link;
  bool engineWanted = false;
  CameraMode camera = CameraMode::Start;
  ViewPose freePose;
  int viewZoom = 2;
  bool viewHovered = false;
  std::string viewNote;  // why the view shows no new frame
  std::string lastSent;  // the last request's bytes: the next differs => send
  uint64_t textureGeneration = 1, sentTextureGeneration = 0;

  // problems and cutscene
  uint64_t checkedRevision = UINT64_MAX;
  std::vector<Problem> problems;
  uint64_t timelineRevision = UINT64_MAX;
  Timeline timeline;
  size_t tick = 1;
  bool playing = false;
  uint32_t playStartMs = 0;
  size_t playStartTick = 1;
  bool cutsceneTabOpen = false;

  // script panel
  int selectedText = -1;
  std::string captionWarning;
  uint64_t captionRevision = UINT64_MAX;
  int captionFor = -1;

  // dialogs
  Pending pending = Pending::None;
  std::string pendingFile;  // the recent file Pending::OpenFile opens
  bool discardDialog = false, rejectDialog = false;
  FileDialog files;
  FileAsk fileAsk = FileAsk::None;
  int portalCell = -1;  // the cell a portal is placed on once its destination is chosen
  bool focusPortalLevel = false;
  // never losing work
  std::unique_ptr<RecoveryStore> recovery;
  AutosaveTimer autosave;
  std::vector<Recovery> orphans;  // offered at start
  bool recoverDialog = false;
  // number fields: the one being typed in keeps its text until it is committed
  std::string editingField;
  char editingText[64] = {};
  std::string saveTarget;  // the save waiting for "save a rejected level?"
  bool showHelp = false;
  bool quit = false;
  std::map<std::string, std::string> refusals;  // field label -> why its last value was refused
  Geometry lastGeometry;
  Geometry geometry;

  // play
  std::vector<std::string> scratchDirs;
  std::vector<pid_t> games;

  // ---- helpers
  void say(const std::string& m, bool error = false) {
    message = m;
    messageIsError = error;
  }
  std::string recentFile() const {
    return options.configDir.empty() ? "" : options.configDir + "/recent.txt";
  }
  void loadRecent();
  void rememberRecent(const std::string& file);
  void loadTextures();
  void makeSlotTextures();
  void openLevel(const std::string& file);
  void newLevel();
  void save(const std::string& file, bool confirmed);
  void attempt(Pending what);
  void runPending();
  void askFile(FileAsk what);
  void fileChosen(const std::string& chosen);
  void placePortal(int cell, const std::string& destination);
  void copyForRecovery(bool now);
  void recoveryDialog();
  void refreshProblems();
  void refreshTimeline();
  ViewPose currentPose();
  void updateView();
  void startEngine();
  void play(bool fromHere);
  void applyEdit(const std::string& why, const std::string& label = "") {
    if (why.empty()) {
      if (!label.empty()) refusals.erase(label);
      return;
    }
    if (!label.empty()) refusals[label] = why;
    say(why, true);
  }
  void deleteSelection();
  void selectRecord(const RecordRef& r);

  // panels
  void menuBar();
  void toolColumn(const ImVec2& pos, const ImVec2& size);
  void mapPane(const ImVec2& pos, const ImVec2& size);
  void viewPane(const ImVec2& pos, const ImVec2& size);
  void sidePanels(const ImVec2& pos, const ImVec2& size);
  void dividers();
  void fitMap();
  void resetMapZoom();
  void setUiScale(float scale);
  void propertiesPanel();
  void problemsPanel();
  void scriptPanel();
  void cutscenePanel();
  void dialogs();
  void shortcuts();
  void helpOverlay();
  void statusBar(const ImVec2& pos, const ImVec2& size);
  bool intField(const char* label, Field f, int index);
  // The id a text or portal is named by in the source (and in the script's references).
  void idField(RecordKind kind, int index);
  void writeGeometry();

  // map geometry
  ImVec2 cellScreen(int x, int y, const ImVec2& origin) const {
    return ImVec2(origin.x + x * cellPixels, origin.y + y * cellPixels);
  }
  ImVec2 worldScreen(float wx, float wy, const ImVec2& origin) const {
    return ImVec2(origin.x + wx / kCellUnits * cellPixels, origin.y + wy / kCellUnits * cellPixels);
  }
  SDL_Texture* cellTexture(uint8_t v) const {
    if (v == PortalCell) return portalTextureHandle;
    if (v == Empty || v == DoorOpen) return nullptr;
    return slotTextures[v & 15];
  }
};

// ---- Files --------------------------------------------------------------------------------
void Editor::State::loadRecent() {
  recent.clear();
  std::ifstream in(recentFile());
  std::string line;
  while (std::getline(in, line) && static_cast<int>(recent.size()) < kMaxRecent) {
    if (!line.empty()) recent.push_back(line);
  }
}

void Editor::State::rememberRecent(const std::string& file) {
  std::error_code ec;
  const std::string abs = fs::absolute(file, ec).lexically_normal().string();
  recent.erase(std::remove(recent.begin(), recent.end(), abs), recent.end());
  recent.insert(recent.begin(), abs);
  if (static_cast<int>(recent.size()) > kMaxRecent) recent.resize(kMaxRecent);
  if (recentFile().empty()) return;
  fs::create_directories(options.configDir, ec);
  std::string text;
  for (const std::string& r : recent) text += r + "\n";
  toolio::writeFileAtomic(recentFile(), text);  // a list that cannot be kept is no error
}

void Editor::State::makeSlotTextures() {
  auto upload = [this](SDL_Texture*& tex, const uint32_t* texels) {
    if (tex == nullptr) {
      tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kTextureSize,
                              kTextureSize);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
    std::vector<uint32_t> argb(kTexels);
    for (int i = 0; i < kTexels; ++i) {
      // Sprites are drawn without the texels of the transparent colour.
      argb[static_cast<size_t>(i)] = texels[i] == transparentColor ? 0u : (0xFF000000u | texels[i]);
    }
    SDL_UpdateTexture(tex, nullptr, argb.data(), kTextureSize * 4);
  };
  for (int s = 0; s < kTextureSlots; ++s) upload(slotTextures[s], &slots[static_cast<size_t>(s) * kTexels]);
  upload(portalTextureHandle, portalTexels.data());
}

void Editor::State::loadTextures() {
  packError.clear();
  std::string error;
  if (!engineTextures(packPath, slots, error)) {
    packError = error;
    say(error, true);
  }
  portalTexels.assign(portalTexture, portalTexture + kTexels);
  makeSlotTextures();
  link.setTextures(slots);
  ++textureGeneration;
}

void Editor::State::openLevel(const std::string& file) {
  LevelData level;
  std::string error;
  if (!readLevel(file, level, error)) {
    say(error, true);  // the level in hand stays as it was
    return;
  }
  doc = Document(std::move(level));
  path = file;
  selected = {RecordKind::Header, 0};
  selectedText = -1;
  refusals.clear();
  rememberRecent(file);
  std::string pack = options.pack.empty() ? packBeside(file) : options.pack;
  if (pack.empty() && !options.assets.empty()) pack = packBeside(options.assets + "/level");
  if (pack != packPath || slots.empty()) {
    packPath = pack;
    loadTextures();
  }
  tick = 1;
  playing = false;
  say("opened " + file + (packPath.empty() ? "" : " (textures: " + packPath + ")"));
}

void Editor::State::newLevel() {
  doc = Document();
  path.clear();
  selected = {RecordKind::Header, 0};
  selectedText = -1;
  refusals.clear();
  tick = 1;
  playing = false;
  say("a new level");
}

void Editor::State::save(const std::string& file, bool confirmed) {
  refreshProblems();
  if (!confirmed && firstRejection(problems) != nullptr) {
    saveTarget = file;
    rejectDialog = true;
    return;
  }
  std::string error;
  if (!writeLevel(file, doc.level(), error)) {
    say(error, true);
    return;
  }
  doc.markSaved();
  path = file;
  rememberRecent(file);
  say("saved " + file);
}

void Editor::State::attempt(Pending what) {
  pending = what;
  if (doc.changed()) {
    discardDialog = true;
    return;
  }
  runPending();
}

void Editor::State::runPending() {
  const Pending what = pending;
  pending = Pending::None;
  if (what == Pending::New) newLevel();
  if (what == Pending::Open) askFile(FileAsk::Open);
  if (what == Pending::OpenFile) openLevel(pendingFile);
  if (what == Pending::Quit) {
    quit = true;
    if (recovery) recovery->discard();  // the user chose to leave the changes
  }
}

void Editor::State::askFile(FileAsk what) {
  std::error_code ec;
  auto folderOf = [&](const std::string& file) {
    if (file.empty()) return std::string();
    const fs::path dir = fs::absolute(file, ec).parent_path();
    return dir.string();
  };
  // Where a browse starts: beside the file in hand, else beside the last file opened.
  std::string here = folderOf(path);
  if (here.empty() && !recent.empty()) here = folderOf(recent.front());
  const std::string name = path.empty() ? "" : fs::path(path).filename().string();
  fileAsk = what;
  switch (what) {
    case FileAsk::Open:
      files.open("Open a level", "Open", BrowseKind::Level, BrowsePurpose::Open, here);
      break;
    case FileAsk::SaveAs:
      files.open("Save the level as", "Save", BrowseKind::Level, BrowsePurpose::Save, here,
                 name.empty() ? "new-level.toml" : name, path.empty() || isSourcePath(path) ? ".toml" : ".dat");
      break;
    case FileAsk::Pack: {
      std::string start = folderOf(packPath);
      if (start.empty() && !here.empty()) start = here + "/textures";
      files.open("Texture pack", "Use", BrowseKind::Pack, BrowsePurpose::Open, start,
                 packPath.empty() ? "" : fs::path(packPath).filename().string());
      break;
    }
    case FileAsk::Assets:
      files.open("Play's assets folder", "Use this folder", BrowseKind::Folder, BrowsePurpose::Open,
                 options.assets.empty() ? here : options.assets);
      break;
    case FileAsk::PortalDestination: {
      const std::string assets = checkFolder(path, options.assets);
      files.open("Portal destination", "Lead there", BrowseKind::Level, BrowsePurpose::Name,
                 assets.empty() ? here : assets, "", ".dat");
      break;
    }
    case FileAsk::None: break;
  }
}

void Editor::State::fileChosen(const std::string& chosen) {
  const FileAsk what = fileAsk;
  fileAsk = FileAsk::None;
  switch (what) {
    case FileAsk::Open: openLevel(chosen); break;
    case FileAsk::SaveAs: save(chosen, false); break;
    case FileAsk::Pack:
      packPath = chosen;
      loadTextures();
      if (packError.empty()) say("textures: " + packPath);
      break;
    case FileAsk::Assets:
      options.assets = chosen;
      checkedRevision = UINT64_MAX;
      say("Play's assets: " + chosen);
      break;
    case FileAsk::PortalDestination: placePortal(portalCell, chosen); break;
    case FileAsk::None: break;
  }
}

void Editor::State::placePortal(int cell, const std::string& destination) {
  if (cell < 0 || cell >= kGridCells) return;
  const LevelData& l = doc.level();
  Portal p{};
  p.cellX = static_cast<uint8_t>(cell % kGridSize);
  p.cellY = static_cast<uint8_t>(cell / kGridSize);
  // A portal holds a level file's name: a source's is the level file it compiles to.
  std::string name = fs::path(destination).filename().string();
  if (isSourcePath(name)) name = fs::path(name).stem().string() + ".dat";
  std::snprintf(p.levelName, sizeof p.levelName, "%s", name.c_str());
  // It leads to the destination's start when that level can be read; else to this level's
  // start, to be set in Properties.
  LevelData there;
  std::string error;
  const LevelData& target = readLevel(destination, there, error) ? there : l;
  p.destX = target.header.startX;
  p.destY = target.header.startY;
  p.destAngle = target.header.startAngle;
  const std::string why = doc.addPortal(p);
  applyEdit(why);
  if (why.empty()) selectRecord({RecordKind::Portal, static_cast<int>(doc.level().portals.size()) - 1});
}

// The recovery copy: written when the autosave is due (or at once, on a signal), removed once
// nothing is left unsaved.
void Editor::State::copyForRecovery(bool now) {
  if (!recovery) return;
  if (!doc.changed()) {
    if (recovery->hasCopy()) recovery->discard();
    autosave.copied(doc.revision());
    return;
  }
  if (!now && !autosave.due(SDL_GetTicks(), doc.revision(), true)) return;
  std::string error;
  if (recovery->write(doc.level(), path, error)) {
    autosave.copied(doc.revision());
  } else if (!now) {
    say("autosave: " + error, true);
    autosave.copied(doc.revision());  // said once; the next change tries again
  }
}

void Editor::State::recoveryDialog() {
  if (recoverDialog) {
    ImGui::OpenPopup("Recover unsaved work");
    recoverDialog = false;
  }
  if (!ImGui::BeginPopupModal("Recover unsaved work", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  geometry.popup = "Recover unsaved work";
  ImGui::TextUnformatted("An editor that ended without saving left these changes:");
  const bool alt = ImGui::GetIO().KeyAlt && !ImGui::GetIO().KeyCtrl;
  int recover = -1, discard = -1;
  for (size_t i = 0; i < orphans.size(); ++i) {
    const Recovery& r = orphans[i];
    ImGui::PushID(static_cast<int>(i));
    char when[64] = "";
    const time_t t = static_cast<time_t>(r.savedAt);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    ImGui::Text("%s  (copied %s)", r.original.empty() ? "a new level" : r.original.c_str(), when);
    ImGui::SameLine();
    if (ImGui::Button(i == 0 ? "Recover (Alt+R)" : "Recover") || (i == 0 && alt && ImGui::IsKeyPressed(SDL_SCANCODE_R, false)))
      recover = static_cast<int>(i);
    ImGui::SameLine();
    if (ImGui::Button("Discard")) discard = static_cast<int>(i);
    ImGui::PopID();
  }
  if (ImGui::Button("Later (Esc)") || ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false)) ImGui::CloseCurrentPopup();
  if (recover >= 0) {
    const Recovery r = orphans[static_cast<size_t>(recover)];
    LevelData level;
    std::string error;
    if (!readLevel(r.copy, level, error)) {
      say("recovery: " + error, true);
    } else {
      doc = Document(std::move(level));
      doc.markUnsaved();
      path = r.original;
      selected = {RecordKind::Header, 0};
      selectedText = -1;
      refusals.clear();
      // The copy is this editor's to keep now; the old one goes.
      copyForRecovery(true);
      RecoveryStore::remove(r);
      orphans.erase(orphans.begin() + recover);
      say("recovered " + (r.original.empty() ? std::string("a new level") : r.original) + ": save it to keep it");
    }
    ImGui::CloseCurrentPopup();
  } else if (discard >= 0) {
    RecoveryStore::remove(orphans[static_cast<size_t>(discard)]);
    orphans.erase(orphans.begin() + discard);
    if (orphans.empty()) ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// ---- Checks, timeline, view ----------------------------------------------------------------
void Editor::State::refreshProblems() {
  if (checkedRevision == doc.revision()) return;
  // Judged where the game would find the level's files: its sounds, sprites and portals'
  // destinations, as torva-level validate and check-portals judge them.
  const std::string folder = checkFolder(path, options.assets);
  problems = checkLevel(doc.level(), CheckPlace{folder, packError.empty() ? packPath : ""});
  if (folder.empty() && !doc.level().portals.empty() && firstRejection(problems) == nullptr) {
    problems.push_back({"portals: their destinations are not checked: no game assets folder is known (save the "
                        "level as a .dat in one, or choose File > Play's assets folder)",
                        RecordRef{RecordKind::Portal, 0}, false});
  }
  checkedRevision = doc.revision();
}

void Editor::State::refreshTimeline() {
  if (timelineRevision == doc.revision()) return;
  timeline = playScript(doc.level());
  timelineRevision = doc.revision();
  if (tick > timeline.ticks.size()) tick = timeline.ticks.empty() ? 1 : timeline.ticks.size();
}

ViewPose Editor::State::currentPose() {
  const LevelData& l = doc.level();
  switch (camera) {
    case CameraMode::Entity:
      if (selected.kind == RecordKind::Entity && selected.index < static_cast<int>(l.entities.size())) {
        ViewPose p = startPose(l);
        p.x = entityX(l, selected.index);
        p.y = entityY(l, selected.index);
        return p;
      }
      return startPose(l);
    case CameraMode::Mouse:
      if (hoverCell >= 0) {
        ViewPose p = startPose(l);
        p.x = (hoverCell % kGridSize) * kCellUnits + kCellUnits / 2;
        p.y = (hoverCell / kGridSize) * kCellUnits + kCellUnits / 2;
        freePose = p;
        return p;
      }
      return freePose;
    case CameraMode::Free: return freePose;
    case CameraMode::Cutscene:
      refreshTimeline();
      if (!timeline.ticks.empty()) return timeline.pose(l, tick);
      return startPose(l);
    default: return startPose(l);
  }
}

void Editor::State::startEngine() {
  engineWanted = true;
  if (options.engine.empty()) {
    viewNote = "no engine: " + options.engineTried + " (give --engine PATH)";
    return;
  }
  if (!link.start(options.engine)) {
    viewNote = link.status();
    return;
  }
  link.setTextures(slots);
  lastSent.clear();
  viewNote.clear();
}

void Editor::State::updateView() {
  if (!link.running()) return;
  torvapreview::Request r;
  const std::string why = buildRequest(doc.level(), currentPose(), r);
  if (!why.empty()) {
    viewNote = "not drawn: " + why + " (see Problems)";
    return;
  }
  std::string bytes(reinterpret_cast<const char*>(&r), offsetof(torvapreview::Request, textures));
  bytes += std::to_string(textureGeneration);
  if (bytes == lastSent) return;
  if (!link.render(r)) {
    viewNote = link.status();
    lastSent.clear();
    return;
  }
  lastSent = bytes;
  viewNote.clear();
  std::vector<uint32_t> argb(link.frame(), link.frame() + kFramePixels);
  for (uint32_t& p : argb) p |= 0xFF000000u;
  SDL_UpdateTexture(viewTexture, nullptr, argb.data(), kFrameWidth * 4);
}

// ---- Play ------------------------------------------------------------------------------------
void Editor::State::play(bool fromHere) {
  if (options.engine.empty()) {
    say("Play: no game: " + options.engineTried + " (give --engine PATH)", true);
    return;
  }
  LevelData level = doc.level();
  if (fromHere) {
    if (hoverCell < 0) {
      say("Play from here: point at a cell of the map first", true);
      return;
    }
    // The game starts at the pose even in a level whose intro starts by itself: the scratch
    // copy has the intro's autostart cleared.
    level = levelFromHere(level, hoverCell % kGridSize, hoverCell / kGridSize, level.header.startAngle);
  }
  const auto verdict = checkLevel(level);
  if (const Problem* rejection = firstRejection(verdict)) {
    say("Play: the engine's loader rejects the level: " + rejection->message, true);
    return;
  }
  char name[] = "/tmp/torva-edit-play.XXXXXX";
  if (mkdtemp(name) == nullptr) {
    say("Play: cannot make a scratch folder in /tmp", true);
    return;
  }
  scratchDirs.push_back(name);
  const fs::path root(name);
  std::error_code ec;
  fs::create_directories(root / "assets", ec);
  // The assets in use: everything beside the level (its sounds and the neighbours its portals
  // name), linked rather than copied, and the pack in use in a textures folder of the scratch
  // folder's own. Nothing is ever written or removed through a link: the links point into the
  // user's folders.
  constexpr const char* kPlayLevel = "edit-play.dat";
  auto lower = [](std::string n) {
    std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    return n;
  };
  // The level in hand is also written under its own level-file name (hub.dat for hub.toml), so
  // that a portal back to it from a neighbour plays the edited level, not the file on disk.
  const std::string ownName = path.empty() ? "" : fs::path(path).stem().string() + ".dat";
  // Every entry of a folder is linked into the scratch assets, but for the level files written
  // below and a pack given apart. An entry already linked keeps its first link: create_symlink
  // never replaces one.
  auto linkEntries = [&](const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string n = lower(entry.path().filename().string());
      if (n == kPlayLevel || n == lower(ownName) || (n == "textures" && !packPath.empty())) continue;
      fs::create_symlink(entry.path(), root / "assets" / entry.path().filename(), ec);
    }
  };
  if (!path.empty()) linkEntries(fs::absolute(fs::path(path), ec).parent_path());
  // The game's assets fill in what the level's folder lacks: a source folder holds neither the
  // neighbours' level files nor the sounds.
  if (!options.assets.empty()) linkEntries(fs::absolute(options.assets, ec));
  if (!packPath.empty()) {
    fs::create_directory(root / "assets" / "textures", ec);
    fs::create_symlink(fs::absolute(packPath, ec), root / "assets" / "textures" / "texturepack.bin", ec);
  }
  const std::string levelFile = (root / "assets" / kPlayLevel).string();
  std::string error;
  if (!writeLevel(levelFile, level, error) ||
      (!ownName.empty() && lower(ownName) != kPlayLevel &&
       !writeLevel((root / "assets" / ownName).string(), doc.level(), error))) {
    say("Play: " + error, true);
    return;
  }
  // The game runs in the scratch folder, so its assets\ are the scratch ones. Only calls that
  // are safe after a fork run in the child.
  const char* program = options.engine.c_str();
  const std::string argument = std::string("assets/") + kPlayLevel;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(name) != 0) _exit(127);
    execl(program, program, argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) {
    say("Play: cannot start " + options.engine, true);
    return;
  }
  games.push_back(pid);
  say("Play: started " + options.engine + " in " + std::string(name));
}

// ---- Edits from the panels -----------------------------------------------------------------
void Editor::State::selectRecord(const RecordRef& r) {
  selected = r;
  if (r.kind == RecordKind::Text) selectedText = r.index;
}

void Editor::State::deleteSelection() {
  switch (selected.kind) {
    case RecordKind::Entity: applyEdit(doc.deleteEntity(selected.index)); break;
    case RecordKind::Portal: applyEdit(doc.deletePortal(selected.index)); break;
    case RecordKind::Event: applyEdit(doc.deleteEvent(selected.index)); break;
    case RecordKind::Text: applyEdit(doc.deleteText(selected.index)); break;
    default: return;
  }
  selected = {RecordKind::Header, 0};
}

void Editor::State::idField(RecordKind kind, int index) {
  static char buf[kMaxIdLength + 1];
  static RecordRef bufFor;
  static uint64_t bufRev = UINT64_MAX;
  const RecordRef record{kind, index};
  if (!(bufFor == record) || (bufRev != doc.revision() && !ImGui::IsAnyItemActive())) {
    std::snprintf(buf, sizeof buf, "%s", doc.recordId(kind, index).c_str());
    bufFor = record;
    bufRev = doc.revision();
  }
  ImGui::SetNextItemWidth(180);
  ImGui::InputText(kind == RecordKind::Text ? "id##text" : "id##portal", buf, sizeof buf);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("the name the source and its script use for this record (a-z A-Z 0-9 - _ .)");
  const char* key = kind == RecordKind::Text ? "text id" : "portal id";
  if (ImGui::IsItemDeactivatedAfterEdit()) applyEdit(doc.setRecordId(kind, index, buf), key);
  if (refusals.count(key)) ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "refused: %s", refusals[key].c_str());
}

bool Editor::State::intField(const char* label, Field f, int index) {
  const FieldInfo info = fieldInfo(f);
  const std::string key =
      std::string(label) + "#" + std::to_string(static_cast<int>(f)) + "/" + std::to_string(index);
  // The text typed is the field's own until Enter or a click elsewhere commits it: one edit, one
  // step; a refused value changes nothing and the field shows the value again.
  const bool editing = editingField == key;
  char shown[64];
  std::snprintf(shown, sizeof shown, "%s", editing ? editingText : fieldText(doc, f, index).c_str());
  bool changed = false;
  ImGui::PushID(key.c_str());
  ImGui::SetNextItemWidth(104);
  ImGui::InputText("##value", shown, sizeof shown, ImGuiInputTextFlags_AutoSelectAll);
  if (ImGui::IsItemActive()) {
    editingField = key;
    std::snprintf(editingText, sizeof editingText, "%s", shown);
  }
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s: %lld..%lld (Enter or a click elsewhere sets it)", info.name,
                      static_cast<long long>(info.min), static_cast<long long>(info.max));
  }
  if (ImGui::IsItemDeactivated() && editingField == key) {
    const std::string before = fieldText(doc, f, index);
    // Esc gives the typing up.
    if (!ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false) && std::string(editingText) != before) {
      const uint64_t was = doc.revision();
      applyEdit(commitFieldText(doc, f, index, editingText), key);
      changed = doc.revision() != was;
    }
    editingField.clear();
  }
  // The buttons step the value by one, each click one step.
  for (int d : {-1, 1}) {
    ImGui::SameLine(0, 2);
    if (ImGui::Button(d < 0 ? "-" : "+", ImVec2(ImGui::GetFrameHeight(), 0))) {
      const uint64_t was = doc.revision();
      applyEdit(doc.setField(f, index, doc.field(f, index) + d), key);
      changed = changed || doc.revision() != was;
    }
  }
  ImGui::SameLine();
  ImGui::TextUnformatted(label);
  ImGui::PopID();
  auto it = refusals.find(key);
  if (it != refusals.end()) ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "refused: %s", it->second.c_str());
  return changed;
}

// ---- Panels ----------------------------------------------------------------------------------
void Editor::State::menuBar() {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("File")) {
    if (ImGui::MenuItem("New", "Ctrl+N")) attempt(Pending::New);
    if (ImGui::MenuItem("Open...", "Ctrl+O")) attempt(Pending::Open);
    if (ImGui::BeginMenu("Open recent", !recent.empty())) {
      for (const std::string& r : recent) {
        if (ImGui::MenuItem(r.c_str())) {
          pendingFile = r;
          attempt(Pending::OpenFile);
        }
      }
      ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Save", "Ctrl+S")) {
      if (path.empty())
        askFile(FileAsk::SaveAs);
      else
        save(path, false);
    }
    if (ImGui::MenuItem("Save As...", "Ctrl+Shift+S")) askFile(FileAsk::SaveAs);
    ImGui::Separator();
    if (ImGui::MenuItem("Texture pack...")) askFile(FileAsk::Pack);
    if (ImGui::MenuItem("Generated textures", nullptr, packPath.empty())) {
      packPath.clear();
      loadTextures();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Play", "F5")) play(false);
    if (ImGui::MenuItem("Play from here", "F6")) play(true);
    const std::string assetsItem =
        "Play's assets folder..." + (options.assets.empty() ? std::string() : " (" + options.assets + ")");
    if (ImGui::MenuItem(assetsItem.c_str())) askFile(FileAsk::Assets);
    ImGui::Separator();
    if (ImGui::MenuItem("Quit", "Ctrl+Q")) attempt(Pending::Quit);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Edit")) {
    const std::string u = "Undo " + doc.undoLabel(), r = "Redo " + doc.redoLabel();
    if (ImGui::MenuItem(u.c_str(), "Ctrl+Z", false, doc.canUndo())) doc.undo();
    if (ImGui::MenuItem(r.c_str(), "Ctrl+Shift+Z", false, doc.canRedo())) doc.redo();
    if (ImGui::MenuItem("Delete", "Delete")) deleteSelection();
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("View")) {
    if (ImGui::MenuItem("Camera: start", "F2", camera == CameraMode::Start)) camera = CameraMode::Start;
    if (ImGui::MenuItem("Camera: selected entity", "F3", camera == CameraMode::Entity))
      camera = CameraMode::Entity;
    if (ImGui::MenuItem("Camera: mouse", "F4", camera == CameraMode::Mouse)) camera = CameraMode::Mouse;
    if (ImGui::MenuItem("Camera: free", nullptr, camera == CameraMode::Free)) {
      freePose = currentPose();
      camera = CameraMode::Free;
    }
    if (ImGui::MenuItem("Camera: cutscene", nullptr, camera == CameraMode::Cutscene))
      camera = CameraMode::Cutscene;
    ImGui::Separator();
    if (ImGui::MenuItem("Fit the map", "Home")) fitMap();
    if (ImGui::MenuItem("Reset the map's zoom", "Shift+Home")) resetMapZoom();
    ImGui::MenuItem("Panels side by side", "F7", &layout.sideBySide);
    ImGui::Separator();
    if (ImGui::MenuItem("Larger text", "Ctrl+=")) setUiScale(stepUiScale(uiScale, 1));
    if (ImGui::MenuItem("Smaller text", "Ctrl+-")) setUiScale(stepUiScale(uiScale, -1));
    if (ImGui::MenuItem("Text as the display sets it", "Ctrl+0")) setUiScale(displayScale);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Help")) {
    if (ImGui::MenuItem("Shortcuts", "F1")) showHelp = !showHelp;
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
}

void Editor::State::toolColumn(const ImVec2& pos, const ImVec2& size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("Tools", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
  struct ToolButton {
    Tool tool;
    const char* name;
  };
  const ToolButton tools[] = {{Tool::Select, "Select (V)"},  {Tool::Brush, "Brush (B)"},
                              {Tool::Rect, "Rectangle (R)"}, {Tool::Line, "Line (L)"},
                              {Tool::Entity, "Entity (E)"},  {Tool::Portal, "Portal (P)"},
                              {Tool::Start, "Start (T)"}};
  for (const ToolButton& t : tools) {
    if (ImGui::RadioButton(t.name, tool == t.tool)) tool = t.tool;
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Cells (0..9 keys)");
  for (int v = 0; v < 16; ++v) {
    ImGui::PushID(v);
    const bool on = paint == v;
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.9f, 0.7f, 0.1f, 1));
    SDL_Texture* tex = cellTexture(static_cast<uint8_t>(v));
    bool clicked;
    if (tex != nullptr) {
      clicked = ImGui::ImageButton(reinterpret_cast<ImTextureID>(tex), ImVec2(28, 28));
    } else {
      const uint32_t floor = doc.level().header.floorColor;
      ImGui::PushStyleColor(
          ImGuiCol_Button,
          on ? ImVec4(0.9f, 0.7f, 0.1f, 1)
             : ImVec4(((floor >> 16) & 255) / 255.f, ((floor >> 8) & 255) / 255.f, (floor & 255) / 255.f, 1));
      clicked = ImGui::Button(v == DoorOpen ? "d" : ".", ImVec2(34, 34));
      ImGui::PopStyleColor();
    }
    if (on) ImGui::PopStyleColor();
    if (clicked) {
      paint = static_cast<uint8_t>(v);
      if (tool != Tool::Rect && tool != Tool::Line) tool = Tool::Brush;
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%d: %s ('%c')", v, kCellNames[v], kCellChars[v]);
    ImGui::PopID();
    if (v % 4 != 3) ImGui::SameLine();
  }
  ImGui::Separator();
  ImGui::Text("Entity sprite: %u", entitySprite);
  for (uint32_t s = kSpriteSlotFirst; s < 16; ++s) {
    ImGui::PushID(100 + static_cast<int>(s));
    if (ImGui::ImageButton(reinterpret_cast<ImTextureID>(slotTextures[s]), ImVec2(22, 22), ImVec2(0, 0),
                           ImVec2(1, 1), 2,
                           entitySprite == s ? ImVec4(0.9f, 0.7f, 0.1f, 1) : ImVec4(0, 0, 0, 0))) {
      entitySprite = s;
      tool = Tool::Entity;
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("sprite slot %u", s);
    ImGui::PopID();
    if (s % 3 != 0) ImGui::SameLine();
  }
  ImGui::NewLine();
  ImGui::End();
}

void Editor::State::mapPane(const ImVec2& pos, const ImVec2& size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("Map", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar();
  const ImVec2 area = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  mapArea = ImVec2(avail.x, avail.y - 22);
  ImGui::InvisibleButton("map", ImVec2(avail.x, avail.y - 22),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 areaEnd(area.x + avail.x, area.y + avail.y - 22);
  dl->PushClipRect(area, areaEnd, true);
  dl->AddRectFilled(area, areaEnd, IM_COL32(24, 24, 28, 255));
  const ImVec2 origin(std::floor(area.x + pan.x), std::floor(area.y + pan.y));
  geometry.mapOrigin = origin;
  geometry.cellPixels = cellPixels;
  const LevelData& l = doc.level();
  ImGuiIO& io = ImGui::GetIO();

  // Zoom about the pointer; pan with the middle button or Space and the left button.
  if (hovered && io.MouseWheel != 0) {
    const float old = cellPixels;
    cellPixels = std::clamp(std::round(cellPixels * (io.MouseWheel > 0 ? 1.25f : 0.8f)), kMinCellPixels,
                            kMaxCellPixels);
    const float k = cellPixels / old;
    pan.x = io.MousePos.x - area.x - (io.MousePos.x - origin.x) * k;
    pan.y = io.MousePos.y - area.y - (io.MousePos.y - origin.y) * k;
  }
  const bool spaceHeld = ImGui::IsKeyDown(SDL_SCANCODE_SPACE) && !io.WantTextInput;
  if (ImGui::IsItemActive() && (ImGui::IsMouseDragging(ImGuiMouseButton_Middle) ||
                                (spaceHeld && ImGui::IsMouseDragging(ImGuiMouseButton_Left)))) {
    pan.x += io.MouseDelta.x;
    pan.y += io.MouseDelta.y;
  }

  // Cells.
  const uint32_t floorColor = l.header.floorColor & 0xFFFFFF;
  for (int y = 0; y < kGridSize; ++y) {
    for (int x = 0; x < kGridSize; ++x) {
      const uint8_t v = l.grid[x + y * kGridSize];
      const ImVec2 a = cellScreen(x, y, origin), b = cellScreen(x + 1, y + 1, origin);
      SDL_Texture* tex = v <= 15 ? cellTexture(v) : nullptr;
      if (v > 15) {
        dl->AddRectFilled(a, b, IM_COL32(255, 0, 0, 255));  // a value the loader refuses
      } else if (tex != nullptr) {
        dl->AddImage(reinterpret_cast<ImTextureID>(tex), a, b);
        if (v == DoorClosed) dl->AddText(ImVec2(a.x + 2, a.y), IM_COL32(255, 255, 255, 255), "D");
      } else {
        dl->AddRectFilled(a, b, rgb(floorColor));
        if (v == DoorOpen)
          dl->AddRect(ImVec2(a.x + 2, a.y + 2), ImVec2(b.x - 2, b.y - 2), IM_COL32(200, 160, 90, 255));
      }
    }
  }
  if (cellPixels >= 8) {
    for (int i = 0; i <= kGridSize; ++i) {
      dl->AddLine(cellScreen(i, 0, origin), cellScreen(i, kGridSize, origin), IM_COL32(0, 0, 0, 70));
      dl->AddLine(cellScreen(0, i, origin), cellScreen(kGridSize, i, origin), IM_COL32(0, 0, 0, 70));
    }
  }

  // Portals: the trigger cell, and an arrow with the destination's heading and name.
  for (size_t i = 0; i < l.portals.size(); ++i) {
    const Portal& p = l.portals[i];
    const ImVec2 a = cellScreen(p.cellX, p.cellY, origin), b = cellScreen(p.cellX + 1, p.cellY + 1, origin);
    const bool sel = selected.kind == RecordKind::Portal && selected.index == static_cast<int>(i);
    dl->AddRect(a, b, sel ? IM_COL32(255, 255, 255, 255) : IM_COL32(255, 60, 255, 255), 0, 0,
                sel ? 3.0f : 2.0f);
    const ImVec2 c((a.x + b.x) / 2, (a.y + b.y) / 2);
    const float ang = static_cast<float>(p.destAngle & 511) * 3.14159265f / 256.0f;
    const ImVec2 tip(c.x + std::cos(ang) * cellPixels * 0.9f, c.y + std::sin(ang) * cellPixels * 0.9f);
    dl->AddLine(c, tip, IM_COL32(255, 60, 255, 255), 2);
    dl->AddCircleFilled(tip, 3, IM_COL32(255, 60, 255, 255));
    if (cellPixels >= 14) {
      const std::string label = std::to_string(i) + " > " + utf8Of(p.levelName, 32) + " (" +
                                std::to_string(p.destX) + ", " + std::to_string(p.destY) + ")";
      // A portal near the map's right edge gets its label on its left, where it can be read.
      const float width = ImGui::CalcTextSize(label.c_str()).x;
      const float x = b.x + 2 + width > areaEnd.x && a.x - 2 - width >= area.x ? a.x - 2 - width : b.x + 2;
      // A dark band under the label keeps it readable over walls and sprites.
      dl->AddRectFilled(ImVec2(x - 1, a.y), ImVec2(x + width + 1, a.y + ImGui::GetTextLineHeight()),
                        IM_COL32(0, 0, 0, 170));
      dl->AddText(ImVec2(x, a.y), IM_COL32(255, 160, 255, 255), label.c_str());
    }
  }

  // Entities with their sprites.
  for (size_t i = 0; i < l.entities.size(); ++i) {
    const Entity& e = l.entities[i];
    const ImVec2 c = worldScreen(static_cast<float>(entityX(l, static_cast<int>(i))),
                                 static_cast<float>(entityY(l, static_cast<int>(i))), origin);
    const float scale = e.scale == 0 ? 1.0f : std::clamp(static_cast<float>(e.scale) / 65536.0f, 0.25f, 3.0f);
    const float half = cellPixels * 0.5f * scale;
    if (e.sprite != 0 && e.sprite < 16) {
      dl->AddImage(reinterpret_cast<ImTextureID>(slotTextures[e.sprite]), ImVec2(c.x - half, c.y - half),
                   ImVec2(c.x + half, c.y + half));
    } else {
      dl->AddCircle(c, half * 0.6f, IM_COL32(160, 160, 160, 255));
    }
    const bool sel = selected.kind == RecordKind::Entity && selected.index == static_cast<int>(i);
    dl->AddRect(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half),
                sel ? IM_COL32(255, 255, 255, 255) : IM_COL32(80, 220, 255, 160), 0, 0, sel ? 2.0f : 1.0f);
  }

  // The start: a handle with its heading.
  {
    const ImVec2 c = cellScreen(l.header.startX, l.header.startY, origin);
    const ImVec2 centre(c.x + cellPixels / 2, c.y + cellPixels / 2);
    const float ang = static_cast<float>(l.header.startAngle & 511) * 3.14159265f / 256.0f;
    const bool sel = selected.kind == RecordKind::Start;
    dl->AddCircleFilled(centre, cellPixels * 0.3f, IM_COL32(255, 220, 0, 255));
    if (sel) dl->AddCircle(centre, cellPixels * 0.4f, IM_COL32(255, 255, 255, 255), 0, 2);
    dl->AddLine(centre, ImVec2(centre.x + std::cos(ang) * cellPixels, centre.y + std::sin(ang) * cellPixels),
                IM_COL32(255, 220, 0, 255), 2);
  }
  // The camera of the 3D view when it is not at the start.
  if (camera != CameraMode::Start && link.running()) {
    const ViewPose p = currentPose();
    const ImVec2 c = worldScreen(static_cast<float>(p.x), static_cast<float>(p.y), origin);
    const float ang = static_cast<float>(p.angle & 511) * 3.14159265f / 256.0f;
    dl->AddCircle(c, 5, IM_COL32(0, 255, 120, 255), 0, 2);
    dl->AddLine(c, ImVec2(c.x + std::cos(ang) * cellPixels, c.y + std::sin(ang) * cellPixels),
                IM_COL32(0, 255, 120, 255), 2);
  }
  if (selected.kind == RecordKind::Cell && selected.index >= 0) {
    const int x = selected.index % kGridSize, y = selected.index / kGridSize;
    dl->AddRect(cellScreen(x, y, origin), cellScreen(x + 1, y + 1, origin), IM_COL32(255, 255, 255, 255), 0,
                0, 2);
  }

  // The pointer: which cell, which world position.
  hoverCell = -1;
  const float wx = (io.MousePos.x - origin.x) / cellPixels * kCellUnits;
  const float wy = (io.MousePos.y - origin.y) / cellPixels * kCellUnits;
  const int cx = static_cast<int>(std::floor(wx / kCellUnits)),
            cy = static_cast<int>(std::floor(wy / kCellUnits));
  const bool onGrid = cx >= 0 && cy >= 0 && cx < kGridSize && cy < kGridSize;
  if (hovered && onGrid) {
    hoverCell = cx + cy * kGridSize;
    hoverWorld = ImVec2(wx, wy);
  }

  // Tools.
  auto entityAt = [&](float px, float py) -> int {
    for (int i = static_cast<int>(l.entities.size()) - 1; i >= 0; --i) {
      const float dx = static_cast<float>(entityX(l, i)) - px, dy = static_cast<float>(entityY(l, i)) - py;
      if (std::fabs(dx) <= kCellUnits / 2 && std::fabs(dy) <= kCellUnits / 2) return i;
    }
    return -1;
  };
  auto portalAt = [&](int cell) -> int {
    for (size_t i = 0; i < l.portals.size(); ++i) {
      if (l.portals[i].cellX + l.portals[i].cellY * kGridSize == cell) return static_cast<int>(i);
    }
    return -1;
  };
  auto cellsOfLine = [](int a, int b) {
    std::vector<int> out;
    int x0 = a % kGridSize, y0 = a / kGridSize, x1 = b % kGridSize, y1 = b / kGridSize;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
      out.push_back(x0 + y0 * kGridSize);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
    return out;
  };
  auto cellsOfRect = [](int a, int b) {
    std::vector<int> out;
    const int x0 = std::min(a % kGridSize, b % kGridSize), x1 = std::max(a % kGridSize, b % kGridSize);
    const int y0 = std::min(a / kGridSize, b / kGridSize), y1 = std::max(a / kGridSize, b / kGridSize);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) out.push_back(x + y * kGridSize);
    return out;
  };
  auto paintList = [this](const std::vector<int>& cells) {
    std::vector<CellPaint> p;
    for (int c : cells) p.push_back({c, paint});
    applyEdit(doc.paintCells(p));
  };

  const bool free = io.KeyShift;  // entity drags: Shift places freely instead of at cell centres
  if (hovered && !spaceHeld && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && onGrid) {
    dragging = true;
    dragAnchor = hoverCell;
    doc.beginGesture();
    switch (tool) {
      case Tool::Brush: paintList({hoverCell}); break;
      case Tool::Select: {
        const int e = entityAt(wx, wy);
        if (e >= 0) {
          selectRecord({RecordKind::Entity, e});
          dragGrab = ImVec2(static_cast<float>(entityX(l, e)) - wx, static_cast<float>(entityY(l, e)) - wy);
        } else if (hoverCell == l.header.startX + l.header.startY * kGridSize) {
          selectRecord({RecordKind::Start, 0});
        } else if (portalAt(hoverCell) >= 0) {
          selectRecord({RecordKind::Portal, portalAt(hoverCell)});
        } else {
          selectRecord({RecordKind::Cell, hoverCell});
        }
        break;
      }
      case Tool::Entity: {
        const int32_t ex = free ? static_cast<int32_t>(wx) : cx * kCellUnits + kCellUnits / 2;
        const int32_t ey = free ? static_cast<int32_t>(wy) : cy * kCellUnits + kCellUnits / 2;
        const std::string why = doc.addEntity(Entity{ex, ey, entitySprite, 0, 0, 0});
        applyEdit(why);
        if (why.empty())
          selectRecord({RecordKind::Entity, static_cast<int>(doc.level().entities.size()) - 1});
        break;
      }
      case Tool::Portal: {
        if (portalAt(hoverCell) >= 0) {
          selectRecord({RecordKind::Portal, portalAt(hoverCell)});
          break;
        }
        // A portal leads where the user says: its destination is asked for first.
        portalCell = hoverCell;
        askFile(FileAsk::PortalDestination);
        break;
      }
      case Tool::Start:
        applyEdit(doc.setStart(cx, cy, l.header.startAngle));
        selectRecord({RecordKind::Start, 0});
        break;
      default: break;
    }
  }
  if (dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left) && !spaceHeld) {
    const int cell = onGrid ? cx + cy * kGridSize : -1;
    if (tool == Tool::Brush && cell >= 0 && hovered) paintList({cell});
    if (tool == Tool::Select && selected.kind == RecordKind::Entity &&
        ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f)) {
      float nx = wx + dragGrab.x, ny = wy + dragGrab.y;
      if (!free) {
        nx = std::floor(nx / kCellUnits) * kCellUnits + kCellUnits / 2;
        ny = std::floor(ny / kCellUnits) * kCellUnits + kCellUnits / 2;
      }
      const int32_t ix = std::clamp(static_cast<int32_t>(nx), 0, kGridSize * kCellUnits - 1);
      const int32_t iy = std::clamp(static_cast<int32_t>(ny), 0, kGridSize * kCellUnits - 1);
      applyEdit(doc.moveEntity(selected.index, ix, iy));
    }
    if (tool == Tool::Select && selected.kind == RecordKind::Start && cell >= 0 &&
        cell != l.header.startX + l.header.startY * kGridSize) {
      applyEdit(doc.setStart(cx, cy, l.header.startAngle));
    }
    if (tool == Tool::Start && dragAnchor >= 0 && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 4.0f)) {
      // Dragging away from the start cell turns the start's heading towards the pointer.
      const float sx = (l.header.startX + 0.5f) * kCellUnits, sy = (l.header.startY + 0.5f) * kCellUnits;
      const float turn = std::atan2(wy - sy, wx - sx) * 256.0f / 3.14159265f;
      const int heading = (static_cast<int>(std::lround(turn)) + 512) & 511;
      applyEdit(doc.setStart(l.header.startX, l.header.startY, heading));
    }
    if ((tool == Tool::Rect || tool == Tool::Line) && cell >= 0 && dragAnchor >= 0) {
      const std::vector<int> cells =
          tool == Tool::Rect ? cellsOfRect(dragAnchor, cell) : cellsOfLine(dragAnchor, cell);
      for (int c : cells) {
        dl->AddRect(cellScreen(c % kGridSize, c / kGridSize, origin),
                    cellScreen(c % kGridSize + 1, c / kGridSize + 1, origin), IM_COL32(255, 200, 0, 255), 0,
                    0, 2);
      }
    }
  }
  if (dragging && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
    const int cell = onGrid ? cx + cy * kGridSize : -1;
    if ((tool == Tool::Rect || tool == Tool::Line) && cell >= 0 && dragAnchor >= 0) {
      paintList(tool == Tool::Rect ? cellsOfRect(dragAnchor, cell) : cellsOfLine(dragAnchor, cell));
    }
    doc.endGesture();
    dragging = false;
    dragAnchor = -1;
  }
  // Right button: a menu for the cell under the pointer.
  if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) && onGrid) ImGui::OpenPopup("cell menu");
  if (ImGui::BeginPopup("cell menu")) {
    if (ImGui::MenuItem("Play from here")) play(true);
    if (ImGui::MenuItem("Start here") && hoverCell >= 0)
      applyEdit(doc.setStart(hoverCell % 32, hoverCell / 32, l.header.startAngle));
    ImGui::EndPopup();
  }
  dl->PopClipRect();

  // Hover info under the map.
  ImGui::SetCursorScreenPos(ImVec2(area.x + 6, areaEnd.y + 3));
  if (hoverCell >= 0) {
    const int x = hoverCell % kGridSize, y = hoverCell / kGridSize;
    std::string what = kCellNames[l.grid[hoverCell] & 15];
    const int e = entityAt(hoverWorld.x, hoverWorld.y);
    if (e >= 0)
      what += ", entity " + std::to_string(e) + " (sprite " +
              std::to_string(l.entities[static_cast<size_t>(e)].sprite) + ")";
    if (portalAt(hoverCell) >= 0) what += ", portal " + std::to_string(portalAt(hoverCell));
    if (hoverCell == l.header.startX + l.header.startY * kGridSize) what += ", the start";
    ImGui::Text("cell (%d, %d)  world (%d, %d) .. (%d, %d)  pointer (%d, %d)  %s", x, y, x * 64, y * 64,
                x * 64 + 63, y * 64 + 63, static_cast<int>(hoverWorld.x), static_cast<int>(hoverWorld.y),
                what.c_str());
  } else {
    ImGui::TextDisabled("wheel: zoom   middle drag or Space + drag: pan   F1: shortcuts");
  }
  ImGui::End();
}

void Editor::State::viewPane(const ImVec2& pos, const ImVec2& size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("3D view", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoScrollbar);
  const char* modes[] = {"start", "selected entity", "mouse", "free (W A S D, arrows)", "cutscene"};
  int mode = static_cast<int>(camera);
  ImGui::SetNextItemWidth(170);
  if (ImGui::Combo("camera", &mode, modes, 5)) {
    if (static_cast<CameraMode>(mode) == CameraMode::Free) freePose = currentPose();
    camera = static_cast<CameraMode>(mode);
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(70);
  // The zoom asked for sizes the pane; the largest that fits is shown.
  int zoom = viewZoom;
  if (ImGui::SliderInt("zoom", &zoom, 1, 4) && !layout.sideBySide)
    layout.viewHeight = static_cast<float>(kFrameHeight * zoom) + kViewControls * uiScale;
  ImGui::SameLine();
  if (ImGui::Button(link.running() ? "Restart engine" : "Start engine")) startEngine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Whole pixels, so each engine pixel is exactly viewZoom x viewZoom screen pixels.
  const ImVec2 corner(std::floor(at.x), std::floor(at.y));
  ImGui::SetCursorScreenPos(corner);
  geometry.viewOrigin = corner;
  geometry.viewZoom = viewZoom;
  const ImVec2 frameSize(static_cast<float>(kFrameWidth * viewZoom),
                         static_cast<float>(kFrameHeight * viewZoom));
  if (link.running() || link.frames() > 0) {
    ImGui::Image(reinterpret_cast<ImTextureID>(viewTexture), frameSize);
  } else {
    ImGui::Dummy(frameSize);
  }
  viewHovered = ImGui::IsItemHovered();
  if (!viewNote.empty() || !link.running()) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string note = !viewNote.empty() ? viewNote : link.status();
    dl->AddRectFilled(ImVec2(corner.x, corner.y + frameSize.y - 40),
                      ImVec2(corner.x + frameSize.x, corner.y + frameSize.y), IM_COL32(60, 0, 0, 220));
    dl->AddText(nullptr, 0, ImVec2(corner.x + 6, corner.y + frameSize.y - 34), IM_COL32(255, 220, 220, 255),
                note.c_str(), nullptr, frameSize.x - 12);
  }
  const ViewPose p = currentPose();
  ImGui::Text("camera (%d, %d) heading %d%s", p.x, p.y, p.angle & 511, p.overlay ? "  [cutscene look]" : "");
  ImGui::End();
}

void Editor::State::propertiesPanel() {
  const LevelData& l = doc.level();
  if (ImGui::CollapsingHeader("Level", ImGuiTreeNodeFlags_DefaultOpen)) {
    intField("version", Field::Version, 0);
    intField("start x", Field::StartX, 0);
    intField("start y", Field::StartY, 0);
    intField("start heading", Field::StartAngle, 0);
    float ceil[3] = {((l.header.ceilingColor >> 16) & 255) / 255.f,
                     ((l.header.ceilingColor >> 8) & 255) / 255.f, (l.header.ceilingColor & 255) / 255.f};
    float floor[3] = {((l.header.floorColor >> 16) & 255) / 255.f, ((l.header.floorColor >> 8) & 255) / 255.f,
                      (l.header.floorColor & 255) / 255.f};
    auto pack = [](const float c[3]) {
      return (static_cast<uint32_t>(std::lround(c[0] * 255)) << 16) |
             (static_cast<uint32_t>(std::lround(c[1] * 255)) << 8) |
             static_cast<uint32_t>(std::lround(c[2] * 255));
    };
    // A colour drag is one step; the header keeps the top byte a file may carry until the colour changes.
    const bool c1 = ImGui::ColorEdit3("ceiling", ceil, ImGuiColorEditFlags_DisplayHex);
    if (ImGui::IsItemActivated()) doc.beginGesture();
    if (ImGui::IsItemDeactivated()) doc.endGesture();
    const bool c2 = ImGui::ColorEdit3("floor", floor, ImGuiColorEditFlags_DisplayHex);
    if (ImGui::IsItemActivated()) doc.beginGesture();
    if (ImGui::IsItemDeactivated()) doc.endGesture();
    if (c1 || c2)
      applyEdit(
          doc.setColors(c1 ? pack(ceil) : l.header.ceilingColor, c2 ? pack(floor) : l.header.floorColor));
    bool autostart = (l.header.flags & 1) != 0;
    if (ImGui::Checkbox("autostart the cutscene", &autostart))
      applyEdit(doc.setField(Field::Autostart, 0, autostart ? 1 : 0), "autostart");
    if (refusals.count("autostart"))
      ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "refused: %s", refusals["autostart"].c_str());
    ImGui::Text("%zu entities, %zu portals, %zu events, %zu texts", l.entities.size(), l.portals.size(),
                l.events.size(), l.texts.size());
  }
  if (selected.kind == RecordKind::Entity && selected.index < static_cast<int>(l.entities.size())) {
    const int i = selected.index;
    ImGui::Separator();
    ImGui::TextUnformatted("Entity");
    ImGui::Text("entity %d", i);
    intField("x", Field::EntityX, i);
    intField("y", Field::EntityY, i);
    intField("sprite", Field::EntitySprite, i);
    for (uint32_t s = 1; s < 16; ++s) {
      ImGui::PushID(200 + static_cast<int>(s));
      if (ImGui::ImageButton(reinterpret_cast<ImTextureID>(slotTextures[s]), ImVec2(18, 18), ImVec2(0, 0),
                             ImVec2(1, 1), 1,
                             l.entities[static_cast<size_t>(i)].sprite == s ? ImVec4(0.9f, 0.7f, 0.1f, 1)
                                                                            : ImVec4(0, 0, 0, 0))) {
        applyEdit(doc.setField(Field::EntitySprite, i, s));
      }
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("slot %u", s);
      ImGui::PopID();
      if (s % 8 != 0) ImGui::SameLine();
    }
    ImGui::NewLine();
    intField("scale (16.16, 0 = 1.0)", Field::EntityScale, i);
    int kind = static_cast<int>(doc.field(Field::EntityKind, i));
    ImGui::SetNextItemWidth(140);
    if (ImGui::Combo("kind", &kind, kKindNames, 5)) applyEdit(doc.setField(Field::EntityKind, i, kind));
    intField("hit points (0 = 100)", Field::EntityHitPoints, i);
    intField("speed (0 = 2)", Field::EntitySpeed, i);
    intField("range in cells (0 = 6)", Field::EntityRange, i);
    if (ImGui::Button("Delete entity")) deleteSelection();
  } else if (selected.kind == RecordKind::Portal && selected.index < static_cast<int>(l.portals.size())) {
    const int i = selected.index;
    const Portal& p = l.portals[static_cast<size_t>(i)];
    ImGui::Separator();
    ImGui::TextUnformatted("Portal");
    ImGui::Text("portal %d", i);
    intField("cell x", Field::PortalCellX, i);
    intField("cell y", Field::PortalCellY, i);
    static char name[64];
    static int nameFor = -1;
    static uint64_t nameRev = UINT64_MAX;
    if (nameFor != i || (nameRev != doc.revision() && !ImGui::IsAnyItemActive())) {
      std::snprintf(name, sizeof name, "%s", utf8Of(p.levelName, 32).c_str());
      nameFor = i;
      nameRev = doc.revision();
    }
    ImGui::SetNextItemWidth(180);
    ImGui::InputText("level", name, sizeof name);
    if (ImGui::IsItemDeactivatedAfterEdit()) {
      std::string bytes, bad;
      if (!toolio::utf8ToCp1251(name, bytes, bad)) {
        applyEdit("portal " + std::to_string(i) + ": the character '" + bad + "' has no Windows-1251 byte",
                  "portal level");
      } else {
        applyEdit(doc.setPortalLevel(i, bytes), "portal level");
      }
    }
    if (refusals.count("portal level"))
      ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "refused: %s", refusals["portal level"].c_str());
    idField(RecordKind::Portal, i);
    intField("destination x", Field::PortalDestX, i);
    intField("destination y", Field::PortalDestY, i);
    intField("destination heading", Field::PortalDestAngle, i);
    bool fade = p.fade != 0;
    if (ImGui::Checkbox("fade", &fade)) applyEdit(doc.setField(Field::PortalFade, i, fade ? 1 : 0));
    if (ImGui::Button("Delete portal")) deleteSelection();
  } else if (selected.kind == RecordKind::Start) {
    ImGui::Separator();
    ImGui::TextUnformatted("Start");
    ImGui::TextWrapped(
        "The start: drag its handle with the Select tool, or set x, y and heading under Level.");
  } else if (selected.kind == RecordKind::Cell && selected.index >= 0 && selected.index < kGridCells) {
    ImGui::Separator();
    ImGui::TextUnformatted("Cell");
    ImGui::Text("cell (%d, %d): %s", selected.index % 32, selected.index / 32,
                kCellNames[l.grid[selected.index] & 15]);
  }
}

void Editor::State::problemsPanel() {
  refreshProblems();
  if (firstRejection(problems) == nullptr) {
    ImGui::TextColored(ImVec4(0.5f, 1, 0.5f, 1), "The engine's loader accepts the level.");
  }
  for (size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    ImGui::PushID(static_cast<int>(i));
    ImGui::PushStyleColor(ImGuiCol_Text, p.fatal ? ImVec4(1, 0.45f, 0.45f, 1) : ImVec4(1, 0.85f, 0.4f, 1));
    if (ImGui::Selectable(p.message.c_str())) {
      selectRecord(p.record);
      if (p.record.kind == RecordKind::Event) selected = p.record;
    }
    ImGui::PopStyleColor();
    ImGui::PopID();
  }
  ImGui::Separator();
  ImGui::TextDisabled("%s", problems.empty()                        ? "no problems"
                            : firstRejection(problems) == nullptr ? "warnings: the game loads the level"
                                                                  : "the game would not load this level");
}

void Editor::State::scriptPanel() {
  const LevelData& l = doc.level();
  if (l.header.version != 4) {
    ImGui::TextWrapped("Only version 4 levels hold a script. Set the version to 4 under Properties.");
    return;
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Texts");
  if (ImGui::Button("Add text")) {
    applyEdit(doc.addText("TEXT"));
    selectedText = static_cast<int>(doc.level().texts.size()) - 1;
  }
  ImGui::SameLine();
  if (ImGui::Button("Delete text") && selectedText >= 0) {
    applyEdit(doc.deleteText(selectedText));
    selectedText = -1;
  }
  for (size_t i = 0; i < l.texts.size(); ++i) {
    const std::string id = doc.recordId(RecordKind::Text, static_cast<int>(i));
    std::string label = "text " + std::to_string(i) + (id.empty() ? "" : " (" + id + ")") + ": " +
                        utf8Of(l.texts[i].text, 96);
    std::replace(label.begin(), label.end(), '\n', '|');
    if (ImGui::Selectable(label.c_str(), selectedText == static_cast<int>(i)))
      selectedText = static_cast<int>(i);
  }
  if (selectedText >= 0 && selectedText < static_cast<int>(l.texts.size())) {
    static char buf[512];
    static int bufFor = -1;
    static uint64_t bufRev = UINT64_MAX;
    if (bufFor != selectedText || (bufRev != doc.revision() && !ImGui::IsAnyItemActive())) {
      std::snprintf(buf, sizeof buf, "%s",
                    utf8Of(l.texts[static_cast<size_t>(selectedText)].text, 96).c_str());
      bufFor = selectedText;
      bufRev = doc.revision();
    }
    ImGui::InputTextMultiline("##text", buf, sizeof buf, ImVec2(-1, 54));
    std::string bytes, bad;
    const bool encodable = toolio::utf8ToCp1251(buf, bytes, bad);
    if (!encodable) {
      ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "the character '%s' has no Windows-1251 byte",
                         bad.c_str());
    } else if (bytes.size() > 95) {
      ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%zu bytes; a text holds at most 95", bytes.size());
    }
    if (ImGui::IsItemDeactivatedAfterEdit() ||
        (ImGui::IsItemActive() && ImGui::IsKeyPressed(SDL_SCANCODE_RETURN) && ImGui::GetIO().KeyCtrl)) {
      if (encodable) applyEdit(doc.setText(selectedText, bytes), "text");
    }
    if (refusals.count("text"))
      ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "refused: %s", refusals["text"].c_str());
    idField(RecordKind::Text, selectedText);
    // The caption as the game draws it, in the engine's font.
    if (captionFor != selectedText || captionRevision != doc.revision()) {
      std::vector<uint32_t> band =
          captionBand(std::string(l.texts[static_cast<size_t>(selectedText)].text,
                                  strnlen(l.texts[static_cast<size_t>(selectedText)].text, 96)),
                      captionWarning);
      for (uint32_t& p : band) p |= 0xFF000000u;
      SDL_UpdateTexture(captionTexture, nullptr, band.data(), kFrameWidth * 4);
      captionFor = selectedText;
      captionRevision = doc.revision();
      checkedRevision = UINT64_MAX;  // the caption drawing used the engine's records
    }
    ImGui::Image(reinterpret_cast<ImTextureID>(captionTexture),
                 ImVec2(kFrameWidth * 2, kCaptionBandRows * 2));
    if (!captionWarning.empty()) ImGui::TextColored(ImVec4(1, 0.85f, 0.4f, 1), "%s", captionWarning.c_str());
  }

  ImGui::Separator();
  ImGui::TextUnformatted("Events");
  const int sel = selected.kind == RecordKind::Event ? selected.index : -1;
  if (ImGui::Button("Add event")) {
    // A new Wait goes after the selected event, or at the end; a closing End stays last, and an
    // empty script gets its End first (one step with the Wait).
    doc.beginGesture();
    if (l.events.empty()) {
      ScriptEvent end{};
      end.opcode = End;
      applyEdit(doc.addEvent(0, end));
    }
    const std::vector<ScriptEvent>& ev = doc.level().events;
    const int n = static_cast<int>(ev.size());
    int at = sel >= 0 && sel < n ? sel + 1 : n;
    if (at == n && n > 0 && ev.back().opcode == End) at = n - 1;
    ScriptEvent e{};
    e.opcode = Wait;
    e.tick = at > 0 ? ev[static_cast<size_t>(at - 1)].tick : 0;
    applyEdit(doc.addEvent(at, e));
    doc.endGesture();
    selected = {RecordKind::Event, at};
  }
  ImGui::SameLine();
  if (ImGui::Button("Delete event") && sel >= 0) deleteSelection();
  ImGui::SameLine();
  if (ImGui::ArrowButton("up", ImGuiDir_Up) && sel > 0) {
    applyEdit(doc.moveEvent(sel, sel - 1));
    selected.index = sel - 1;
  }
  ImGui::SameLine();
  if (ImGui::ArrowButton("down", ImGuiDir_Down) && sel >= 0 && sel + 1 < static_cast<int>(l.events.size())) {
    applyEdit(doc.moveEvent(sel, sel + 1));
    selected.index = sel + 1;
  }
  // What an event's record index names, shown beside the number.
  auto namedRecord = [this](uint32_t index, bool portal) {
    const LevelData& lv = doc.level();
    const std::string id = doc.recordId(portal ? RecordKind::Portal : RecordKind::Text, static_cast<int>(index));
    const std::string named = id.empty() ? "" : " (" + id + ")";
    if (portal && index < lv.portals.size()) {
      ImGui::TextDisabled("  portal %u%s: to %s", index, named.c_str(), utf8Of(lv.portals[index].levelName, 32).c_str());
    } else if (!portal && index < lv.texts.size()) {
      std::string t = utf8Of(lv.texts[index].text, 96);
      std::replace(t.begin(), t.end(), '\n', '|');
      ImGui::TextDisabled("  text %u%s: %s", index, named.c_str(), t.c_str());
    } else if (!portal && index == 0xFFFFFFFFu) {
      ImGui::TextDisabled("  stop the sound");
    } else {
      ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "  no such %s", portal ? "portal" : "text");
    }
  };
  for (size_t i = 0; i < doc.level().events.size(); ++i) {
    const ScriptEvent& e = doc.level().events[i];
    const int idx = static_cast<int>(i);
    ImGui::PushID(1000 + idx);
    const char* name = opcodeName(e.opcode) ? opcodeName(e.opcode) : "?";
    char head[96];
    std::snprintf(head, sizeof head, "%3d  tick %5u  %s", idx, e.tick, name);
    if (ImGui::Selectable(head, sel == idx)) selected = {RecordKind::Event, idx};
    if (sel == idx) {
      ImGui::Indent();
      intField("tick", Field::EventTick, idx);
      int op = e.opcode;
      const char* ops[9];
      for (int k = 0; k < 9; ++k) ops[k] = opcodeName(static_cast<uint32_t>(k));
      ImGui::SetNextItemWidth(140);
      if (ImGui::Combo("opcode", &op, ops, 9)) applyEdit(doc.setField(Field::EventOpcode, idx, op));
      switch (e.opcode) {
        case Wait: intField("duration", Field::EventParam0, idx); break;
        case MoveCamera:
          intField("target x", Field::EventParam0, idx);
          intField("target y", Field::EventParam1, idx);
          intField("duration", Field::EventParam2, idx);
          break;
        case TurnCamera:
          intField("heading", Field::EventParam0, idx);
          intField("duration", Field::EventParam1, idx);
          break;
        case ShowCaption:
          intField("text", Field::EventParam0, idx);
          namedRecord(e.param0, false);
          intField("duration (0 = until hidden)", Field::EventParam1, idx);
          break;
        case PlaySound: {
          intField("sound text (-1 = stop: 4294967295)", Field::EventParam0, idx);
          namedRecord(e.param0, false);
          bool loop = e.flag != 0;
          if (ImGui::Checkbox("loop", &loop)) applyEdit(doc.setField(Field::EventFlag, idx, loop ? 1 : 0));
          break;
        }
        case FadeScreen:
          intField("fade level", Field::EventParam0, idx);
          intField("duration", Field::EventParam1, idx);
          break;
        case TriggerPortal:
          intField("portal", Field::EventParam0, idx);
          namedRecord(e.param0, true);
          break;
        default: break;
      }
      ImGui::Unindent();
    }
    ImGui::PopID();
  }
}

void Editor::State::cutscenePanel() {
  refreshTimeline();
  if (!timeline.error.empty()) {
    ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "the level does not load: %s", timeline.error.c_str());
    return;
  }
  if (timeline.ticks.empty()) {
    ImGui::TextWrapped("The level has no script. Add events under Script.");
    return;
  }
  if (ImGui::Button(playing ? "Pause" : "Play")) {
    playing = !playing;
    if (playing) {
      camera = CameraMode::Cutscene;
      if (tick >= timeline.ticks.size()) tick = 1;
      playStartMs = SDL_GetTicks();
      playStartTick = tick;
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("|<")) tick = 1;
  ImGui::SameLine();
  int t = static_cast<int>(tick);
  ImGui::SetNextItemWidth(-1);
  if (ImGui::SliderInt("##tick", &t, 1, static_cast<int>(timeline.ticks.size()))) {
    tick = static_cast<size_t>(t);
    camera = CameraMode::Cutscene;
    playing = false;
  }
  // The events on the timeline.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  dl->AddRectFilled(a, ImVec2(a.x + w, a.y + 18), IM_COL32(40, 40, 48, 255));
  const float n = static_cast<float>(timeline.ticks.size());
  for (const ScriptEvent& e : doc.level().events) {
    const float x = a.x + w * static_cast<float>(e.tick) / n;
    dl->AddLine(ImVec2(x, a.y), ImVec2(x, a.y + 18), IM_COL32(120, 200, 255, 255));
  }
  const float cx = a.x + w * static_cast<float>(tick) / n;
  dl->AddLine(ImVec2(cx, a.y), ImVec2(cx, a.y + 18), IM_COL32(255, 220, 0, 255), 2);
  ImGui::Dummy(ImVec2(w, 20));
  const TimelineSample& s = timeline.ticks[tick - 1];
  ImGui::Text("tick %zu of %zu: camera (%d, %d) heading %d, caption %d, fade %d", tick, timeline.ticks.size(),
              s.posX, s.posY, s.angle, s.captionIndex, s.fade);
  ImGui::TextDisabled("%s", timeline.endReason.c_str());
}

void Editor::State::sidePanels(const ImVec2& pos, const ImVec2& size) {
  constexpr ImGuiWindowFlags kPane =
      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
  refreshProblems();
  const std::string problemsTitle = "Problems (" + std::to_string(problems.size()) + ")###problems";
  cutsceneTabOpen = false;
  // Each panel's content scrolls in a region of its own: the tab bar or title stays in sight.
  auto content = [this](PanelId id) {
    ImGui::BeginChild("content");
    switch (id) {
      case PanelId::Properties: propertiesPanel(); break;
      case PanelId::Script: scriptPanel(); break;
      case PanelId::Cutscene:
        cutsceneTabOpen = true;
        cutscenePanel();
        break;
      case PanelId::Problems: problemsPanel(); break;
    }
    ImGui::EndChild();
  };
  const PanelId order[kPanelCount] = {PanelId::Properties, PanelId::Script, PanelId::Cutscene, PanelId::Problems};
  const char* titles[kPanelCount] = {"Properties", "Script", "Cutscene", problemsTitle.c_str()};
  if (layout.sideBySide) {
    for (size_t i = 0; i < kPanelCount; ++i) {
      const Rect& r = rects.panels[i];
      ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
      ImGui::SetNextWindowSize(ImVec2(r.w, r.h));
      ImGui::Begin(titles[i], nullptr, kPane);
      content(order[i]);
      ImGui::End();
    }
    return;
  }
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("Panels", nullptr, kPane | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar);
  if (ImGui::BeginTabBar("tabs")) {
    // Problems second, as it always was in the tab bar.
    for (size_t k : {size_t(0), size_t(3), size_t(1), size_t(2)}) {
      if (ImGui::BeginTabItem(titles[k])) {
        content(order[k]);
        ImGui::EndTabItem();
      }
    }
    ImGui::EndTabBar();
  }
  ImGui::End();
}

// The dividers between panes: a drag moves them (the layout keeps every pane at its minimum).
void Editor::State::dividers() {
  struct Divider {
    const Rect* rect;
    int which;
    bool vertical;  // dragged along x
  };
  std::vector<Divider> all = {{&rects.mapDivider, 0, true}};
  if (layout.sideBySide) {
    all.push_back({&rects.stripDivider, 2, false});
    for (size_t i = 0; i + 1 < kPanelCount; ++i) all.push_back({&rects.columnDividers[i], 3 + static_cast<int>(i), true});
  } else {
    all.push_back({&rects.viewDivider, 1, false});
  }
  for (const Divider& d : all) {
    const Rect& r = *d.rect;
    if (r.w <= 0 || r.h <= 0) continue;
    const std::string id = "##divider" + std::to_string(d.which);
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(r.w, r.h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin(id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(2);
    ImGui::InvisibleButton("drag", ImVec2(r.w, r.h));
    const bool active = ImGui::IsItemActive(), hovered = ImGui::IsItemHovered();
    if (active || hovered) ImGui::SetMouseCursor(d.vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.right(), r.bottom()),
                                              active ? IM_COL32(110, 140, 200, 255)
                                                     : hovered ? IM_COL32(80, 90, 120, 255) : IM_COL32(40, 40, 48, 255));
    if (active) {
      const ImVec2 delta = ImGui::GetIO().MouseDelta;
      const float by = d.vertical ? delta.x : delta.y;
      if (by != 0) dragDivider(layout, rects, d.which, by, uiScale);
    }
    ImGui::End();
  }
}

void Editor::State::fitMap() {
  if (mapArea.x <= 0 || mapArea.y <= 0) return;
  const MapZoom z = torvaedit::fitMap(mapArea.x, mapArea.y, kMinCellPixels, kMaxCellPixels);
  cellPixels = z.cellPixels;
  pan = ImVec2(z.panX, z.panY);
}

void Editor::State::resetMapZoom() {
  const MapZoom z = torvaedit::resetMapZoom({cellPixels, pan.x, pan.y}, mapArea.x, mapArea.y, kDefaultCellPixels);
  cellPixels = z.cellPixels;
  pan = ImVec2(z.panX, z.panY);
}

void Editor::State::setUiScale(float scale) {
  uiScale = scale;
  ImGuiIO& io = ImGui::GetIO();
  io.FontGlobalScale = scale;
  ImGuiStyle fresh;
  ImGui::StyleColorsDark(&fresh);
  fresh.ScaleAllSizes(scale);
  ImGui::GetStyle() = fresh;
  // The window may not be made smaller than its panes at this scale (nor than the screen).
  int w = static_cast<int>(kMinWindowWidth * scale), h = static_cast<int>(kMinWindowHeight * scale);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) == 0) {
    w = std::min(w, usable.w);
    h = std::min(h, usable.h);
  }
  SDL_SetWindowMinimumSize(window, w, h);
  say("text and panes at " + std::to_string(static_cast<int>(std::lround(scale * 100))) + "%");
}

void Editor::State::statusBar(const ImVec2& pos, const ImVec2& size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("Status", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar |
                   ImGuiWindowFlags_NoScrollbar);
  if (messageIsError)
    ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "%s", message.c_str());
  else
    ImGui::TextUnformatted(message.c_str());
  ImGui::End();
}

void Editor::State::dialogs() {
  geometry.popup.clear();
  std::string chosen;
  if (files.draw(chosen, geometry.popup)) fileChosen(chosen);
  if (!files.isOpen()) fileAsk = FileAsk::None;

  if (discardDialog) {
    ImGui::OpenPopup("Unsaved changes");
    discardDialog = false;
  }
  if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    geometry.popup = "Unsaved changes";
    ImGui::Text("%s has changes that are not saved.", path.empty() ? "The new level" : path.c_str());
    // Answered by the buttons or by keys with Alt, never by a plain letter: the user may be
    // typing a name for the dialog that comes next.
    const bool keys = ImGui::GetIO().KeyAlt && !ImGui::GetIO().KeyCtrl;
    if (ImGui::Button("Save (Alt+S)") || (keys && ImGui::IsKeyPressed(SDL_SCANCODE_S, false))) {
      ImGui::CloseCurrentPopup();
      if (path.empty()) {
        askFile(FileAsk::SaveAs);
        pending = Pending::None;
      } else {
        save(path, false);
        if (!doc.changed()) runPending();
      }
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard (Alt+D)") || (keys && ImGui::IsKeyPressed(SDL_SCANCODE_D, false))) {
      ImGui::CloseCurrentPopup();
      runPending();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel (Esc)") || ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE)) {
      pending = Pending::None;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }

  if (rejectDialog) {
    ImGui::OpenPopup("Save a level the game rejects?");
    rejectDialog = false;
  }
  if (ImGui::BeginPopupModal("Save a level the game rejects?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    geometry.popup = "Save a level the game rejects?";
    ImGui::TextUnformatted("The engine's loader rejects this level, so the game would not load it:");
    for (const Problem& p : problems) {
      if (p.fatal) ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "  %s", p.message.c_str());
    }
    ImGui::Text("Save it to %s anyway?", saveTarget.c_str());
    if (ImGui::Button("Save anyway")) {
      ImGui::CloseCurrentPopup();
      save(saveTarget, true);
      if (pending != Pending::None && !doc.changed()) runPending();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE)) {
      pending = Pending::None;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

void Editor::State::helpOverlay() {
  if (!showHelp) return;
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x / 2, ImGui::GetIO().DisplaySize.y / 2),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.92f);
  ImGui::Begin("Shortcuts (F1 closes)", &showHelp,
               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse);
  const char* rows[][2] = {
      {"Ctrl+N / Ctrl+O / Ctrl+S", "new level / open / save"},
      {"Ctrl+Shift+S", "save as (.toml or .dat)"},
      {"Ctrl+Z", "undo"},
      {"Ctrl+Shift+Z, Ctrl+Y", "redo"},
      {"Delete", "delete the selected entity, portal, event or text"},
      {"V B R L E P T", "tools: select, brush, rectangle, line, entity, portal, start"},
      {"0 .. 9", "cell value for the brush (0 empty, 5 door, 8 glass, ...)"},
      {"wheel / middle drag / Space + drag", "zoom / pan the map"},
      {"Shift while dragging an entity", "place it freely instead of at a cell centre"},
      {"Start tool: click, then drag", "the start cell, then its heading towards the pointer"},
      {"right click on the map", "play from here, start here"},
      {"F2 / F3 / F4", "camera: start / selected entity / mouse"},
      {"W A S D, arrows, Shift (over the 3D view)", "fly the free camera"},
      {"F5 / F6", "play / play from the cell under the pointer"},
      {"F7", "the panels side by side, or as tabs"},
      {"Home / Shift+Home", "fit the map / reset its zoom"},
      {"Ctrl+= / Ctrl+- / Ctrl+0", "larger / smaller text and panes / as the display sets them"},
      {"Alt+S / Alt+D / Esc", "unsaved changes: save / discard / go back"},
      {"Enter / Esc / Alt+Up / Alt+R", "file browser: choose / cancel / parent folder / replace"},
      {"Ctrl+Q", "quit (asks when there are unsaved changes)"},
      {"F1", "this list"},
  };
  if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg)) {
    for (auto& r : rows) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(r[0]);
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(r[1]);
    }
    ImGui::EndTable();
  }
  ImGui::End();
}

void Editor::State::shortcuts() {
  ImGuiIO& io = ImGui::GetIO();
  auto pressed = [](SDL_Scancode k) { return ImGui::IsKeyPressed(k, false); };
  if (pressed(SDL_SCANCODE_F1)) showHelp = !showHelp;
  if (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) {
    // A menu or a context menu (no dialog): Esc closes it, Ctrl+Q quits from it.
    if ((geometry.popup.empty() || geometry.popup == "menu") && !files.isOpen()) {
      if (pressed(SDL_SCANCODE_ESCAPE)) ImGui::ClosePopupsExceptModals();
      if (io.KeyCtrl && pressed(SDL_SCANCODE_Q)) {
        ImGui::ClosePopupsExceptModals();
        attempt(Pending::Quit);
      }
    }
    return;
  }
  if (io.KeyCtrl) {
    if (pressed(SDL_SCANCODE_Z) && io.KeyShift)
      doc.redo();
    else if (pressed(SDL_SCANCODE_Z))
      doc.undo();
    if (pressed(SDL_SCANCODE_Y)) doc.redo();
    if (pressed(SDL_SCANCODE_N)) attempt(Pending::New);
    if (pressed(SDL_SCANCODE_O)) attempt(Pending::Open);
    if (pressed(SDL_SCANCODE_Q)) attempt(Pending::Quit);
    if (pressed(SDL_SCANCODE_EQUALS) || pressed(SDL_SCANCODE_KP_PLUS)) setUiScale(stepUiScale(uiScale, 1));
    if (pressed(SDL_SCANCODE_MINUS) || pressed(SDL_SCANCODE_KP_MINUS)) setUiScale(stepUiScale(uiScale, -1));
    if (pressed(SDL_SCANCODE_0)) setUiScale(displayScale);
    if (pressed(SDL_SCANCODE_S)) {
      if (io.KeyShift || path.empty()) {
        askFile(FileAsk::SaveAs);
      } else {
        save(path, false);
      }
    }
    return;
  }
  if (io.WantTextInput) return;
  if (pressed(SDL_SCANCODE_F2)) camera = CameraMode::Start;
  if (pressed(SDL_SCANCODE_F3)) camera = CameraMode::Entity;
  if (pressed(SDL_SCANCODE_F4)) camera = CameraMode::Mouse;
  if (pressed(SDL_SCANCODE_F5)) play(false);
  if (pressed(SDL_SCANCODE_F6)) play(true);
  if (pressed(SDL_SCANCODE_F7)) layout.sideBySide = !layout.sideBySide;
  if (pressed(SDL_SCANCODE_HOME)) {
    if (io.KeyShift)
      resetMapZoom();
    else
      fitMap();
  }
  if (viewHovered && camera == CameraMode::Free) return;  // the letters fly the camera there
  if (pressed(SDL_SCANCODE_DELETE)) deleteSelection();
  if (pressed(SDL_SCANCODE_V)) tool = Tool::Select;
  if (pressed(SDL_SCANCODE_B)) tool = Tool::Brush;
  if (pressed(SDL_SCANCODE_R)) tool = Tool::Rect;
  if (pressed(SDL_SCANCODE_L)) tool = Tool::Line;
  if (pressed(SDL_SCANCODE_E)) tool = Tool::Entity;
  if (pressed(SDL_SCANCODE_P)) tool = Tool::Portal;
  if (pressed(SDL_SCANCODE_T)) tool = Tool::Start;
  for (int k = 0; k <= 9; ++k) {
    const SDL_Scancode code = k == 0 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + k - 1);
    if (pressed(code)) {
      paint = static_cast<uint8_t>(k);
      if (tool != Tool::Rect && tool != Tool::Line) tool = Tool::Brush;
    }
  }
}

void Editor::State::writeGeometry() {
  // A menu open without a dialog is told as "menu".
  if (geometry.popup.empty() && ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) geometry.popup = "menu";
  if (options.geometryFile.empty() || geometry == lastGeometry) return;
  lastGeometry = geometry;
  char text[512];
  std::snprintf(text, sizeof text, "map %d %d %g\nview %d %d %d\npopup %s\n",
                static_cast<int>(geometry.mapOrigin.x), static_cast<int>(geometry.mapOrigin.y),
                geometry.cellPixels, static_cast<int>(geometry.viewOrigin.x),
                static_cast<int>(geometry.viewOrigin.y), geometry.viewZoom,
                geometry.popup.empty() ? "-" : geometry.popup.c_str());
  // The rename would put the file in place of a device, a pipe or a folder of that name
  // (/dev/null, say): such a name is left alone.
  std::error_code ec;
  const fs::file_status st = fs::status(options.geometryFile, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return;
  toolio::writeFileAtomic(options.geometryFile, std::string(text));
}

// ---- Editor ----------------------------------------------------------------------------------
Editor::Editor(SDL_Window* window, SDL_Renderer* renderer, const EditorOptions& options)
    : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.window = window;
  s.renderer = renderer;
  s.options = options;
  // The UI scale the display asks for (its DPI; 96 is 1).
  float dpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr) != 0) dpi = 0;
  s.displayScale = uiScaleForDpi(dpi);
  s.setUiScale(s.displayScale);
  s.message.clear();
  s.viewTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kFrameWidth, kFrameHeight);
  SDL_SetTextureBlendMode(s.viewTexture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(s.viewTexture, SDL_ScaleModeNearest);
  s.captionTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       kFrameWidth, kCaptionBandRows);
  SDL_SetTextureScaleMode(s.captionTexture, SDL_ScaleModeNearest);
  s.loadRecent();
  // Preview blocks that editors which are gone left in shared memory go first.
  removeStaleBlocks();
  s.recovery = std::make_unique<RecoveryStore>(options.stateDir, static_cast<int64_t>(getpid()));
  s.orphans = s.recovery->orphans();
  s.recoverDialog = !s.orphans.empty();
  s.packPath = options.pack;
  if (!options.file.empty()) s.openLevel(options.file);
  // A new level takes the assets folder's pack, as a level opened from that folder would.
  if (s.packPath.empty() && s.path.empty() && !options.assets.empty()) s.packPath = packBeside(options.assets + "/level");
  if (s.slots.empty()) s.loadTextures();
  s.startEngine();
  s.freePose = startPose(s.doc.level());
}

Editor::~Editor() {
  State& s = *s_;
  s.link.stop();
  for (SDL_Texture* t : s.slotTextures)
    if (t) SDL_DestroyTexture(t);
  if (s.portalTextureHandle) SDL_DestroyTexture(s.portalTextureHandle);
  if (s.viewTexture) SDL_DestroyTexture(s.viewTexture);
  if (s.captionTexture) SDL_DestroyTexture(s.captionTexture);
  // Scratch folders of games that have ended go; a game still running keeps its folder.
  bool anyRunning = false;
  for (pid_t p : s.games) anyRunning = anyRunning || waitpid(p, nullptr, WNOHANG) == 0;
  std::error_code ec;
  if (!anyRunning)
    for (const std::string& d : s.scratchDirs) fs::remove_all(d, ec);
}

bool Editor::animating() const {
  const State& s = *s_;
  return s.playing || (s.camera == CameraMode::Free && s.viewHovered) || s.dragging;
}

void Editor::requestQuit() {
  s_->attempt(Pending::Quit);
}
void Editor::dropFile(const std::string& file) {
  s_->pendingFile = file;
  s_->attempt(Pending::OpenFile);
}
void Editor::idle() {
  s_->copyForRecovery(false);
}
void Editor::endingBySignal() {
  s_->copyForRecovery(true);
}
bool Editor::done() const {
  return s_->quit;
}

void Editor::frame() {
  State& s = *s_;
  // Games started by Play that have ended are reaped.
  s.games.erase(std::remove_if(s.games.begin(), s.games.end(),
                               [](pid_t p) { return waitpid(p, nullptr, WNOHANG) == p; }),
                s.games.end());

  // The free camera flies with the game's keys while the pointer is over the 3D view.
  if (s.camera == CameraMode::Free && s.viewHovered && !ImGui::GetIO().WantTextInput) {
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    const int32_t step = (k[SDL_SCANCODE_LSHIFT] || k[SDL_SCANCODE_RSHIFT]) ? kFreeRunStep : kFreeStep;
    const int32_t a = s.freePose.angle & 511;
    int32_t dx = 0, dy = 0;
    if (k[SDL_SCANCODE_W] || k[SDL_SCANCODE_UP]) {
      dx += mul16(step, cosTable[a]);
      dy += mul16(step, sinTable[a]);
    }
    if (k[SDL_SCANCODE_S] || k[SDL_SCANCODE_DOWN]) {
      dx -= mul16(step, cosTable[a]);
      dy -= mul16(step, sinTable[a]);
    }
    if (k[SDL_SCANCODE_A]) {
      dx += mul16(step, cosTable[(a - 128) & 511]);
      dy += mul16(step, sinTable[(a - 128) & 511]);
    }
    if (k[SDL_SCANCODE_D]) {
      dx += mul16(step, cosTable[(a + 128) & 511]);
      dy += mul16(step, sinTable[(a + 128) & 511]);
    }
    if (k[SDL_SCANCODE_LEFT]) s.freePose.angle = (a - kFreeTurn) & 511;
    if (k[SDL_SCANCODE_RIGHT]) s.freePose.angle = (a + kFreeTurn) & 511;
    s.freePose.x = std::clamp(s.freePose.x + dx, 0, kGridSize * kCellUnits - 1);
    s.freePose.y = std::clamp(s.freePose.y + dy, 0, kGridSize * kCellUnits - 1);
  }
  if (s.playing) {
    s.refreshTimeline();
    const size_t t = s.playStartTick + (SDL_GetTicks() - s.playStartMs) / kTickMs;
    if (t >= s.timeline.ticks.size()) {
      s.tick = s.timeline.ticks.empty() ? 1 : s.timeline.ticks.size();
      s.playing = false;
    } else {
      s.tick = t;
    }
  }

  s.shortcuts();
  s.menuBar();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float top = ImGui::GetFrameHeight();
  const float statusHeight = ImGui::GetFrameHeight() + 6;
  s.rects = computeLayout(s.layout, display.x, display.y, top, statusHeight, s.uiScale);
  const LayoutRects& r = s.rects;
  auto at = [](const Rect& x) { return ImVec2(x.x, x.y); };
  auto size = [](const Rect& x) { return ImVec2(x.w, x.h); };
  s.viewZoom = r.viewZoom;
  s.toolColumn(at(r.tools), size(r.tools));
  s.mapPane(at(r.map), size(r.map));
  s.viewPane(at(r.view), size(r.view));
  s.sidePanels(at(r.panels[0]), size(r.panels[0]));
  s.dividers();
  s.statusBar(at(r.status), size(r.status));
  s.dialogs();
  s.recoveryDialog();
  s.helpOverlay();
  s.copyForRecovery(false);
  s.refreshProblems();
  s.updateView();
  s.writeGeometry();

  std::string title =
      "torva-edit - " + (s.path.empty() ? std::string("new level") : fs::path(s.path).filename().string());
  if (s.doc.changed()) title += " *";
  if (title != SDL_GetWindowTitle(s.window)) SDL_SetWindowTitle(s.window, title.c_str());
}

}  // namespace torvaedit
