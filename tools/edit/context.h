// What torva-edit's panels share: the document and its file, the selection, the tools in hand,
// the textures, the engine link, the camera and the cutscene's position, the loader's verdict,
// and the commands that change them (open, save, Play, edits with their refusals). Each panel
// keeps its own state and draws on this context; what two panels both read lives here.
//
// Lifetimes: one EditorContext lives for the whole run of torva-edit, beside the Platform it
// draws with. Open and New replace the document inside it; the link, the textures and the
// recent-file list outlive documents. Scratch folders made by Play go when the context ends,
// unless a game started from one still runs.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "area_tools.h"
#include "cutscene_preview.h"
#include "engine.h"
#include "file_dialog.h"
#include "level_files.h"
#include "model.h"
#include "platform.h"
#include "preview_client.h"
#include "preview_link.h"
#include "recovery.h"

namespace torvaedit {

struct EditorOptions {
  std::string file;          // level to open ("" = a new level)
  std::string pack;          // texture pack ("" = textures/texturepack.bin beside the level, else the assets')
  std::string assets;        // a game's assets folder Play also plays with (sounds, pack, levels; "" = none)
  std::string engine;        // the engine for the 3D view and Play ("" = none)
  std::string engineTried;   // with no engine: the path looked at, and why it is not one
  std::string geometryFile;  // where to write the views' screen rectangles ("" = nowhere)
  std::string configDir;     // the recent-file list's folder
  std::string stateDir;      // the recovery copies' folder ("" = none kept)
};

enum class Tool { Select, Brush, Rect, Room, Line, Fill, Pick, Entity, Portal, Start };
// The tools that paint the cell value in hand (picking a value keeps them; others give way to
// the brush).
inline bool paintsCells(Tool t) {
  return t == Tool::Brush || t == Tool::Rect || t == Tool::Room || t == Tool::Line || t == Tool::Fill;
}
enum class CameraMode { Start, Entity, Mouse, Free, Cutscene };
enum class Pending { None, New, Open, OpenFile, Quit };  // what waits for "discard the changes?"
// What the file browser is asked for.
enum class FileAsk { None, Open, SaveAs, Pack, Assets, PortalDestination };

// The names the panels show for cell values and entity kinds.
extern const char* const kCellNames[16];
extern const char* const kKindNames[5];
// Windows-1251 bytes (up to n, or to the first 0) as UTF-8 for the panels.
std::string utf8Of(const char* bytes, size_t n);

// Where the views are on the screen and which dialog is open (for scripts that drive the
// editor, through --geometry-file).
struct Geometry {
  float mapX = 0, mapY = 0;  // screen position of the grid's top-left corner
  float cellPixels = 0;
  float viewX = 0, viewY = 0;  // screen position of the 3D view's top-left pixel
  int viewZoom = 0;
  std::string popup;  // the open modal dialog's title ("" = none)
  float historyX = 0, historyY = 0, historyLine = 0;  // the History list's first line, its line height
  bool operator==(const Geometry&) const = default;
};

// The textures of the level's walls and sprites: the texels (for the engine link) and the
// handles the panels draw.
struct Textures {
  std::vector<uint32_t> slots;  // 16 x 128 x 128
  std::vector<uint32_t> portalTexels;
  TextureHandle slot[16] = {};
  TextureHandle portal = nullptr;
  uint64_t generation = 1;  // grows with each load: the 3D view then asks for a new frame
  // The texture a cell value shows on the map; null for the floor (empty, open door).
  TextureHandle cell(uint8_t v) const;
};

// What the file commands ask of the dialogs; the dialogs panel opens them on its next frame.
struct DialogRequests {
  bool discard = false;                // "Unsaved changes"
  bool reject = false;                 // "Save a level the game rejects?"
  bool recover = false;                // "Recover unsaved work"
};

// The id field's text while it is edited (one field at a time: a text's or a portal's).
struct IdEdit {
  char text[kMaxIdLength + 1] = {};
  RecordRef record;
  uint64_t revision = UINT64_MAX;
};

struct EditorContext {
  EditorContext(Platform& platform, const EditorOptions& options);
  ~EditorContext();
  EditorContext(const EditorContext&) = delete;
  EditorContext& operator=(const EditorContext&) = delete;

  Platform& platform;
  EditorOptions options;
  // The engine in this process, for the free camera's steps (its tables); the level checks,
  // timelines and textures each run on a session of their own.
  torvaengine::EngineSession engine;

  // the document and its file
  Document doc;
  std::string path;      // the file the document was read from or saved to ("" = new)
  std::string packPath;  // the pack in use ("" = the generated textures)
  std::string packError;
  std::vector<std::string> recent;
  std::string message;  // the last thing said to the user
  bool messageIsError = false;
  std::map<std::string, std::string> refusals;  // field label -> why its last value was refused

  // the selection and the tools in hand
  RecordRef selected{RecordKind::Header, 0};
  int selectedText = -1;
  Tool tool = Tool::Brush;
  uint8_t paint = 1;
  uint32_t entitySprite = 13;
  int hoverCell = -1;  // the map cell under the pointer (-1 = none)
  AreaTools area;      // the cell selection, the clipboard and a paste in hand

  Textures textures;
  PreviewLink link;
  CameraMode camera = CameraMode::Start;
  ViewPose freePose;

  // the loader's verdict and the cutscene
  std::vector<Problem> problems;
  Timeline timeline;
  size_t tick = 1;  // the cutscene's position, 1..
  bool playing = false;

  IdEdit idEdit;
  DialogRequests requests;
  FileDialog files;               // the file browser, for what fileAsk says
  FileAsk fileAsk = FileAsk::None;
  int portalCell = -1;            // the cell a new portal goes on once its destination is chosen
  // never losing work
  std::unique_ptr<RecoveryStore> recovery;
  AutosaveTimer autosave;
  std::vector<Recovery> orphans;  // copies of editors that are gone, offered at start
  // the number field being typed in keeps its text until it is committed
  std::string editingField;       // its label key ("" = none)
  std::string editingText;
  Field editingWhich = Field::Version;
  int editingIndex = 0;
  Pending pending = Pending::None;
  std::string pendingFile;  // the recent file Pending::OpenFile opens
  std::string saveTarget;   // the save waiting for "save a rejected level?"
  bool quit = false;
  Geometry geometry;

  // ---- commands
  void say(const std::string& m, bool error = false) {
    message = m;
    messageIsError = error;
  }
  // The outcome of an edit: "" = done (the label's refusal is cleared); else said, and kept
  // beside the field of that label.
  void applyEdit(const std::string& why, const std::string& label = "");
  void selectRecord(const RecordRef& r);
  void deleteSelection();
  // The selected cells: copied, cut; the clipboard taken in hand to paste (each says what it did).
  void copyCells();
  void cutCells();
  void startPaste();

  void openLevel(const std::string& file);
  void newLevel();
  // Writes the document to file; a level the loader rejects asks first unless confirmed.
  void save(const std::string& file, bool confirmed);
  // Opens the file browser for `what`, in the folder that fits it.
  void askFile(FileAsk what);
  // The browser's answer for what it was asked.
  void fileChosen(const std::string& chosen);
  // A portal on the cell (x + y * 32) leading to `destination`'s level file, at its start when
  // that level can be read.
  void placePortal(int cell, const std::string& destination);
  // The recovery copy: written when the autosave is due (at once with `now`), removed once
  // nothing is left unsaved.
  void copyForRecovery(bool now);
  // Opens a recovery copy as the document, its changes unsaved; the copy becomes this editor's.
  void recover(size_t orphan);
  // New, Open, a recent file or Quit: asks first when there are unsaved changes.
  void attempt(Pending what);
  void runPending();
  void loadTextures();
  void play(bool fromHere);  // Play (F5) and Play from here (F6): the real game on the level in hand
  void reapGames();          // forgets games that have ended

  void refreshProblems();
  void problemsStale() { checkedRevision_ = UINT64_MAX; }
  void refreshTimeline();
  ViewPose currentPose();

 private:
  std::string recentFile() const;
  void loadRecent();
  void rememberRecent(const std::string& file);
  void makeSlotTextures();

  uint64_t checkedRevision_ = UINT64_MAX;
  uint64_t timelineRevision_ = UINT64_MAX;
  std::vector<std::string> scratchDirs_;
  std::vector<std::unique_ptr<torvapreview::ChildProcess>> games_;
};

}  // namespace torvaedit
