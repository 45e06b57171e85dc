// Level warnings: the rule table and the checks behind it, each looking at a level the way the
// game will show it (the engine's own caption breaking, loader, texture bank and script player).
#include "warnings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cutscene/cutscene.h"
#include "engine.h"
#include "files.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/sdl/wav_header.h"
#ifndef _WIN32
#include "platform/posix/files.h"
#endif
#include "render/render.h"
#include "text.h"
#include "world/world.h"

namespace torvalevel {

namespace fs = std::filesystem;
using torvaio::InputError;

// Finds things in a level that the game accepts but shows or plays badly, and returns them as
// warnings. levelWarnings settles which textures are in use, loads the level into an engine
// session and runs the Checker's methods, which append to one shared list through warn. Some
// checks read the LevelData, others the live engine state, so the level has to be loaded first and
// the order of the checks matters. Asset paths pass through resolveAssetPath, so that on Linux
// names match without regard to case, as on Windows.
std::string resolveAssetPath(const std::string& path) {
#ifdef _WIN32
  return path;  // the system itself matches names in any case
#else
  return posixResolvePath(path.c_str());
#endif
}

// The first string of each rule is the id that the checks pass to warn and that formatWarning
// prints in brackets. The two are tied only by spelling, so rename them together. The limits in
// the descriptions (38, 3, 17, 64) are plain text and do not follow the constants.
const WarningRule kWarningRules[] = {
    {"caption-line", "a caption line longer than 38 characters (the game breaks it there, mid-word), or a line "
                     "of exactly 38 followed by a line break (the game shows an empty line after it)"},
    {"caption-lines", "a caption of more than 3 lines (the game drops the rest)"},
    {"caption-pace", "a caption on screen for less than 1 s, or for less time than its characters take to read "
                     "at 17 a second (judged by playing the script: a caption for 0 ticks lasts until the next "
                     "caption event or the script's end)"},
    {"sound-missing", "a PlaySound whose file is not in the assets folder's sounds/ (the game plays nothing)"},
    {"sound-unplayable", "a PlaySound whose file is not a WAV the game's sound player plays"},
    {"colour-top-byte", "a ceiling or floor colour with a non-zero top byte (the game masks it off)"},
    {"sprite-slot-cell", "grid cells 11..15, drawn with the texture slots that also hold the sprites"},
    {"texture-pack", "a texture pack in the assets folder that the engine refuses (the game uses the generated textures)"},
    {"invisible-entity", "an entity whose sprite slot is fully transparent in the textures in use"},
    {"entity-in-solid", "an entity inside a wall, a door or glass"},
    {"enemy-speed", "an enemy faster than 64 units a tick (it steps over one-cell walls: only the cell it "
                    "lands in is tested)"},
    {"camera-in-solid", "a MoveCamera that carries the camera through a cell the player cannot stand in"},
    {"portal-destination", "a portal whose destination level is missing or does not load at its destination "
                           "cell (the game shows \"Cannot load destination level\")"},
};
const size_t kWarningRuleCount = sizeof kWarningRules / sizeof kWarningRules[0];

namespace {

// The message for dropped lines writes this 3 out as text, so it has to be changed there as well.
constexpr uint32_t kCaptionLines = 3;        // lines the cutscene overlay draws
constexpr uint32_t kNoSound = 0xFFFFFFFFu;   // PlaySound's "stop"
// A script plays at most this many ticks (every event's tick plus duration is at most 0xFFFF).
constexpr uint32_t kMaxScriptTicks = 0x10000;
// Reading pace: a caption stays at least 1000 ms and 1000 / 17 ms for each character.
constexpr uint32_t kTickMs = 16;
// This floor decides up to 17 characters (17 * 1000 / 17 = 1000 ms); from 18 on, at 1059 ms, the
// reading pace does.
constexpr uint32_t kMinCaptionMs = 1000;
constexpr uint32_t kReadCharsPerSecond = 17;

// Windows-1251 bytes as UTF-8, for messages.
std::string utf8(const char* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(p[i]);
    const int32_t u = torvaio::cp1251ToUnicode(b);
    // Tested before the control characters, since '\n' is itself below 0x20; it is spelled out so
    // that a message stays on one line.
    if (b == '\n') out += "\\n";
    else if (u < 0x20) out += '?';
    else torvaio::appendUtf8(out, static_cast<uint32_t>(u));
  }
  return out;
}

// Worded to finish a sentence such as "stands in cell (2, 2), glass"; each value without a case of
// its own is called a wall, with its number.
std::string cellName(int32_t v) {
  switch (v) {
    case Empty: return "empty";
    case DoorClosed: return "a closed door";
    case DoorOpen: return "an open door";
    case Glass: return "glass";
    case PortalCell: return "a portal cell";
    default: return "a wall (" + std::to_string(v) + ")";
  }
}

// The cells the camera may pass through. entitiesCheck has its own, stricter test, which does not
// accept an open door.
bool standable(int32_t v) { return v == Empty || v == DoorOpen || v == PortalCell; }

// The record a warning is about, as data and in the words that open its line.
struct WarnAt {
  LevelPart part;
  // Stays -1 for the header and the grid, which have no record number.
  int index = -1;
  std::string words() const {
    switch (part) {
      case LevelPart::Text: return "text " + std::to_string(index);
      case LevelPart::Event: return "event " + std::to_string(index);
      case LevelPart::Entity: return "entity " + std::to_string(index);
      case LevelPart::Portal: return "portal " + std::to_string(index);
      case LevelPart::Grid: return "grid";
      default: return "header";
    }
  }
};

// Built in levelWarnings by listing the members in order, so a new or moved field must be matched
// there. The references mean that the session, level, context and output list must outlive the
// checker.
struct Checker {
  torvaengine::EngineSession& engine;
  const LevelData& level;
  const WarningContext& ctx;
  std::vector<LevelWarning>& out;
  // False when there is neither an assets folder nor a pack; the invisible-entity check then stays
  // silent, because the textures the game will use are unknown.
  bool texturesKnown;

  // rule must be an id from kWarningRules. A line of 0 means the place in the source is not known.
  void warn(const char* rule, const WarnAt& at, int line, std::string message) {
    out.push_back({ctx.file, line, at.words(), rule, std::move(message), at.part, at.index});
  }
  // Line lists may be shorter than the records or empty; 0 then stands for "no line", and
  // formatWarning leaves it out.
  static int lineOf(const std::vector<int>& lines, size_t i) { return i < lines.size() ? lines[i] : 0; }
  int eventLine(size_t i) const { return lineOf(level.eventLines, i); }
  int textLine(size_t i) const { return lineOf(level.textLines, i); }

  // Each text a ShowCaption shows, broken into lines by the overlay's own step.
  void captions() {
    // One flag for each text, so a text shown by several events is judged once and a text that no
    // ShowCaption uses is not judged.
    std::vector<bool> shown(level.texts.size());
    for (const ScriptEvent& e : level.events) {
      if (e.opcode == ShowCaption && e.param0 < shown.size()) shown[e.param0] = true;
    }
    for (size_t t = 0; t < shown.size(); ++t) {
      if (!shown[t]) continue;
      const char* text = level.texts[t].text;
      // strnlen, because a text may fill its whole array without a terminator.
      const char* end = text + strnlen(text, sizeof level.texts[t].text);
      const WarnAt record{LevelPart::Text, static_cast<int>(t)};
      const char* p = text;
      for (uint32_t k = 0; k < kCaptionLines; ++k) {
        const char* start = p;
        // Moves p past the characters it took, so each round starts where the one before stopped.
        const uint32_t n = takeCaptionLine(p, end);
        // A full line with more text directly behind it was broken by the game, not by the writer.
        // With 40 characters before the line break, the first step takes 38, two remain up to
        // rest, and the message says 40.
        if (n == kCaptionLineChars && p != end && *p != '\n') {
          // Where the written line goes on, as far as the next line break.
          const char* rest = std::find(p, end, '\n');
          warn("caption-line", record, textLine(t),
               "caption line " + std::to_string(k + 1) + " has " + std::to_string(38 + (rest - p)) +
                   " characters; the game shows 38 a line and breaks it after \"" + utf8(start, n) +
                   "\", before \"" + utf8(p, rest - p) + "\"");
        } else if (n == kCaptionLineChars && p != end && *p == '\n' && p + 1 != end && k + 1 < kCaptionLines) {
          // After 38 characters the step stops in front of the line break, so the next step begins
          // on it and yields an empty line. A line break that ends the text, or one after the
          // third line, adds no such line on screen and is left out.
          warn("caption-line", record, textLine(t),
               "caption line " + std::to_string(k + 1) + " has exactly 38 characters before its line break; "
               "the game breaks after the 38th and shows the line break as an empty line " + std::to_string(k + 2));
        }
        if (p == end) break;
      }
      // Whatever three steps did not consume is never drawn.
      if (p != end) {
        warn("caption-lines", record, textLine(t),
             "the caption takes more than 3 lines; the game shows the first 3 and drops \"" +
                 utf8(p, end - p) + "\"");
      }
    }
  }

  // Plays the script as the game does and counts the frames that show each ShowCaption's text,
  // from the call that shows it until it expires, is hidden or replaced, or the script ends.
  void captionPace() {
    // Works on the engine's global script (eventCount, scriptEvents, cutscene), not on LevelData,
    // so the level has to be the one loaded last.
    if (eventCount == 0) return;
    startCutscene();
    int32_t shownBy = -1;    // the ShowCaption event whose text is on screen
    uint32_t frames = 0;
    // Called whenever a caption leaves the screen, with shownBy and frames still describing it;
    // callers reset both afterwards.
    const auto judge = [&] {
      if (shownBy < 0) return;
      const ScriptEvent& e = scriptEvents[shownBy];
      if (e.param0 >= level.texts.size()) return;
      const char* text = level.texts[e.param0].text;
      const size_t bytes = strnlen(text, sizeof level.texts[e.param0].text);
      // Line breaks take no time to read, so they are not counted.
      const uint32_t chars = static_cast<uint32_t>(bytes - std::count(text, text + bytes, '\n'));
      const uint32_t ms = frames * kTickMs;
      // Rounded up: 40 characters need (40000 + 16) / 17 = 2353 ms.
      const uint32_t needMs = std::max(kMinCaptionMs, (chars * 1000 + kReadCharsPerSecond - 1) / kReadCharsPerSecond);
      if (ms >= needMs) return;
      // Rounded up to whole ticks: 2353 ms gives 148, and the 1000 ms floor gives 63, since 62
      // ticks are only 992 ms.
      const uint32_t needFrames = (needMs + kTickMs - 1) / kTickMs;
      char pace[32];
      // A caption that was never drawn has ms 0, so the division is avoided; the message then
      // leaves the pace out.
      std::snprintf(pace, sizeof pace, "%.1f", ms ? chars * 1000.0 / ms : 0.0);
      warn("caption-pace", WarnAt{LevelPart::Event, shownBy}, eventLine(static_cast<size_t>(shownBy)),
           "text " + std::to_string(e.param0) + " (" + std::to_string(chars) + " characters) is on screen for " +
               std::to_string(frames) + " ticks (" + std::to_string(ms) + " ms" +
               (ms ? ", " + std::string(pace) + " characters a second" : std::string()) +
               "); reading it takes at least " + std::to_string(needFrames) + " ticks (1 s, and 17 characters a second)");
    };
    for (uint32_t tick = 0; tick < kMaxScriptTicks && cutscene.active; ++tick) {
      // The events between this value and nextEvent after the update are the ones this call
      // started.
      const uint32_t before = cutscene.nextEvent;
      updateCutscene();
      std::vector<int32_t> events;   // the caption events of this call, in order
      for (uint32_t i = before; i < cutscene.nextEvent && i < static_cast<uint32_t>(eventCount); ++i) {
        if (scriptEvents[i].opcode == ShowCaption || scriptEvents[i].opcode == HideCaption) {
          events.push_back(static_cast<int32_t>(i));
        }
      }
      if (!events.empty()) {
        // The first caption event of the call ends the caption that was on screen before it, so
        // that one is judged before shownBy moves on.
        judge();
        // A caption replaced or hidden within the call that shows it is never drawn.
        for (size_t k = 0; k + 1 < events.size(); ++k) {
          if (scriptEvents[events[k]].opcode != ShowCaption) continue;
          shownBy = events[k];
          frames = 0;
          judge();
        }
        // Only the last event of the call decides what is on screen now; after a HideCaption that
        // is nothing.
        shownBy = scriptEvents[events.back()].opcode == ShowCaption ? events.back() : -1;
        frames = 0;
      } else if (shownBy >= 0 && cutscene.captionIndex < 0) {
        judge();   // expired at the start of this call
        shownBy = -1;
      }
      // Counted after the update, so the tick that shows a caption is its first frame, while a
      // tick that ends the script adds none.
      if (cutscene.active && shownBy >= 0 && cutscene.captionIndex >= 0) ++frames;
    }
    // Covers a caption that was still on screen when the script ended.
    judge();
    shownBy = -1;
    stopCutscene();
  }

  void sounds() {
    if (ctx.assetsDir.empty()) return;
    const std::string folder = torvaio::joinPath(ctx.assetsDir, "sounds");
    for (size_t i = 0; i < level.events.size(); ++i) {
      const ScriptEvent& e = level.events[i];
      // Skips the stop request and indexes that point at no text, so the lookups below stay within
      // texts.
      if (e.opcode != PlaySound || e.param0 == kNoSound || e.param0 >= level.texts.size()) continue;
      const std::string name(level.texts[e.param0].text, strnlen(level.texts[e.param0].text, 96));
      // The game asks for assets\sounds\NAME; on Linux each part matches without regard to case.
      const std::string path = resolveAssetPath(folder + "/" + name);
      const WarnAt record{LevelPart::Event, static_cast<int>(i)};
      std::error_code ec;
      if (!fs::is_regular_file(torvaio::toPath(path), ec)) {
        warn("sound-missing", record, eventLine(i),
             "PlaySound \"" + utf8(name.data(), name.size()) + "\": no such file in " + folder +
                 "; the game plays nothing");
        // A missing file gets this one warning; wavProblem would only report it a second time.
        continue;
      }
      const std::string why = wavProblem(path);
      if (!why.empty()) {
        warn("sound-unplayable", record, eventLine(i),
             "PlaySound \"" + utf8(name.data(), name.size()) + "\": " + why + "; the game plays nothing");
      }
    }
  }

  void colours() {
    struct Named { const char* name; uint32_t colour; int line; };
    const Named colours[] = {{"ceiling", level.header.ceilingColor, level.ceilingLine},
                             {"floor", level.header.floorColor, level.floorLine}};
    for (const auto& [name, c, line] : colours) {
      // Colours are 0x00RRGGBB: 0xFF383838 is reported and shown as 0x383838.
      if ((c >> 24) == 0) continue;
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s 0x%08X has a non-zero top byte; the game uses 0x%06X", name, c,
                    c & 0xFFFFFFu);
      warn("colour-top-byte", WarnAt{LevelPart::Header}, line, buf);
    }
  }

  void spriteSlotCells() {
    for (int v = 11; v <= 15; ++v) {
      int count = 0, firstX = 0, firstY = 0;
      for (int i = 0; i < kGridCells; ++i) {
        if (level.grid[i] != v) continue;
        // Cells are scanned row by row, so the first hit is the topmost one, and the leftmost in
        // its row; its row also picks the source line of the warning.
        if (count++ == 0) firstX = i % kGridSize, firstY = i / kGridSize;
      }
      if (count == 0) continue;
      // One warning for each cell value with a count, so a level with many such walls does not
      // flood the list.
      warn("sprite-slot-cell", WarnAt{LevelPart::Grid}, level.gridLines[firstY],
           std::to_string(count) + (count == 1 ? " cell holds " : " cells hold ") + std::to_string(v) + " ('" +
               kCellChars[v] + "'), the first at (" + std::to_string(firstX) + ", " + std::to_string(firstY) +
               "); the game draws these walls with texture slot " + std::to_string(v) +
               ", which also holds sprite images (their transparent parts show as magenta)");
    }
  }

  // The entities as the loader left them (world units, in the live records).
  void entitiesCheck() {
    // Taken from the session after loading, so positions are in world units; the index i still has
    // to match the level's entity records for the line numbers.
    const std::vector<Entity> entities = engine.entities();
    const std::vector<uint32_t> slots = engine.textureSlots();
    for (size_t i = 0; i < entities.size(); ++i) {
      const Entity& e = entities[i];
      if (e.sprite == 0) continue;   // inactive
      const WarnAt record{LevelPart::Entity, static_cast<int>(i)};
      const int line = lineOf(level.entityLines, static_cast<size_t>(i));
      // Without an assets folder or a pack the textures the game will use are not known.
      bool clear = !texturesKnown;
      const size_t first = size_t{e.sprite} * kTexels;
      // Here clear means that there is nothing to warn about: one texel that differs from
      // transparentColor is enough, and unknown textures set it from the start.
      for (size_t k = first; k < first + kTexels && k < slots.size(); ++k) clear = clear || slots[k] != transparentColor;
      if (!clear) {
        warn("invisible-entity", record, line,
             "sprite slot " + std::to_string(e.sprite) + " is fully transparent in the textures in use (" +
                 (ctx.pack.empty() ? std::string("the generated ones") : ctx.pack) + "); the game draws nothing");
      }
      // Only the cell a step lands in is tested, so a step longer than a cell can clear a wall.
      const EntityBehavior behavior = decodeBehavior(static_cast<uint32_t>(e.behavior), static_cast<uint32_t>(e.sprite));
      // A step of exactly one cell passes; from 65 units on, a one-cell wall can be skipped.
      if (behavior.kind == Enemy && behavior.speed > kCellSize) {
        warn("enemy-speed", record, line,
             "this enemy steps " + std::to_string(behavior.speed) + " units a tick on each axis, more than a cell (" +
                 std::to_string(kCellSize) + "); it steps over one-cell walls, since only the cell it lands in is tested");
      }
      // Cells are 64 units wide, so a shift by 6 gives the cell: x = 160 lies in cell 2, at its
      // centre.
      const int32_t cx = e.x >> 6, cy = e.y >> 6, v = engine.cell(cx, cy);
      // An open door counts as solid here, unlike in standable, which serves the camera check.
      if (v != Empty && v != PortalCell) {
        warn("entity-in-solid", record, line,
             "at (" + std::to_string(e.x) + ", " + std::to_string(e.y) + ") it stands in cell (" + std::to_string(cx) +
                 ", " + std::to_string(cy) + "), " + cellName(v) +
                 "; the game draws it there and the player cannot reach it");
      }
    }
  }

  // Plays the script from the start pose, tick by tick, as the game does.
  void camera() {
    if (level.events.empty()) return;
    const torvaengine::EngineSession::CutsceneRun run = engine.playCutscene(kMaxScriptTicks);
    // moveEvent is the latest MoveCamera that has started, reported the last one warned about;
    // comparing them gives one warning a move, however many ticks it spends in walls.
    int32_t moveEvent = -1, reported = -1;
    uint32_t before = 0;
    for (const torvaengine::EngineSession::CutsceneTick& t : run.ticks) {
      // Walks over the events started since the last recorded tick; if several are moves, the last
      // one counts.
      for (uint32_t i = before; i < t.nextEvent && i < level.events.size(); ++i) {
        if (level.events[i].opcode == MoveCamera) moveEvent = static_cast<int32_t>(i);
      }
      before = t.nextEvent;
      // Before the first MoveCamera the view is at the start pose, which is not this rule's
      // concern.
      if (!t.active || moveEvent < 0 || moveEvent == reported) continue;
      const int32_t cx = t.posX >> 6, cy = t.posY >> 6, v = engine.cell(cx, cy);
      if (standable(v)) continue;
      reported = moveEvent;
      const ScriptEvent& e = level.events[static_cast<size_t>(moveEvent)];
      // The start point comes from the recorded tick, because the event itself holds only the
      // target in param0 and param1.
      warn("camera-in-solid", WarnAt{LevelPart::Event, moveEvent}, eventLine(static_cast<size_t>(moveEvent)),
           "MoveCamera from (" + std::to_string(t.moveStartX) + ", " + std::to_string(t.moveStartY) +
               ") to (" + std::to_string(e.param0) + ", " + std::to_string(e.param1) + ") passes through cell (" +
               std::to_string(cx) + ", " + std::to_string(cy) + "), " + cellName(v) +
               "; the game shows the view from inside it");
    }
  }

  void portalsCheck() {
    // The caller can switch this check off through ctx.portals; without an assets folder there is
    // nowhere to look for the destination.
    if (!ctx.portals || ctx.assetsDir.empty()) return;
    for (size_t i = 0; i < level.portals.size(); ++i) {
      const Portal& p = level.portals[i];
      const std::string target(p.levelName, strnlen(p.levelName, sizeof p.levelName));
      const std::string where = "(cell " + std::to_string(p.cellX) + ", " + std::to_string(p.cellY) + ") -> \"" +
                                target + "\" cell (" + std::to_string(p.destX) + ", " + std::to_string(p.destY) + ")";
      // The game opens assets\NAME; on Linux each component matches without regard to case.
      const std::string dest = resolveAssetPath(torvaio::joinPath(ctx.assetsDir, target));
      const WarnAt record{LevelPart::Portal, static_cast<int>(i)};
      const int line = lineOf(level.portalLines, i);
      std::error_code ec;
      if (!fs::is_regular_file(torvaio::toPath(dest), ec)) {
        warn("portal-destination", record, line, where + ": no such level file in " + ctx.assetsDir);
        continue;
      }
      torvaengine::EngineSession engine;
      // Loads the destination with the portal's own arrival cell and heading, so a level that
      // loads at its own start can still fail here. An empty message means it loaded.
      const std::string why = engine.loadLevelFile(dest, p.destX, p.destY, p.destAngle).message;
      if (!why.empty()) warn("portal-destination", record, line, where + ": the destination does not load there: " + why);
    }
  }
};

}  // namespace

// Returns an empty string for a playable file, otherwise a phrase that the caller sets into its
// own sentence.
std::string wavProblem(const std::string& path) {
  // The first bytes decide, as they do for the game's sound player: the same reader and limits.
  std::ifstream in(torvaio::toPath(path), std::ios::binary);
  std::vector<uint8_t> head(kWavHeadBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer gives fewer bytes, and only these are judged.
  const uint32_t got = static_cast<uint32_t>(in.gcount());
  std::error_code ec;
  // The full size is needed besides the head, because the sample data may reach far beyond the
  // bytes read. Failing here also covers a file that does not exist.
  const uintmax_t size = fs::file_size(torvaio::toPath(path), ec);
  if (ec) return "it cannot be read";
  WavHeader h;
  const auto n = [](uint64_t v) { return std::to_string(v); };
  // Fills h along with the verdict; the messages on encoding, channels, rate and byte count quote
  // its values.
  switch (judgeWavHeader(head.data(), got, size, &h)) {
    case WavVerdict::Playable: return "";
    // "RIFF", a four-byte size and "WAVE" make 12 bytes, so a shorter file cannot even show what
    // it is.
    case WavVerdict::NotRiff: return got < 12 ? "shorter than a WAV header" : "not a RIFF WAVE file";
    case WavVerdict::FormatCut: return "its format chunk is short or does not end within the first " + n(kWavHeadBytes) + " bytes";
    case WavVerdict::TwoFormats: return "it has two format chunks (the player would decode the first)";
    case WavVerdict::DataBeforeFormat: return "its data comes before its format chunk";
    case WavVerdict::DataPastEnd: return "its data chunk starts past the end of the file";
    case WavVerdict::NoFormat: return "it has no format chunk within the first " + n(kWavHeadBytes) + " bytes";
    case WavVerdict::NoData: return "it has no data chunk within the first " + n(kWavHeadBytes) + " bytes";
    case WavVerdict::NoSamples: return "it holds no samples";
    case WavVerdict::Encoding:
      return "its samples are format " + n(h.format) + " with " + n(h.bits) +
             " bits, not 8/16/24/32-bit PCM, 32-bit float, 8-bit A-law or mu-law, or 4-bit MS or IMA ADPCM";
    case WavVerdict::Channels: return n(h.channels) + " channels is not 1.." + n(kMaxWavChannels);
    case WavVerdict::Rate: return "its rate " + n(h.rate) + " Hz is not " + n(kMinWavRate) + ".." + n(kMaxWavRate) + " Hz";
    case WavVerdict::TooManyBytes: return "its " + n(h.dataBytes) + " sample bytes are more than the " + n(kMaxWavDataBytes) + " the game loads";
    case WavVerdict::TooLong: return "it lasts more than the " + n(kMaxPlaySeconds) + " s the game plays";
  }
  // Reached only for a verdict without a case above, so a newly added one still counts as
  // unplayable.
  return "not a WAV the game plays";
}

// Throws InputError for a pack named by the caller that the engine rejects. A level the engine
// does not accept gives an empty list, so an empty result does not show that the level loads.
std::vector<LevelWarning> levelWarnings(const LevelData& level, const WarningContext& ctx) {
  std::vector<LevelWarning> out;
  torvaengine::EngineSession engine;
  engine.generatedTextures();
  std::string pack = ctx.pack;
  // A pack named by the caller wins; the one in the assets folder is looked for only when none was
  // named.
  if (pack.empty() && !ctx.assetsDir.empty()) {
    const std::string beside = resolveAssetPath(torvaio::joinPath(torvaio::joinPath(ctx.assetsDir, "textures"), "texturepack.bin"));
    std::error_code ec;
    if (fs::is_regular_file(torvaio::toPath(beside), ec)) pack = beside;
  }
  // A pack given by the caller must load; one found in the assets folder is what the game
  // would try, and the game goes on with the generated textures when it refuses it.
  bool packRefused = false;
  if (!pack.empty() && !engine.loadPackFile(pack)) {
    if (!ctx.pack.empty()) throw InputError(pack + ": the engine rejects this texture pack (see torva-pack info)");
    packRefused = true;
    // Puts the generated textures back, so that invisible-entity judges the ones the game falls
    // back to.
    engine.generatedTextures();
  }
  // The checks get a copy of the context with the pack really in use; an empty name makes the
  // messages say "the generated ones".
  WarningContext used = ctx;
  used.pack = packRefused ? "" : pack;
  // The checks below rely on the engine's live copy of the level, so they cannot run without an
  // accepted load.
  if (!engine.loadLevel(encodeLevel(level)).accepted()) return out;
  if (packRefused) {
    out.push_back({ctx.file, 0, "textures", "texture-pack",
                   pack + " is refused by the engine (see torva-pack info); the game uses the generated textures",
                   LevelPart::None, -1});
  }
  // A refused pack still leaves the textures known, as it came from an assets folder and the
  // generated ones replace it.
  Checker c{engine, level, used, out, !ctx.assetsDir.empty() || !pack.empty()};
  c.captions();
  c.sounds();
  c.colours();
  c.spriteSlotCells();
  // Comes before the two checks that play the script, so it reads the entities as loading left
  // them.
  c.entitiesCheck();
  c.camera();
  c.captionPace();
  c.portalsCheck();   // last: it loads other levels into the engine
  return out;
}

std::string formatWarning(const LevelWarning& w) {
  return w.file + (w.line > 0 ? ":" + std::to_string(w.line) : "") + ": warning: " + w.record + ": " + w.message +
         " [" + w.rule + "]";
}

}  // namespace torvalevel
