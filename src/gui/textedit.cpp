// Text button, labels made with any handler, and the text edit.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "views/input.h"

// ---- Text button ----------------------------------------------------------------------------

GuiWindow* GuiCreateLabel(const GuiRect* rect, const char* text, GuiWindow* parent, int32_t id, GuiHandler handler,
                          uint32_t style) {
  // The text is set once the window exists. A failed creation skips that and hands the null back
  // to the caller.
  GuiWindow* w = GuiCreateWindow(parent, rect, handler, id, style | kGuiStyleShaped, nullptr, 1);
  if (w) GuiSetText(w, text);
  return w;
}

int32_t GuiGetLineHeight() { return GuiGetFontHeight(2) + 4; }
int32_t GuiGetButtonTextWidth(const char* text) { return GuiGetTextWidth(2, text) + 10; }

// The result is a code: 0 for no window, 1 disabled, 2 pressed, 4 up. Disabled is tested first, so
// a button that is both disabled and pressed reports 1.
int GuiTextButtonGetState(GuiWindow* w) {
  if (!w) return 0;
  if (w->state & kGuiStateDisabled) return 1;
  return (w->state & kGuiStatePressed) ? 2 : 4;
}

// Returns the code from before the change. Code 1 sets the disabled bit, while other codes touch
// just the pressed bit and do not enable the button again: on a disabled button, code 2 is stored
// but GuiTextButtonGetState still answers 1.
int GuiTextButtonSetState(GuiWindow* w, int code) {
  int previous = GuiTextButtonGetState(w);
  if (!w) return 0;
  if (code == 1) GuiSetState(w, kGuiStateDisabled, 1);
  else GuiSetState(w, kGuiStatePressed, code == 2 ? 1 : 0);
  return previous;
}

int32_t GuiTextButtonProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiPaint: {
      if (!w->bitmap) return 0;
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 0;
      int style = (w->state & kGuiStateDisabled) ? 3 : (w->state & kGuiStatePressed) ? 2 : 1;
      GuiDrawPanelFrame(w->bitmap, dc, &w->rect, style, 0);
      GuiDrawCaption(w, dc, (w->state & kGuiStateDisabled) != 0);
      GuiReleaseWindowDC(dc);
      return 0;
    }
    case kGuiTextChanged:
    case kGuiFontChanged:
    case kGuiColoursChanged:
      GuiInvalidateRect(w, nullptr);
      return 0;
    case kGuiCreated: {
      GuiSetBitmapByName(w, "TEXTBUTTON.BMP", 0);
      // Without its bitmap the button keeps the font and colours it was created with, and
      // kGuiPaint draws nothing.
      if (!w->bitmap) return 0;
      GuiSetFont(w, 2);
      const uint32_t colours[5] = {0x000000, 0xFFFFFF, 0x808080, 0x808080, 0x000000};
      GuiSetColors(w, colours);
      return 0;
    }
    case kGuiDestroyed:
      GuiReleaseCapture(w);
      return 0;
    case kGuiMouseMove:
      // While the button is held, the pressed look follows the pointer: it goes up when the
      // pointer leaves and down again when it returns.
      if (w->state & kGuiStateLeftDown) GuiSetState(w, kGuiStatePressed, (w->state & kGuiStateOver) ? 1 : 0);
      return 0;
    case kGuiLeftDown:
      GuiSetCapture(w);
      GuiPlayEffect(3);
      GuiSetState(w, kGuiStatePressed, 1);
      if (w->parent) GuiSendMessage(w->parent, kGuiTextButtonPressed, GuiParam(intptr_t(w->id)), 0);
      return 0;
    case kGuiLeftUp:
      if (w->state & kGuiStateLeftDown) {
        GuiReleaseCapture(w);
        // The result of clearing the pressed bit decides whether the command is sent.
        // kGuiMouseMove keeps that bit in step with the pointer up to this moment.
        if (GuiSetState(w, kGuiStatePressed, 0) && w->parent)
          GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), 0);
      }
      return 0;
    case kGuiHotKey:
      if (!w->parent) return 0;
      if (GuiRegistered(w->parent)) GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), 0);
      return 1;
    default:
      return 0;
  }
}

// ---- Text edit --------------------------------------------------------------------------------

namespace {

// The first user word owns the edit's state. It is null until kGuiCreated has allocated the block
// and again after kGuiDestroyed, so message code has to test it.
GuiTextEditState* StateOf(GuiWindow* w) { return reinterpret_cast<GuiTextEditState*>(w->user[0]); }
bool SingleLine(const GuiWindow* w) { return (w->style & kGuiStyleSingleLine) != 0; }
bool Inactive(const GuiWindow* w) { return (w->style & kGuiEditReadOnly) || (w->state & kGuiStateDisabled); }
// Gives a usable pointer even when the window has no text, so lengths can be taken and line starts
// subtracted from it without a null test.
const char* TextOf(const GuiWindow* w) { return w->text ? w->text : ""; }
int32_t TextLength(const GuiWindow* w) { return int32_t(std::strlen(TextOf(w))); }

int32_t CellWidth(GuiBitmap* b, const char* name) {
  GuiRect r;
  return GuiFindBitmapRect(b, name, &r) ? r.Width() : 0;
}
int32_t CellHeight(GuiBitmap* b, const char* name) {
  GuiRect r;
  return GuiFindBitmapRect(b, name, &r) ? r.Height() : 0;
}
// This is the cell's far edge, not its width. The layout uses it for the left margin and CellWidth
// for the right one; a cell that is not found gives a margin of 0.
int32_t CellRight(GuiBitmap* b, const char* name) {
  GuiRect r;
  return GuiFindBitmapRect(b, name, &r) ? r.right : 0;
}
int32_t CellBottom(GuiBitmap* b, const char* name) {
  GuiRect r;
  return GuiFindBitmapRect(b, name, &r) ? r.bottom : 0;
}

// The cast matters for characters above 127: where char is signed they are negative, and isalnum
// is undefined for such values.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Index of the caret (line, column).
int32_t CaretIndex(GuiWindow* w, GuiTextEditState* s) {
  int32_t line = int32_t(s->caret >> 16), col = int32_t(s->caret & 0xFFFF);
  if (s->lineCount <= 0) return 0;
  line = std::clamp(line, 0, s->lineCount - 1);
  return int32_t(s->lineStarts[line] - TextOf(w)) + col;
}

void CaretFromIndex(GuiWindow* w, GuiTextEditState* s, int32_t index) {
  if (s->lineCount <= 0) {
    s->caret = 0;
    return;
  }
  int32_t line = 0;
  for (; line < s->lineCount; ++line) {
    int32_t start = int32_t(s->lineStarts[line] - TextOf(w)), end = start + s->lineLengths[line];
    // Mended: an index just past a line's CR or LF stayed on that line, behind its break, so
    // the caret after Enter stood on the line above; it is the start of the next line.
    if (index < end || (index == end && !(s->lineBreaks[line] && line + 1 < s->lineCount))) break;
  }
  // An index behind the last laid-out line runs the loop to its end; it is brought back to the
  // last line, and the column clamp puts it at that line's end.
  line = std::min(line, s->lineCount - 1);
  int32_t col = index - int32_t(s->lineStarts[line] - TextOf(w));
  col = std::clamp(col, 0, s->lineLengths[line]);
  s->caret = (uint32_t(line) << 16) | uint32_t(col);
}

// Fills the boundary table of one line: columns[0] is 0 and columns[n] is the x position after n
// characters, so count characters need count + 1 entries. With no characters or no DC, just the
// first entry is written.
void MeasureLine(gdi::DC* dc, const char* text, int32_t count, int32_t* columns) {
  columns[0] = 0;
  if (count <= 0 || !dc) return;
  gdi::GetTextExtentEx(dc, text, count, 0, nullptr, columns + 1, nullptr);
}

void Layout(GuiWindow* w);

// The bar's own position is read first, and a new one is sent only when it differs from the first
// visible line.
void SyncScrollBar(GuiWindow* w, GuiTextEditState* s) {
  if (!s->scrollBar) return;
  int32_t pos = 0;
  GuiSendMessage(s->scrollBar, kGuiScrollGetPos, reinterpret_cast<GuiParam>(&pos), 0);
  if (pos != s->firstLine) GuiSendMessage(s->scrollBar, kGuiScrollSetPos, GuiParam(uint32_t(s->firstLine)), 0);
}

// Computes the text rect and line tables for the present width. Line starts are pointers into the
// window's text, so they go stale as soon as that text is replaced and the layout has to run
// again.
void LayOutOnce(GuiWindow* w, GuiTextEditState* s, gdi::DC* dc) {
  GuiRect client{0, 0, w->rect.Width(), w->rect.Height()};
  bool disabled = (w->state & kGuiStateDisabled) != 0;
  const char* text = TextOf(w);
  int32_t length = TextLength(w);
  if (SingleLine(w)) {
    if (!disabled) {
      s->textRect = {client.left + 12, client.top, client.right - 12, client.bottom};
    } else {
      s->textRect = {client.left + CellRight(w->bitmap, "LEF3"), client.top + CellBottom(w->bitmap, "TOP3"),
                     client.right - CellWidth(w->bitmap, "RGT3"), client.bottom - CellHeight(w->bitmap, "BTM3")};
    }
    s->lineCount = 1;
    s->pageLines = s->visibleLines = 1;
    s->partial = 0;
    s->lineHeight = GuiGetFontHeight(w->font);
    s->lineStarts[0] = text;
    // Mended: a line longer than 255 characters overran the line's boundary table; only the
    // first 255 are laid out.
    s->lineLengths[0] = std::min(length, kGuiEditMaxColumns);
    s->lineBreaks[0] = 0;
    MeasureLine(dc, text, s->lineLengths[0], s->columns[0]);
    int fit = 0;
    if (dc) gdi::GetTextExtentEx(dc, text, s->lineLengths[0], s->textRect.Width(), &fit, nullptr, nullptr);
    s->fitCount = fit;
    return;
  }
  const char* l = disabled ? "LEF3" : "LEFT";
  const char* t = disabled ? "TOP3" : "TOP";
  const char* r = disabled ? "RGT3" : "RGHT";
  const char* bt = disabled ? "BTM3" : "BTTM";
  s->textRect = {client.left + CellRight(w->bitmap, l), client.top + CellBottom(w->bitmap, t),
                 client.right - CellWidth(w->bitmap, r), client.bottom - CellHeight(w->bitmap, bt)};
  // The bar takes 16 pixels of the text's width, so lines may wrap differently once it exists.
  // Layout runs this method again after adding or removing it.
  if (s->scrollBar) s->textRect.right -= 16;
  gdi::Size xyz{0, 0};
  if (dc) gdi::GetTextExtent(dc, "XYZ", 3, &xyz);
  // At least 1, because the page size below is divided by it and without a DC the measured height
  // stays 0.
  s->lineHeight = std::max(1, xyz.cy);
  int32_t width = s->textRect.Width();
  s->lineCount = 0;
  int32_t pos = 0;
  static int32_t scratch[kGuiEditMaxColumns + 1];
  while (pos < length && s->lineCount < kGuiEditMaxLines) {
    int32_t rest = std::min(length - pos, kGuiEditMaxColumns);
    int fit = 0;
    scratch[0] = 0;
    if (dc) gdi::GetTextExtentEx(dc, text + pos, rest, width, &fit, scratch + 1, nullptr);
    int32_t n = fit;
    int32_t breakAt = -1;
    // The search for a break covers the characters that fit, but at least one, so a break at the
    // very start of a line is found even when nothing fits.
    for (int32_t i = 0; i < std::max(1, n) && i < rest; ++i)
      if (text[pos + i] == '\r' || text[pos + i] == '\n') { breakAt = i; break; }
    int32_t take;
    bool lineBreak = false;
    if (breakAt >= 0) {
      take = breakAt + 1;
      // A CR LF pair counts as one break and stays with the line it ends. In "ab\r\ncd" the break
      // is at 2, four characters are taken and the next line starts at "cd".
      if (text[pos + breakAt] == '\r' && breakAt + 1 < rest && text[pos + breakAt + 1] == '\n') take = breakAt + 2;
      lineBreak = true;
    } else if (n >= rest) {
      take = rest;
    } else {
      // Wraps behind the last character that is not a letter or digit. If 9 characters of "foo bar
      // baz" fit, the scan goes back from the "b" to the space at 7 and takes 8, so "baz" starts
      // the next line.
      take = n;
      for (int32_t i = n - 1; i >= 0; --i)
        if (!IsWordChar(text[pos + i])) { take = i + 1; break; }
      if (take <= 0) take = std::max(1, n);  // a run longer than the width is cut where it ends
    }
    // Each pass has to consume a character; otherwise a field too narrow for one would fill the
    // line table without moving on in the text.
    take = std::max(1, take);
    int32_t li = s->lineCount++;
    s->lineStarts[li] = text + pos;
    s->lineLengths[li] = take;
    s->lineBreaks[li] = lineBreak ? 1 : 0;
    MeasureLine(dc, text + pos, take, s->columns[li]);
    pos += take;
  }
  if (s->lineCount == 0) {
    s->lineCount = 1;
    s->lineStarts[0] = text;
    s->lineLengths[0] = 0;
    s->lineBreaks[0] = 0;
    s->columns[0][0] = 0;
  } else if (s->lineBreaks[s->lineCount - 1] && s->lineCount < kGuiEditMaxLines && pos >= length) {
    // The text ends with a line break: the caret may stand on the empty line after it.
    int32_t li = s->lineCount++;
    s->lineStarts[li] = text + length;
    s->lineLengths[li] = 0;
    s->lineBreaks[li] = 0;
    s->columns[li][0] = 0;
  }
  // When the text has become shorter, the first visible line is pulled back to the last line that
  // still exists.
  if (s->firstLine > s->lineCount - 1) s->firstLine = std::max(0, s->lineCount - 1);
  // pageLines counts whole lines and visibleLines adds a cut-off one at the bottom. A height of 50
  // with lines of 16 gives 3 whole lines, a remainder of 2 and therefore 4 visible lines.
  s->pageLines = s->textRect.Height() / s->lineHeight;
  s->visibleLines = s->pageLines;
  s->partial = s->textRect.Height() % s->lineHeight ? 1 : 0;
  if (s->partial) ++s->visibleLines;
}

void Layout(GuiWindow* w) {
  GuiTextEditState* s = StateOf(w);
  // The margins come from the bitmap's cells, so nothing is laid out before a bitmap is set, and
  // the line count can still be 0 in methods that run earlier.
  if (!s || !w->bitmap) return;
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  if (dc) gdi::SelectFont(dc, GuiGetFontHandle(w));
  LayOutOnce(w, s, dc);
  if (!SingleLine(w)) {
    if (s->pageLines < s->lineCount) {
      if (s->scrollBar) {
        GuiSendMessage(s->scrollBar, kGuiScrollSetRange, 0, GuiParam(uint32_t(s->lineCount - 1)));
      } else {
        s->scrollBar = GuiCreateScrollBar(w, nullptr, -1, kGuiScrollVertical | kGuiScrollRight);
        if (s->scrollBar) {
          // The new bar narrows the text, so the lines are computed again before the bar's range
          // is taken from their count.
          LayOutOnce(w, s, dc);
          GuiSendMessage(s->scrollBar, kGuiScrollSetRange, 0, GuiParam(uint32_t(s->lineCount - 1)));
        }
      }
    } else if (s->scrollBar) {
      GuiWindow* bar = s->scrollBar;
      // The pointer is cleared before the bar is destroyed, so nothing that runs meanwhile reaches
      // a dying window, and the new layout gives its 16 pixels back to the text.
      s->scrollBar = nullptr;
      GuiDestroyWindow(bar);
      s->firstLine = 0;
      LayOutOnce(w, s, dc);
    }
  }
  if (dc) GuiReleaseSurfaceDC(dc);
}

// Only the column is clamped here; the caller has to pass a line that exists.
int32_t LineOffset(GuiTextEditState* s, int32_t line, int32_t col) {
  col = std::clamp(col, 0, kGuiEditMaxColumns);
  return s->columns[line][col];
}

// Mended: a centred or right-aligned single line drew each run of equal selection aligned in a
// box of its own (selected runs overlapped the others) while the caret and a click took the
// text as left-aligned. The text is placed once, by this offset from the text rect's left
// (plus the first column's scroll), and runs, caret and click all follow it; a text wider
// than the field scrolls as a left-aligned one.
int32_t AlignOffset(GuiWindow* w, GuiTextEditState* s) {
  if (!SingleLine(w) || (w->style & kGuiStyleTextLeft)) return 0;
  int32_t shown = LineOffset(s, 0, s->lineLengths[0]) - LineOffset(s, 0, s->firstColumn);
  // With a text rect 200 wide and 80 of text shown, the room is 120: right-aligned text moves by
  // 120 and centred text by 60. Text that fills the rect or exceeds it is not moved.
  int32_t room = s->textRect.Width() - shown;
  if (room <= 0) return 0;
  return (w->style & kGuiStyleTextRight) ? room : room / 2;
}

// Left edge of the line's column 0 in window coordinates.
int32_t LineOriginX(GuiWindow* w, GuiTextEditState* s) {
  if (!SingleLine(w)) return s->textRect.left;
  // Subtracting the scrolled-off part lets callers add any column's offset directly. With the
  // rect's left at 12 and first column 3 at offset 21, a left-aligned origin is -9, and column 3
  // lands at 12 again.
  return s->textRect.left + AlignOffset(w, s) - LineOffset(s, 0, s->firstColumn);
}

// True when the whole text is laid out and the caret has a place after its last character.
bool WhollyLaidOut(GuiWindow* w, GuiTextEditState* s) {
  if (s->lineCount <= 0) return TextLength(w) == 0;
  int32_t last = s->lineCount - 1;
  int32_t end = int32_t(s->lineStarts[last] - TextOf(w)) + s->lineLengths[last];
  // A break on the last line means that the line table was full before the empty line after it
  // could be added, so the caret would have no place there. HandleKey tests this before and after
  // inserting a character.
  return end == TextLength(w) && !s->lineBreaks[last];
}

bool Ellipsis(const GuiWindow* w) { return (w->style & (kGuiEditEndEllipsis | kGuiEditPathEllipsis)) != 0; }

// A single line with an ellipsis style shows the shortened whole text while it does not fit
// and nobody edits it (read-only, or without the focus); edited, it scrolls as any other.
bool ShowsEllipsis(GuiWindow* w, GuiTextEditState* s) {
  if (!SingleLine(w) || !Ellipsis(w)) return false;
  // Gaining or losing the focus changes this answer, which is why both focus messages invalidate
  // the text rect for the ellipsis styles.
  if (!Inactive(w) && GuiGetFocus() == w) return false;
  return TextLength(w) > s->lineLengths[0] || LineOffset(s, 0, s->lineLengths[0]) > s->textRect.Width();
}

GuiRect CaretRect(GuiWindow* w, GuiTextEditState* s) {
  int32_t line = int32_t(s->caret >> 16), col = int32_t(s->caret & 0xFFFF);
  line = std::clamp(line, 0, std::max(0, s->lineCount - 1));
  int32_t x = LineOffset(s, line, col) + LineOriginX(w, s);
  int32_t y;
  if (SingleLine(w)) {
    y = s->textRect.top + (s->textRect.Height() - s->lineHeight) / 2;
  } else {
    y = s->textRect.top + (line - s->firstLine) * s->lineHeight;
  }
  // The caret after the last character of a full or right-aligned field stays inside it.
  if (s->textRect.right > s->textRect.left) x = std::clamp(x, s->textRect.left, s->textRect.right - 1);
  GuiRect r{x, y, x + 1, y + s->lineHeight};
  // Clipping leaves an empty rect for a caret on a line scrolled out of view, so callers test for
  // that before they draw or invalidate.
  return gdi::IntersectRects(r, s->textRect);
}

void RepaintCaret(GuiWindow* w, GuiTextEditState* s) {
  int32_t line = int32_t(s->caret >> 16);
  if (!SingleLine(w) && (line < s->firstLine || line >= s->firstLine + s->visibleLines)) return;
  GuiRect r = CaretRect(w, s);
  if (!r.Empty()) GuiInvalidateRect(w, &r);
}

void KeepCaretVisible(GuiWindow* w, GuiTextEditState* s) {
  int32_t before = s->firstLine, beforeCol = s->firstColumn;
  if (SingleLine(w)) {
    // The caret's index is limited to the laid-out part. A caret left of the view becomes the
    // first column at once; for one to the right, the view moves column by column until the
    // distance fits the text rect.
    int32_t index = std::min(CaretIndex(w, s), s->lineLengths[0]);
    if (index < s->firstColumn) s->firstColumn = index;
    else
      while (s->firstColumn < index &&
             LineOffset(s, 0, index) - LineOffset(s, 0, s->firstColumn) > s->textRect.Width())
        ++s->firstColumn;
  } else {
    int32_t line = int32_t(s->caret >> 16);
    if (line < s->firstLine) s->firstLine = line;
    else if (line >= s->firstLine + s->pageLines) s->firstLine = std::max(0, line - s->pageLines + 1);
  }
  if (before != s->firstLine || beforeCol != s->firstColumn) GuiInvalidateRect(w, &s->textRect);
}

// Maps a window position to the nearest caret place in the text. It returns -1 when there is no
// state or no text, a value the selection fields also use for "none".
int32_t IndexAt(GuiWindow* w, GuiTextEditState* s, int32_t x, int32_t y) {
  if (!s || !w->text) return -1;
  int32_t rx = x - LineOriginX(w, s);
  int32_t line = 0;
  if (!SingleLine(w)) {
    line = (y - s->textRect.top) / std::max(1, s->lineHeight) + s->firstLine;
    line = std::clamp(line, 0, s->lineCount - 1);
  }
  int32_t len = s->lineLengths[line];
  if (!SingleLine(w) && s->lineBreaks[line]) {
    // The caret does not stand behind the line's break.
    while (len > 0 && (s->lineStarts[line][len - 1] == '\r' || s->lineStarts[line][len - 1] == '\n')) --len;
  }
  // Each boundary of the line is compared with x. With boundaries at 0 and 8 and x at 4, both are
  // 4 away and the later one wins, giving column 1.
  int32_t best = 0, bestDistance = INT32_MAX;
  for (int32_t c = 0; c <= len; ++c) {
    int32_t d = std::abs(s->columns[line][c] - rx);
    if (d <= bestDistance) {  // a tie takes the later boundary
      bestDistance = d;
      best = c;
    }
  }
  return int32_t(s->lineStarts[line] - TextOf(w)) + best;
}

void SetTextKeepState(GuiWindow* w, const std::string& text) {
  GuiSetText(w, text.c_str());
  // An emptied text comes without message 81: the lines are laid out over it here.
  if (!w->text) Layout(w);
}

void DeleteSelection(GuiWindow* w, GuiTextEditState* s) {
  if (s->selectionStart < 0 || s->selectionStart == s->selectionEnd) {
    s->selectionStart = s->selectionEnd = -1;
    return;
  }
  // Works on a copy, since setting the text replaces the storage behind TextOf. The selection ends
  // may come in either order and are clamped to the text's length.
  std::string t = TextOf(w);
  int32_t a = std::clamp(std::min(s->selectionStart, s->selectionEnd), 0, int32_t(t.size()));
  int32_t b = std::clamp(std::max(s->selectionStart, s->selectionEnd), 0, int32_t(t.size()));
  t.erase(size_t(a), size_t(b - a));
  s->selectionStart = s->selectionEnd = -1;
  SetTextKeepState(w, t);
  // The caret is placed at the lower end of the removed part, and only now, because CaretFromIndex
  // reads the line tables of the new text.
  CaretFromIndex(w, s, a);
}

void HandleKey(GuiWindow* w, GuiTextEditState* s, uint32_t scan, uint32_t modifiers) {
  if (scan == 0x1C || scan == 0x9C) {
    if (SingleLine(w) || (w->style & kGuiEditEnterEnds)) {
      if (w->parent) GuiSendMessage(w->parent, kGuiEditFinished, 0, GuiParam(intptr_t(w->id)));
      return;
    }
  }
  if (scan == 0xCB || scan == 0xCD || scan == 0xC8 || scan == 0xD0) {
    // While characters are selected, these four keys do nothing: neither the caret nor the
    // selection changes.
    if (s->selectionStart >= 0 && s->selectionStart != s->selectionEnd) return;
    int32_t line = int32_t(s->caret >> 16), col = int32_t(s->caret & 0xFFFF);
    // Length of a line without its break, so the caret stops in front of it: "ab\r\n" has length 4
    // but gives 2.
    auto visibleLength = [&](int32_t l) {
      int32_t len = s->lineLengths[l];
      while (len > 0 && s->lineBreaks[l] && (s->lineStarts[l][len - 1] == '\r' || s->lineStarts[l][len - 1] == '\n')) --len;
      return len;
    };
    if (scan == 0xCB) {
      // At column 0 the caret goes to the end of the line above, and at a line's end the opposite
      // key goes to column 0 of the next. On the first or last line it stays where it is.
      if (col == 0) {
        if (line > 0) {
          --line;
          col = visibleLength(line);
        }
      } else {
        --col;
      }
    } else if (scan == 0xCD) {
      if (col >= visibleLength(line)) {
        if (line < s->lineCount - 1) {
          ++line;
          col = 0;
        }
      } else {
        ++col;
      }
    } else {
      line = std::clamp(line + (scan == 0xC8 ? -1 : 1), 0, s->lineCount - 1);
      col = std::min(col, visibleLength(line));
    }
    // Called before and after the move, so both the old and the new place of the caret are painted
    // again.
    RepaintCaret(w, s);
    s->caret = (uint32_t(line) << 16) | uint32_t(col);
    KeepCaretVisible(w, s);
    RepaintCaret(w, s);
    return;
  }
  DeleteSelection(w, s);
  std::string t = TextOf(w);
  // Read after DeleteSelection, which moves the caret to where the selection began.
  int32_t index = std::clamp(CaretIndex(w, s), 0, int32_t(t.size()));
  if (scan == 0xD3) {
    if (index < int32_t(t.size())) t.erase(size_t(index), 1);
  } else if (scan == 0x0E) {
    if (index > 0) {
      t.erase(size_t(index - 1), 1);
      --index;
    }
  } else {
    // A maximum length of 0 means no limit of its own, leaving the column limit below.
    if (SingleLine(w) && s->maximumLength > 0 && int32_t(t.size()) >= s->maximumLength) return;
    // Mended: typing went on past the layout's capacity (255 characters of a single line,
    // 120 lines), where the caret's column is clamped, so each further character was put in
    // at the same laid-out place and the text came out scrambled. Where the layout stops,
    // typing stops, as at the maximum length.
    if (SingleLine(w) && int32_t(t.size()) >= kGuiEditMaxColumns) return;
    if (!WhollyLaidOut(w, s)) return;
    int c = KeyboardScanToChar(int(scan), modifiers);
    if (c == 0) return;
    // Kept for going back: whether the longer text still fits the line table is known only after
    // it has been set and laid out.
    std::string before = t;
    t.insert(t.begin() + index, char(c));
    ++index;
    SetTextKeepState(w, t);
    // Setting the text runs handlers, which may destroy this window. The state is compared with
    // the one in hand before it is used again.
    if (!GuiRegistered(w) || StateOf(w) != s) return;
    if (!WhollyLaidOut(w, s)) {
      SetTextKeepState(w, before);
      return;
    }
  }
  // A typed character has already been set above, so this sets the text for the two deleting keys,
  // and skips it when they found nothing to delete.
  if (TextOf(w) != t) SetTextKeepState(w, t);
  if (!GuiRegistered(w) || StateOf(w) != s) return;
  CaretFromIndex(w, s, index);
  s->caretShown = 1;
  KeepCaretVisible(w, s);
  GuiInvalidateRect(w, &s->textRect);
  RepaintCaret(w, s);
}

void DrawRuns(GuiWindow* w, GuiTextEditState* s, gdi::DC* dc, int32_t line, int32_t from, int32_t to, int32_t x0,
              int32_t top, int32_t bottom, uint32_t format) {
  int32_t base = int32_t(s->lineStarts[line] - TextOf(w));
  bool disabled = (w->state & kGuiStateDisabled) != 0;
  int32_t selA = std::min(s->selectionStart, s->selectionEnd), selB = std::max(s->selectionStart, s->selectionEnd);
  int32_t i = from;
  while (i < to) {
    // Selection ends are text indices while i counts from the line's start, so base is added. With
    // 2 to 5 selected in a first line of 8 characters, the runs are 0-2, 2-5 and 5-8.
    bool selected = s->selectionStart >= 0 && base + i >= selA && base + i < selB;
    int32_t j = i + 1;
    while (j < to && (s->selectionStart >= 0 && base + j >= selA && base + j < selB) == selected) ++j;
    // Mended: each run was cut to the fit count (the characters that fit from the text's
    // start), which also kept the ellipsis styles from ever showing theirs; the runs are
    // clipped to the text rect instead.
    int32_t count = j - i;
    // Each run starts at its own column's offset from the shared origin, so neighbouring runs join
    // without gaps or overlap.
    GuiRect r{x0 + LineOffset(s, line, i), top, s->textRect.right, bottom};
    if (disabled) {
      gdi::SetBkMode(dc, gdi::kTransparent);
      gdi::SetTextColor(dc, w->colours[kGuiColourDisabled]);
    } else if (selected) {
      // Opaque mode paints the background colour behind the characters, and that makes the
      // selection bar.
      gdi::SetBkMode(dc, gdi::kOpaque);
      gdi::SetBkColor(dc, w->colours[kGuiColourBackground]);
      gdi::SetTextColor(dc, w->colours[kGuiColourHover]);
    } else {
      gdi::SetBkMode(dc, gdi::kTransparent);
      gdi::SetTextColor(dc, w->colours[kGuiColourText]);
    }
    if (count > 0) gdi::DrawText(dc, s->lineStarts[line] + i, count, &r, format);
    i = j;
  }
}

void Paint(GuiWindow* w, GuiTextEditState* s) {
  if (!w->bitmap) return;
  gdi::DC* dc = GuiGetWindowDC(w, 1);
  if (!dc) return;
  GuiRect client{0, 0, w->rect.Width(), w->rect.Height()};
  GuiDrawPanelFrame(w->bitmap, dc, &client, 0, 0);
  if (s && w->text) {
    gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
    if (SingleLine(w) && ShowsEllipsis(w, s)) {
      // Mended: the ellipsis styles never showed one. The whole text is drawn once, shortened
      // at its end (0x40000) or in the middle as a path (0x80000), aligned as the style says.
      uint32_t format = gdi::kDtSingleLine | gdi::kDtVCenter | gdi::kDtNoPrefix;
      if (w->style & kGuiStyleTextLeft) format |= gdi::kDtLeft;
      else if (w->style & kGuiStyleTextRight) format |= gdi::kDtRight;
      else format |= gdi::kDtCenter;
      format |= (w->style & kGuiEditEndEllipsis) ? gdi::kDtEndEllipsis : gdi::kDtPathEllipsis;
      bool disabled = (w->state & kGuiStateDisabled) != 0;
      gdi::SetBkMode(dc, gdi::kTransparent);
      gdi::SetTextColor(dc, w->colours[disabled ? kGuiColourDisabled : kGuiColourText]);
      GuiRect r = s->textRect;
      gdi::DrawText(dc, TextOf(w), -1, &r, format);
    } else if (SingleLine(w)) {
      uint32_t format = gdi::kDtSingleLine | gdi::kDtVCenter | gdi::kDtNoPrefix | gdi::kDtLeft;
      DrawRuns(w, s, dc, 0, s->firstColumn, s->lineLengths[0], LineOriginX(w, s), s->textRect.top,
               s->textRect.bottom, format);
    } else {
      for (int32_t line = s->firstLine; line < s->lineCount; ++line) {
        int32_t top = s->textRect.top + (line - s->firstLine) * s->lineHeight;
        // Lines that start below the rect are skipped, while one that starts inside it is drawn
        // with its bottom cut to the rect.
        if (top >= s->textRect.bottom) break;
        int32_t len = s->lineLengths[line];
        while (len > 0 && (s->lineStarts[line][len - 1] == '\r' || s->lineStarts[line][len - 1] == '\n')) --len;
        int32_t bottom = std::min(top + s->lineHeight, s->textRect.bottom);
        DrawRuns(w, s, dc, line, 0, len, s->textRect.left, top, bottom,
                 gdi::kDtLeft | gdi::kDtTop | gdi::kDtNoPrefix | gdi::kDtSingleLine);
      }
    }
    gdi::SelectFont(dc, old);
  }
  // The caret shows only in an editable field that has the focus, during the visible half of its
  // blinking and with no characters selected.
  if (s && !(w->style & kGuiEditReadOnly) && s->caretShown && GuiGetFocus() == w &&
      (s->selectionStart < 0 || s->selectionStart == s->selectionEnd)) {
    GuiRect r = CaretRect(w, s);
    if (!r.Empty()) gdi::FillRect(dc, r, 0x000000);
  }
  GuiReleaseWindowDC(dc);
}

// Takes the line as given; the scroll messages that call it keep it within the existing lines
// first.
void ScrollTo(GuiWindow* w, GuiTextEditState* s, int32_t first) {
  s->firstLine = first;
  GuiInvalidateRect(w, nullptr);
  if (s->scrollBar) GuiSendMessage(s->scrollBar, kGuiScrollSetPos, GuiParam(uint32_t(first)), 0);
}

}  // namespace

GuiTextEditState* GuiTextEditGetState(GuiWindow* edit) { return edit ? StateOf(edit) : nullptr; }

int32_t GuiTextEditIndexAt(GuiWindow* edit, int32_t x, int32_t y) {
  return edit ? IndexAt(edit, StateOf(edit), x, y) : -1;
}

void GuiTextEditSetCaret(GuiWindow* edit, int32_t index) {
  GuiTextEditState* s = edit ? StateOf(edit) : nullptr;
  if (!s) return;
  // The old place is invalidated while the caret still holds it; the second call covers the new
  // one.
  RepaintCaret(edit, s);
  s->selectionStart = s->selectionEnd = -1;
  CaretFromIndex(edit, s, std::clamp(index, 0, TextLength(edit)));
  KeepCaretVisible(edit, s);
  RepaintCaret(edit, s);
}

GuiWindow* GuiCreateTextEdit(GuiWindow* parent, const GuiRect* rect, const char* bitmapName, int32_t id,
                             uint32_t style) {
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiTextEditProc, id, style, nullptr, 1);
  if (w) GuiSetBitmapByName(w, bitmapName, 0);
  return w;
}

int32_t GuiTextEditProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiTextEditState* s = StateOf(w);
  // Mended: emptying the text (the last character deleted, or an empty text set) frees it
  // without message 81, and the lines went on pointing into the freed text; they are laid out
  // again over the empty text first.
  if (s && !w->text && s->lineCount > 0 && s->lineStarts[0] != TextOf(w) && message != kGuiDestroyed) Layout(w);
  switch (message) {
    case kGuiCreated: {
      // If the pool is missing or has no room, the window lives on without a state: it paints its
      // frame, and the test after the first switch ends the messages that need one.
      void* block = PoolGUIGeneral ? PoolAlloc(PoolGUIGeneral, sizeof(GuiTextEditState), 1) : nullptr;
      if (!block) return 0;
      s = static_cast<GuiTextEditState*>(block);
      s->selectionStart = s->selectionEnd = -1;
      s->fitCount = -1;
      w->user[0] = reinterpret_cast<uintptr_t>(s);
      GuiSetFont(w, 2);
      Layout(w);
      // The timer drives the blinking caret, which a read-only edit does not draw.
      if (!(w->style & kGuiEditReadOnly)) GuiSetTimer(w, 250);
      return 0;
    }
    case kGuiDestroyed:
      if (s) PoolFree(s);
      // The state word is cleared before the bitmap is taken away, so a bitmap message arriving
      // then finds no state to lay out.
      w->user[0] = 0;
      GuiSetBitmap(w, nullptr);
      return 0;
    case kGuiPaint:
      Paint(w, s);
      return 0;
    default:
      break;
  }
  if (!s) return 0;
  switch (message) {
    case kGuiEntryLimit:
      // A negative limit is stored as 0, which HandleKey takes as no limit. Edits with several
      // lines ignore the message.
      if (SingleLine(w)) s->maximumLength = std::max(0, int32_t(a));
      return 0;
    case kGuiTextChanged: {
      // A single line cannot hold breaks, so "ab\r\ncd" is set again as "abcd". The text is
      // collected in a copy first, and the layout is left to the message that the new text brings.
      if (SingleLine(w) && w->text && std::strpbrk(w->text, "\r\n")) {
        std::string t;
        for (const char* p = w->text; *p; ++p)
          if (*p != '\r' && *p != '\n') t += *p;
        GuiSetText(w, t.c_str());
        return 0;
      }
      Layout(w);
      SyncScrollBar(w, s);
      GuiInvalidateRect(w, nullptr);
      return 0;
    }
    case kGuiFontChanged:
    case kGuiBitmapChanged:
      if (message == kGuiBitmapChanged && !w->bitmap) return 0;
      Layout(w);
      if (w->bitmap) {
        SyncScrollBar(w, s);
        GuiInvalidateRect(w, nullptr);
      }
      return 0;
    case kGuiScrollLineUp:
      if (s->firstLine > 0) ScrollTo(w, s, s->firstLine - 1);
      return 0;
    case kGuiScrollLineDown:
      if (s->firstLine < s->lineCount - 1) ScrollTo(w, s, s->firstLine + 1);
      return 0;
    case kGuiScrollPageUp:
      if (s->firstLine != 0) ScrollTo(w, s, std::max(0, s->firstLine - s->pageLines));
      return 0;
    case kGuiScrollPageDown:
      // Moves by whole lines and stops at the last one, so the page down can leave that line alone
      // at the top.
      if (s->firstLine < s->lineCount - 1) ScrollTo(w, s, std::min(s->lineCount - 1, s->firstLine + s->pageLines));
      return 0;
    case kGuiScrollThumb:
      ScrollTo(w, s, std::clamp(int32_t(a), 0, std::max(0, s->lineCount - 1)));
      return 0;
    default:
      break;
  }
  // The scroll and layout messages are handled above this test, so a read-only or disabled edit
  // can still be scrolled; the input below is for active edits.
  if (Inactive(w)) return 0;
  switch (message) {
    case kGuiTimer:
      if (GuiGetFocus() == w) {
        s->caretShown = !s->caretShown;
        RepaintCaret(w, s);
      } else {
        s->caretShown = 0;
      }
      return 0;
    case kGuiMouseMove:
      if (s->selecting) {
        int32_t index = IndexAt(w, s, int32_t(a), int32_t(b));
        s->last = index;
        // The ends are ordered around the fixed anchor, so dragging backwards works too: anchor 7
        // and index 3 select 3 to 7.
        s->selectionStart = std::min(s->anchor, index);
        s->selectionEnd = std::max(s->anchor, index);
        CaretFromIndex(w, s, index);
        KeepCaretVisible(w, s);
        SyncScrollBar(w, s);
        GuiInvalidateRect(w, &s->textRect);
      }
      return 0;
    case kGuiLeftDown: {
      int32_t index = IndexAt(w, s, int32_t(a), int32_t(b));
      s->selecting = 1;
      // The press starts an empty selection at the pointer; the caret itself moves on dragging or
      // release. In an edit without text the index is -1, which leaves no selection.
      s->anchor = s->last = s->selectionStart = s->selectionEnd = index;
      GuiSetCapture(w);
      SyncScrollBar(w, s);
      GuiInvalidateRect(w, &s->textRect);
      return 0;
    }
    case kGuiLeftUp:
      if (s->selecting) {
        s->selecting = 0;
        GuiReleaseCapture(w);
        // A press and release at one place is a plain click: the caret goes there and the empty
        // selection is dropped. An index of -1 leaves the caret alone.
        if (s->selectionStart == s->selectionEnd) {
          if (s->selectionStart >= 0) CaretFromIndex(w, s, s->selectionStart);
          s->selectionStart = s->selectionEnd = -1;
        }
      }
      SyncScrollBar(w, s);
      return 0;
    case kGuiKeyDown: {
      uint32_t scan = uint32_t(a), modifiers = uint32_t(b);
      if (modifiers & 0x3C00) return 0;
      if (!w->parent) return 0;
      // The parent sees the key first, with the modifiers in the high half and the scan code in
      // the low half, and swallows it by writing 0. Other changes to the word have no effect, as
      // HandleKey gets the original values.
      uint32_t word = (modifiers << 16) | scan;
      GuiSendMessage(w->parent, kGuiKeyFilter, reinterpret_cast<GuiParam>(&word), GuiParam(intptr_t(w->id)));
      if (word == 0) return 0;
      // The parent's handler may have destroyed the edit, so it has to be registered and have its
      // state before the key is handled; the test after HandleKey has the same reason.
      if (!GuiRegistered(w) || !StateOf(w)) return 1;
      HandleKey(w, s, scan, modifiers);
      if (GuiRegistered(w) && StateOf(w)) SyncScrollBar(w, s);
      return 1;
    }
    case kGuiFocusLost:
      s->caretShown = 0;
      RepaintCaret(w, s);
      if (Ellipsis(w)) GuiInvalidateRect(w, &s->textRect);  // the shortened text returns
      // Sent last, because the parent may destroy the edit in answer; neither the window nor its
      // state is used afterwards.
      if (w->parent) GuiSendMessage(w->parent, kGuiEditFinished, 0, GuiParam(intptr_t(w->id)));
      return 0;
    case kGuiFocusGained:
      s->caretShown = 1;
      RepaintCaret(w, s);
      if (Ellipsis(w)) GuiInvalidateRect(w, &s->textRect);
      return 0;
    default:
      return 0;
  }
}
