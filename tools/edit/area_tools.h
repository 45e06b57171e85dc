// The map's area tools between frames, without a window: the cell selection and its rectangle
// drags, moving the selection by dragging it, the clipboard and the paste that follows the
// pointer (turned and mirrored before it is placed), and the brush's stroke from one pointer
// sample to the next. The map panel turns pointer input into these calls and draws what they
// hold.
//
// Lifetimes: one AreaTools lives for the whole run of the editor. The clipboard outlives the
// documents (copy in one level, paste in the next one opened); the selection, a drag and a paste
// under way end when the document is replaced (forget()).
#pragma once
#include <string>

#include "area.h"

namespace torvaedit {

class AreaTools {
 public:
  // ---- the selection
  const CellSet& selection() const { return selection_; }
  void selectAll() { selection_ = CellSet::all(); }
  void selectNone() { selection_.clear(); }
  // A press of the Select tool on `cell`: inside the selection without a modifier it starts a
  // move of the selected cells, else a rectangle that replaces, adds to or takes from it.
  void press(int cell, SelectMode mode);
  void drag(int cell);                  // the pointer's cell while the button is held
  std::string release(Document& doc);   // ends the rectangle, or moves the cells (one step)
  bool dragging() const { return anchor_ >= 0; }
  bool movingCells() const { return moving_; }
  CellRect dragRect() const;            // the rectangle under way (empty when none)
  int moveX() const { return moveX_; }  // the move under way, in cells
  int moveY() const { return moveY_; }

  // ---- the clipboard: "" when done, else why not (and then nothing changed)
  std::string copy(const Document& doc);
  std::string cut(Document& doc);
  std::string erase(Document& doc);  // Delete: the selected cells become empty floor
  const Clip& clipboard() const { return clipboard_; }
  // What the clipboard holds: "20 cells, 2 entities and 1 portal".
  std::string describeClipboard() const;

  // ---- the paste that follows the pointer
  bool startPaste();  // false when there is nothing to paste
  void turn();        // a quarter turn clockwise
  void mirror();      // left and right swapped
  void cancelPaste() { pasting_ = false; }
  bool pasting() const { return pasting_; }
  const Clip& paste() const { return paste_; }
  // Where the paste's top-left cell goes with its centre cell under `cell`, kept inside the grid.
  void pasteOrigin(int cell, int& x, int& y) const;
  // Places the paste under `cell` (one step); the placed cells become the selection and the
  // paste stays in hand for another placement.
  std::string place(Document& doc, int cell);

  // ---- the brush: the cells crossed since the last sample (positions in cells, fractional)
  std::vector<int> strokeStart(float x, float y);
  std::vector<int> strokeTo(float x, float y);

  // A new document: the selection, a drag and a paste under way end; the clipboard stays.
  void forget();

 private:
  CellSet selection_;
  int anchor_ = -1, current_ = -1;
  SelectMode mode_ = SelectMode::Replace;
  bool moving_ = false;
  int moveX_ = 0, moveY_ = 0;
  Clip clipboard_, paste_;
  bool pasting_ = false;
  float strokeX_ = 0, strokeY_ = 0;
};

}  // namespace torvaedit
