// The editor's shared context: the file commands, the textures, the verdict, the timeline, the
// camera's pose, and Play.
#include "context.h"

#include <algorithm>
#include <filesystem>

#include "files.h"
#include "gestures.h"
#include "render/render.h"
#include "text.h"

namespace fs = std::filesystem;

namespace torvaedit {

namespace {
constexpr int kMaxRecent = 10;
constexpr size_t kMaxRecentBytes = 1 << 16;  // far above ten paths; a larger file is not ours
}  // namespace

const char* const kCellNames[16] = {"empty",     "wall 1",  "wall 2",  "wall 3", "wall 4",      "closed door",
                                    "open door", "wall 7",  "glass",   "wall 9", "portal cell", "wall 11",
                                    "wall 12",   "wall 13", "wall 14", "wall 15"};
const char* const kKindNames[5] = {"none", "enemy", "health", "ammo", "key"};

std::string utf8Of(const char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && bytes[i] != 0; ++i) {
    const int32_t u = torvaio::cp1251ToUnicode(static_cast<uint8_t>(bytes[i]));
    torvaio::appendUtf8(out, u < 0 ? 0xFFFD : static_cast<uint32_t>(u));
  }
  return out;
}

TextureHandle Textures::cell(uint8_t v) const {
  if (v == PortalCell) return portal;
  if (v == Empty || v == DoorOpen) return nullptr;
  return slot[v & 15];
}

EditorContext::EditorContext(Platform& p, const EditorOptions& o) : platform(p), options(o) {
  loadRecent();
  // Preview blocks that editors which are gone left in shared memory go first.
  removeStaleBlocks();
  recovery = std::make_unique<RecoveryStore>(options.stateDir, static_cast<int64_t>(torvapreview::currentProcessId()));
  orphans = recovery->orphans();
  requests.recover = !orphans.empty();
  packPath = options.pack;
  if (!options.file.empty()) openLevel(options.file);
  // A new level takes the assets folder's pack, as a level opened from that folder would.
  if (packPath.empty() && path.empty() && !options.assets.empty()) packPath = packBeside(options.assets + "/level");
  if (textures.slots.empty()) loadTextures();
}

EditorContext::~EditorContext() {
  link.stop();
  for (TextureHandle t : textures.slot) platform.destroyTexture(t);
  platform.destroyTexture(textures.portal);
  // Scratch folders of games that have ended go; a game still running keeps its folder, and
  // runs on after the editor.
  bool anyRunning = false;
  for (auto& game : games_) {
    if (game->running()) {
      anyRunning = true;
      game->detach();
    }
  }
  std::error_code ec;
  if (!anyRunning)
    for (const std::string& d : scratchDirs_) fs::remove_all(torvaio::toPath(d), ec);
}

// ---- Edits --------------------------------------------------------------------------------------
void EditorContext::applyEdit(const std::string& why, const std::string& label) {
  if (why.empty()) {
    if (!label.empty()) refusals.erase(label);
    return;
  }
  if (!label.empty()) refusals[label] = why;
  say(why, true);
}

void EditorContext::selectRecord(const RecordRef& r) {
  selected = r;
  if (r.kind == RecordKind::Text) selectedText = r.index;
}

void EditorContext::deleteSelection() {
  if (!area.selection().empty()) {  // selected cells are emptied, with what stands in them
    applyEdit(area.erase(doc));
    return;
  }
  switch (selected.kind) {
    case RecordKind::Entity: applyEdit(doc.deleteEntity(selected.index)); break;
    case RecordKind::Portal: applyEdit(doc.deletePortal(selected.index)); break;
    case RecordKind::Event: applyEdit(doc.deleteEvent(selected.index)); break;
    case RecordKind::Text: applyEdit(doc.deleteText(selected.index)); break;
    default: return;
  }
  selected = {RecordKind::Header, 0};
}

void EditorContext::copyCells() {
  const std::string why = area.copy(doc);
  say(why.empty() ? "copied " + area.describeClipboard() + " (Ctrl+V pastes)" : why, !why.empty());
}

void EditorContext::cutCells() {
  const std::string why = area.cut(doc);
  say(why.empty() ? "cut " + area.describeClipboard() + " (Ctrl+V pastes)" : why, !why.empty());
}

void EditorContext::startPaste() {
  if (!area.startPaste()) {
    say("paste: the clipboard is empty (select cells and copy them first)", true);
    return;
  }
  say("pasting " + area.describeClipboard() + ": R turns, M mirrors, a click places, Esc ends");
}

// ---- Files --------------------------------------------------------------------------------------
std::string EditorContext::recentFile() const {
  return options.configDir.empty() ? "" : torvaio::joinPath(options.configDir, "recent.txt");
}

void EditorContext::loadRecent() {
  recent.clear();
  if (recentFile().empty()) return;
  // A list that cannot be read is an empty one; lines may end in CR LF (edited on Windows).
  const auto bytes = torvaio::readFile(recentFile(), kMaxRecentBytes);
  if (!bytes) return;
  std::string line;
  for (size_t i = 0; i <= bytes->size() && static_cast<int>(recent.size()) < kMaxRecent; ++i) {
    const char c = i < bytes->size() ? static_cast<char>((*bytes)[i]) : '\n';
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) recent.push_back(line);
    line.clear();
  }
}

void EditorContext::rememberRecent(const std::string& file) {
  std::error_code ec;
  const std::string abs = torvaio::fromPath(fs::absolute(torvaio::toPath(file), ec).lexically_normal());
  recent.erase(std::remove(recent.begin(), recent.end(), abs), recent.end());
  recent.insert(recent.begin(), abs);
  if (static_cast<int>(recent.size()) > kMaxRecent) recent.resize(kMaxRecent);
  if (recentFile().empty()) return;
  fs::create_directories(torvaio::toPath(options.configDir), ec);
  std::string text;
  for (const std::string& r : recent) text += r + "\n";
  torvaio::writeFileAtomic(recentFile(), text);  // a list that cannot be kept is no error
}

void EditorContext::makeSlotTextures() {
  auto upload = [this](TextureHandle& tex, const uint32_t* texels) {
    if (tex == nullptr) tex = platform.createTexture(kTextureSize, kTextureSize, TextureKind::Tile);
    std::vector<uint32_t> argb(kTexels);
    for (int i = 0; i < kTexels; ++i) {
      // Sprites are drawn without the texels of the transparent colour.
      argb[static_cast<size_t>(i)] = texels[i] == transparentColor ? 0u : (0xFF000000u | texels[i]);
    }
    platform.updateTexture(tex, argb.data());
  };
  for (int s = 0; s < kTextureSlots; ++s)
    upload(textures.slot[s], &textures.slots[static_cast<size_t>(s) * kTexels]);
  upload(textures.portal, textures.portalTexels.data());
}

void EditorContext::loadTextures() {
  packError.clear();
  std::string error;
  if (!engineTextures(packPath, textures.slots, error)) {
    packError = error;
    say(error, true);
  }
  textures.portalTexels.assign(portalTexture, portalTexture + kTexels);
  makeSlotTextures();
  link.setTextures(textures.slots);
  ++textures.generation;
}

void EditorContext::openLevel(const std::string& file) {
  LevelData level;
  std::string error;
  if (!readLevel(file, level, error)) {
    say(error, true);  // the level in hand stays as it was
    return;
  }
  doc = Document(std::move(level));
  area.forget();
  path = file;
  selected = {RecordKind::Header, 0};
  selectedText = -1;
  refusals.clear();
  rememberRecent(file);
  std::string pack = options.pack.empty() ? packBeside(file) : options.pack;
  if (pack.empty() && !options.assets.empty()) pack = packBeside(options.assets + "/level");
  if (pack != packPath || textures.slots.empty()) {
    packPath = pack;
    loadTextures();
  }
  tick = 1;
  playing = false;
  say("opened " + file + (packPath.empty() ? "" : " (textures: " + packPath + ")"));
}

void EditorContext::newLevel() {
  doc = Document();
  area.forget();
  path.clear();
  selected = {RecordKind::Header, 0};
  selectedText = -1;
  refusals.clear();
  tick = 1;
  playing = false;
  say("a new level");
}

void EditorContext::save(const std::string& file, bool confirmed) {
  refreshProblems();
  if (!confirmed && firstRejection(problems) != nullptr) {
    saveTarget = file;
    requests.reject = true;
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

void EditorContext::askFile(FileAsk what) {
  std::error_code ec;
  auto folderOf = [&](const std::string& file) {
    if (file.empty()) return std::string();
    return torvaio::fromPath(fs::absolute(torvaio::toPath(file), ec).parent_path());
  };
  // Where a browse starts: beside the file in hand, else beside the last file opened.
  std::string here = folderOf(path);
  if (here.empty() && !recent.empty()) here = folderOf(recent.front());
  const std::string name = path.empty() ? "" : torvaio::fromPath(torvaio::toPath(path).filename());
  fileAsk = what;
  switch (what) {
    case FileAsk::Open: files.open("Open a level", "Open", BrowseKind::Level, BrowsePurpose::Open, here); break;
    case FileAsk::SaveAs:
      files.open("Save the level as", "Save", BrowseKind::Level, BrowsePurpose::Save, here,
                 name.empty() ? "new-level.toml" : name, path.empty() || isLevelSource(path) ? ".toml" : ".dat");
      break;
    case FileAsk::Pack: {
      std::string start = folderOf(packPath);
      if (start.empty() && !here.empty()) start = here + "/textures";
      files.open("Texture pack", "Use", BrowseKind::Pack, BrowsePurpose::Open, start,
                 packPath.empty() ? "" : torvaio::fromPath(torvaio::toPath(packPath).filename()));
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

void EditorContext::fileChosen(const std::string& chosen) {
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
      problemsStale();
      say("Play's assets: " + chosen);
      break;
    case FileAsk::PortalDestination: placePortal(portalCell, chosen); break;
    case FileAsk::None: break;
  }
}

void EditorContext::placePortal(int cell, const std::string& destination) {
  if (cell < 0 || cell >= kGridCells) return;
  const LevelData& l = doc.level();
  Portal p{};
  p.cellX = static_cast<uint8_t>(cell % kGridSize);
  p.cellY = static_cast<uint8_t>(cell / kGridSize);
  // A portal holds a level file's name: a source's is the level file it compiles to.
  std::string name = torvaio::fromPath(torvaio::toPath(destination).filename());
  if (isLevelSource(name)) name = torvaio::fromPath(torvaio::toPath(name).stem()) + ".dat";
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

void EditorContext::copyForRecovery(bool now) {
  if (!recovery) return;
  if (!doc.changed()) {
    if (recovery->hasCopy()) recovery->discard();
    autosave.copied(doc.revision());
    return;
  }
  if (!now && !autosave.due(platform.millis(), doc.revision(), true)) return;
  std::string error;
  if (recovery->write(doc.level(), path, error)) {
    autosave.copied(doc.revision());
  } else if (!now) {
    say("autosave: " + error, true);
    autosave.copied(doc.revision());  // said once; the next change tries again
  }
}

void EditorContext::recover(size_t orphan) {
  if (orphan >= orphans.size()) return;
  const Recovery r = orphans[orphan];
  LevelData level;
  std::string error;
  if (!readLevel(r.copy, level, error)) {
    say("recovery: " + error, true);
    return;
  }
  doc = Document(std::move(level));
  doc.markUnsaved();
  path = r.original;
  selected = {RecordKind::Header, 0};
  selectedText = -1;
  refusals.clear();
  tick = 1;
  playing = false;
  // The copy is this editor's to keep now; the old one goes.
  copyForRecovery(true);
  RecoveryStore::remove(r);
  orphans.erase(orphans.begin() + static_cast<std::ptrdiff_t>(orphan));
  say("recovered " + (r.original.empty() ? std::string("a new level") : r.original) + ": save it to keep it");
}

void EditorContext::attempt(Pending what) {
  pending = what;
  if (doc.changed()) {
    requests.discard = true;
    return;
  }
  runPending();
}

void EditorContext::runPending() {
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

// ---- The verdict, the timeline, the camera -------------------------------------------------------
void EditorContext::refreshProblems() {
  if (checkedRevision_ == doc.revision()) return;
  // Judged where the game would find the level's files: its sounds, sprites and portals'
  // destinations, as torva-level validate and check-portals judge them.
  const std::string folder = checkFolder(path, options.assets);
  problems = checkLevel(doc.level(), CheckPlace{folder, packError.empty() ? packPath : ""});
  if (folder.empty() && !doc.level().portals.empty() && firstRejection(problems) == nullptr) {
    problems.push_back({"portals: their destinations are not checked: no game assets folder is known (save the "
                        "level as a .dat in one, or choose File > Play's assets folder)",
                        RecordRef{RecordKind::Portal, 0}, false});
  }
  checkedRevision_ = doc.revision();
}

void EditorContext::refreshTimeline() {
  if (timelineRevision_ == doc.revision()) return;
  timeline = playScript(doc.level());
  timelineRevision_ = doc.revision();
  if (tick > timeline.ticks.size()) tick = timeline.ticks.empty() ? 1 : timeline.ticks.size();
}

ViewPose EditorContext::currentPose() {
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
        p.x = (hoverCell % kGridSize) * kCellSize + kCellSize / 2;
        p.y = (hoverCell / kGridSize) * kCellSize + kCellSize / 2;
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

// ---- Play -----------------------------------------------------------------------------------------
void EditorContext::reapGames() {
  games_.erase(std::remove_if(games_.begin(), games_.end(), [](auto& g) { return !g->running(); }),
               games_.end());
}

void EditorContext::play(bool fromHere) {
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
  std::string error;
  const std::string name = makeScratchFolder(error);
  if (name.empty()) {
    say("Play: " + error, true);
    return;
  }
  scratchDirs_.push_back(name);
  const fs::path root = torvaio::toPath(name);
  std::error_code ec;
  fs::create_directories(root / "assets", ec);
  // The assets in use: everything beside the level (its sounds and the neighbours its portals
  // name), placed rather than copied where the system allows, and the pack in use in a textures
  // folder of the scratch folder's own. Nothing is ever written or removed through what is
  // placed: it points into the user's folders.
  constexpr const char* kPlayLevel = "edit-play.dat";
  auto lower = [](std::string n) {
    std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    return n;
  };
  // The level in hand is also written under its own level-file name (hub.dat for hub.toml), so
  // that a portal back to it from a neighbour plays the edited level, not the file on disk.
  const std::string ownName = path.empty() ? "" : torvaio::fromPath(torvaio::toPath(path).stem()) + ".dat";
  // Every entry of a folder is placed into the scratch assets, but for the level files written
  // below and a pack given apart. An entry already placed keeps its first place.
  auto placeEntries = [&](const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string n = lower(torvaio::fromPath(entry.path().filename()));
      if (n == kPlayLevel || n == lower(ownName) || (n == "textures" && !packPath.empty())) continue;
      placeEntry(torvaio::fromPath(entry.path()), torvaio::fromPath(root / "assets" / entry.path().filename()));
    }
  };
  if (!path.empty()) placeEntries(fs::absolute(torvaio::toPath(path), ec).parent_path());
  // The game's assets fill in what the level's folder lacks: a source folder holds neither the
  // neighbours' level files nor the sounds.
  if (!options.assets.empty()) placeEntries(fs::absolute(torvaio::toPath(options.assets), ec));
  if (!packPath.empty()) {
    fs::create_directory(root / "assets" / "textures", ec);
    placeEntry(torvaio::fromPath(fs::absolute(torvaio::toPath(packPath), ec)),
               torvaio::fromPath(root / "assets" / "textures" / "texturepack.bin"));
  }
  const std::string levelFile = torvaio::fromPath(root / "assets" / kPlayLevel);
  if (!writeLevel(levelFile, level, error) ||
      (!ownName.empty() && lower(ownName) != kPlayLevel &&
       !writeLevel(torvaio::fromPath(root / "assets" / torvaio::toPath(ownName)), doc.level(), error))) {
    say("Play: " + error, true);
    return;
  }
  // The game runs in the scratch folder, so its assets\ are the scratch ones.
  auto game = std::make_unique<torvapreview::ChildProcess>();
  if (!game->start(options.engine, std::string("assets/") + kPlayLevel, error, name)) {
    say("Play: cannot start " + options.engine, true);
    return;
  }
  games_.push_back(std::move(game));
  say("Play: started " + options.engine + " in " + name);
}

}  // namespace torvaedit
