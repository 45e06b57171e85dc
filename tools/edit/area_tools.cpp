// The map's area tools between frames.
#include "area_tools.h"

#include <algorithm>

namespace torvaedit {

namespace {

// Turns presses, drags and releases on cells into a new selection or a move of the selected cells,
// and keeps a clipboard beside a separate working copy for pasting. A gesture runs press, drag,
// release: anchor_ at 0 or above marks one under way, and moving_ decides which of the two release
// does. Document edits answer with a string that is empty on success, and the selection or
// clipboard follows an edit only then.
std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "20 cells, 2 entities and 1 portal" (the records only when there are some).
std::string describeClip(const Clip& clip) {
  std::string s = plural(static_cast<size_t>(clip.cellCount()), "cell", "cells");
  const bool e = !clip.entities.empty(), p = !clip.portals.empty();
  if (e && p) return s + ", " + plural(clip.entities.size(), "entity", "entities") + " and " +
                     plural(clip.portals.size(), "portal", "portals");
  if (e) return s + " and " + plural(clip.entities.size(), "entity", "entities");
  if (p) return s + " and " + plural(clip.portals.size(), "portal", "portals");
  return s;
}

}  // namespace

void AreaTools::press(int cell, SelectMode mode) {
  if (cell < 0 || cell >= kGridCells) return;
  anchor_ = current_ = cell;
  mode_ = mode;
  // Only a plain press inside the selection moves it; with Add or Subtract the same press starts a
  // rectangle, so a selection can be trimmed from within.
  moving_ = mode == SelectMode::Replace && selection_.has(cell);
  moveX_ = moveY_ = 0;
}

void AreaTools::drag(int cell) {
  if (anchor_ < 0 || cell < 0 || cell >= kGridCells) return;
  current_ = cell;
  if (!moving_) return;
  // The move stops at the grid's edges: the whole selection stays on the grid.
  const CellRect b = selection_.bounds();
  // With columns 3 to 5 selected the move is held to -3..26: dragging from column 4 to 31 asks for
  // 27 and gets 26, which puts column 5 on 31.
  moveX_ = std::clamp(cell % kGridSize - anchor_ % kGridSize, -b.x0, kGridSize - 1 - b.x1);
  moveY_ = std::clamp(cell / kGridSize - anchor_ / kGridSize, -b.y0, kGridSize - 1 - b.y1);
}

std::string AreaTools::release(Document& doc) {
  if (anchor_ < 0) return "";
  std::string why;
  if (moving_) {
    why = moveCells(doc, selection_, moveX_, moveY_);
    // A refused move leaves the selection on the cells it still describes. The clamping in drag
    // means the shift drops no cell off the grid.
    if (why.empty()) selection_ = selection_.shifted(moveX_, moveY_);
  } else {
    // dragRect reads anchor_ and current_, so this has to come before they are reset below;
    // afterwards it would return an empty rectangle.
    selectRect(selection_, dragRect(), mode_);
  }
  anchor_ = current_ = -1;
  moving_ = false;
  moveX_ = moveY_ = 0;
  return why;
}

CellRect AreaTools::dragRect() const {
  if (anchor_ < 0 || moving_) return CellRect{};
  return CellRect::spanning(anchor_, current_);
}

std::string AreaTools::copy(const Document& doc) {
  if (selection_.empty()) return "copy: no cells are selected (drag with Select, or Ctrl+A)";
  clipboard_ = copyCells(doc.level(), selection_);
  return "";
}

std::string AreaTools::cut(Document& doc) {
  if (selection_.empty()) return "cut: no cells are selected (drag with Select, or Ctrl+A)";
  // Copied before clearCells empties the cells, and held locally until the edit is accepted.
  Clip clip = copyCells(doc.level(), selection_);
  const std::string why = clearCells(doc, selection_);
  if (!why.empty()) return why;  // the clipboard keeps what it had
  clipboard_ = std::move(clip);
  return "";
}

std::string AreaTools::describeClipboard() const {
  return describeClip(clipboard_);
}

std::string AreaTools::erase(Document& doc) {
  return clearCells(doc, selection_);
}

bool AreaTools::startPaste() {
  if (clipboard_.empty()) return false;
  // turn and mirror change paste_ alone, so the next startPaste begins again from the clip as it
  // was copied.
  paste_ = clipboard_;
  pasting_ = true;
  return true;
}

void AreaTools::turn() {
  if (pasting_) paste_ = rotated(paste_);
}

void AreaTools::mirror() {
  if (pasting_) paste_ = mirrored(paste_);
}

void AreaTools::pasteOrigin(int cell, int& x, int& y) const {
  const int cx = std::clamp(cell, 0, kGridCells - 1) % kGridSize, cy = std::clamp(cell, 0, kGridCells - 1) / kGridSize;
  // A clip 5 wide under column 10 starts at 8, and its start can't exceed 27. The inner max keeps
  // the upper bound from going below 0 for a clip wider than the grid, which std::clamp doesn't
  // allow.
  x = std::clamp(cx - paste_.width / 2, 0, std::max(0, kGridSize - paste_.width));
  y = std::clamp(cy - paste_.height / 2, 0, std::max(0, kGridSize - paste_.height));
}

std::string AreaTools::place(Document& doc, int cell) {
  if (!pasting_) return "";
  int x = 0, y = 0;
  pasteOrigin(cell, x, y);
  const std::string why = pasteClip(doc, paste_, x, y);
  if (why.empty()) selection_ = clipFootprint(paste_, x, y);
  return why;
}

std::vector<int> AreaTools::strokeStart(float x, float y) {
  strokeX_ = x;
  strokeY_ = y;
  // A stroke of no length gives the cell under the pointer, so a click without movement still
  // paints.
  return strokeCells(x, y, x, y);
}

std::vector<int> AreaTools::strokeTo(float x, float y) {
  // Starts from the previous sample, so a fast pointer leaves no gaps; the cell of that sample is
  // given again.
  std::vector<int> cells = strokeCells(strokeX_, strokeY_, x, y);
  strokeX_ = x;
  strokeY_ = y;
  return cells;
}

void AreaTools::forget() {
  selection_.clear();
  anchor_ = current_ = -1;
  moving_ = false;
  moveX_ = moveY_ = 0;
  pasting_ = false;
}

}  // namespace torvaedit
