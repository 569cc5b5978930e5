// TrueType text of the 2D layer: font files, faces resolved by name, glyphs rendered by
// FreeType in one bit per pixel, measuring and drawing with the layer's text formats.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/files.h"
#include "platform/gdi_internal.h"

namespace gdi {

namespace {

// Turns byte strings into pixels on a device context. CreateFont resolves a face name to a file,
// opens it with FreeType and fixes the pixel size; GlyphOf then renders characters on first use
// and keeps them in the font's table. Measuring and drawing both go through Advance, so their
// widths agree. DrawText strips prefixes, splits the text with LayOut, shortens lines if asked and
// hands each to DrawLine, which paints through the clip. One shared library record, guarded by its
// mutex, holds the FreeType handle and the added fonts.
struct Glyph {
  bool loaded = false;
  int32_t left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> on;  // rows × width, 1 where the pixel is set
};

// One entry per distinct path string; uses counts the AddFontResource calls not yet matched by
// RemoveFontResource.
struct AddedFile {
  std::string path;  // as given (a program path); the font is read from its host path
  std::string host;
  std::string family;  // upper case
  int uses = 0;
};

// The mutex guards the other members and also the FreeType calls on faces made from ft. It is not
// recursive, so code that holds it must not call GlyphOf or anything that measures text, since
// GlyphOf locks it too.
struct Library {
  std::mutex mutex;
  FT_Library ft = nullptr;
  std::vector<AddedFile> added;
  std::map<std::string, std::string> faceFiles;  // upper-case face → upper-case file name
};

Library& Lib() {
  static Library lib;
  return lib;
}

std::string Upper(const char* s) {
  std::string out = s ? s : "";
  // The cast matters: toupper is undefined for negative char values other than EOF, which bytes
  // from 0x80 up can be.
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Must be called with the mutex held. A failed start leaves ft null, so the next call tries again.
bool EnsureLibrary(Library& lib) {
  if (!lib.ft && FT_Init_FreeType(&lib.ft) != 0) lib.ft = nullptr;
  return lib.ft != nullptr;
}

// Returns the file of the closest installed font, or an empty string if fontconfig cannot start or
// finds nothing. The static initialiser registers the clean-up once, however often this runs.
std::string FontconfigMatch(const char* face, int32_t weight, bool italic) {
  std::string result;
  if (!FcInit()) return result;
  // fontconfig's configuration lives until the process ends, then is given back.
  static const bool released = (std::atexit([] { FcFini(); }), true);
  (void)released;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return result;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face && *face ? face : "sans"));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  if (italic) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
  // fontconfig expects both substitutions before a match: they apply the configured aliases and
  // fill in the properties the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &res);
  if (match) {
    FcChar8* file = nullptr;
    // The string belongs to the match pattern, so it is copied into result before the pattern is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      result = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}

}  // namespace

// Owns its FreeType face, which DeleteFont gives back. face may be null when no file could be
// opened; the metrics and advances are then zero and nothing is drawn. The glyph table is indexed
// by the text byte, not by code point.
struct Font {
  std::string path;
  FT_Face face = nullptr;
  bool embolden = false;
  int32_t ascent = 0, descent = 0, height = 0;
  Glyph glyphs[256];
};

// Maps a Windows-1252 byte to Unicode. Only 0x80 to 0x9F differ from Latin-1: 0x93 reads entry 19
// and gives 0x201C. The five unassigned bytes, such as 0x81, map to themselves.
uint32_t CodePoint1252(unsigned char c) {
  static const uint16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
  return c;
}

int AddFontResource(const char* path) {
  if (!path || !*path) return 0;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (!EnsureLibrary(lib)) return 0;
  // A path already added only gains a use; the comparison is exact, so another spelling of the
  // same file becomes its own entry.
  for (AddedFile& f : lib.added)
    if (f.path == path) return ++f.uses, 1;
  std::string host = FilesHostPath(path, true);
  if (host.empty()) host = path;
  FT_Face face = nullptr;
  // The face is opened just to prove that the file is a readable font and to learn its family
  // name; each Font later opens its own.
  if (FT_New_Face(lib.ft, host.c_str(), 0, &face) != 0 || !face) return 0;
  AddedFile f;
  f.path = path;
  f.host = host;
  f.family = Upper(face->family_name);
  f.uses = 1;
  FT_Done_Face(face);
  lib.added.push_back(f);
  return 1;
}

int RemoveFontResource(const char* path) {
  if (!path) return 0;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  for (size_t i = 0; i < lib.added.size(); ++i)
    if (lib.added[i].path == path) {
      // The entry goes only with its last use. Fonts already created keep working, as they hold
      // their own path and face.
      if (--lib.added[i].uses <= 0) lib.added.erase(lib.added.begin() + long(i));
      return 1;
    }
  return 0;
}

void SetFaceFile(const char* face, const char* fileName) {
  if (!face) return;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (!fileName || !*fileName) lib.faceFiles.erase(Upper(face));
  else lib.faceFiles[Upper(face)] = Upper(BaseName(fileName).c_str());
}

// Returns null if memory or FreeType is unavailable, but a font without a face if no file can be
// opened. The unnamed parameters have no effect.
Font* CreateFont(int32_t height, int32_t width, int32_t, int32_t, int32_t weight, uint32_t italic, uint32_t, uint32_t,
                 uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char* faceName) {
  Library& lib = Lib();
  std::unique_ptr<Font> font(new (std::nothrow) Font);
  if (!font) return nullptr;
  {
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (!EnsureLibrary(lib)) return nullptr;
    std::string want = Upper(faceName);
    // Added fonts win over installed ones: first by family name, then through the face-to-file
    // pairing, and only then by asking fontconfig, which runs without the lock.
    for (const AddedFile& f : lib.added)
      if (f.family == want) { font->path = f.host; break; }
    if (font->path.empty()) {
      auto pair = lib.faceFiles.find(want);
      if (pair != lib.faceFiles.end())
        for (const AddedFile& f : lib.added)
          if (Upper(BaseName(f.path).c_str()) == pair->second) { font->path = f.host; break; }
    }
  }
  if (font->path.empty()) font->path = FontconfigMatch(faceName, weight, italic);
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (!font->path.empty() && FT_New_Face(lib.ft, font->path.c_str(), 0, &font->face) != 0) font->face = nullptr;
  if (font->face) {
    // A negative height gives the em size directly, a positive one the cell height, and zero falls
    // back to 16 pixels. Widening to 64 bits before negating keeps the lowest int32_t value from
    // overflowing.
    uint32_t pixels = height < 0 ? uint32_t(-int64_t(height)) : height > 0 ? uint32_t(height) : 16u;
    pixels = std::clamp(pixels, 1u, 512u);
    if (height > 0 && font->face->units_per_EM) {
      // A cell height: scale so that ascender plus descender make it.
      double cell = double(font->face->ascender - font->face->descender) / font->face->units_per_EM;
      // With ascender 1900, descender -500 and 2048 units per em, cell is about 1.17, so a height
      // of 24 gives an em size of 20 pixels.
      if (cell > 0) pixels = std::max(1u, uint32_t(pixels / cell + 0.5));
    }
    FT_Set_Pixel_Sizes(font->face, 0, pixels);
    if (width > 0 && FT_Load_Char(font->face, 'x', FT_LOAD_TARGET_MONO) == 0) {
      // A width asks for narrower or wider glyphs of the same height: the average character
      // (the 'x', as the metrics report it) is scaled to that many pixels.
      int64_t natural = (font->face->glyph->advance.x + 32) >> 6;
      // If the 'x' is naturally 8 pixels wide at size 16 and width is 6, the horizontal size
      // becomes (16 * 6 + 4) / 8 = 12 while the vertical size stays 16.
      if (natural > 0)
        FT_Set_Pixel_Sizes(font->face, uint32_t(std::clamp<int64_t>((int64_t(pixels) * width + natural / 2) / natural, 1, 512)),
                           pixels);
    }
    // Bold is synthesised only when the chosen file is not bold already, or the strokes would be
    // thickened twice.
    font->embolden = weight >= 700 && !(font->face->style_flags & FT_STYLE_FLAG_BOLD);
    // These metrics are in 1/64 pixel and follow the size set above, so they must be read after
    // the last size change. Adding 63 rounds up, so a fraction of a pixel still gets a whole row.
    font->ascent = int32_t((font->face->size->metrics.ascender + 63) >> 6);
    font->descent = int32_t((-font->face->size->metrics.descender + 63) >> 6);
    font->height = font->ascent + font->descent;
  }
  return font.release();
}

// Takes the lock because FreeType faces of one library must not be opened and closed at the same
// time. A context holds only a plain pointer to its font, so it must not use the font after this.
void DeleteFont(Font* font) {
  if (!font) return;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (font->face) FT_Done_Face(font->face);
  delete font;
}

const char* FontFilePath(const Font* font) { return font ? font->path.c_str() : ""; }

namespace {

const Glyph& GlyphOf(Font* font, unsigned char c) {
  Glyph& g = font->glyphs[c];
  if (g.loaded) return g;
  // Set before loading, so a character that fails is not tried again and stays an empty glyph with
  // no advance.
  g.loaded = true;
  if (!font->face) return g;
  std::lock_guard<std::mutex> lock(Lib().mutex);
  FT_GlyphSlot slot = font->face->glyph;
  if (FT_Load_Char(font->face, CodePoint1252(c), FT_LOAD_TARGET_MONO) != 0) return g;
  // Emboldening works on the loaded outline and also widens the advance, so it has to come before
  // rendering and before the advance is read.
  if (font->embolden) FT_GlyphSlot_Embolden(slot);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
  g.advance = int32_t((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int32_t(slot->bitmap.width);
  g.rows = int32_t(slot->bitmap.rows);
  // The pixels are copied out because the face has a single glyph slot, which the next load
  // overwrites.
  g.on.assign(size_t(g.width) * size_t(g.rows), 0);
  for (int32_t y = 0; y < g.rows; ++y) {
    const uint8_t* row = slot->bitmap.buffer + int64_t(y) * slot->bitmap.pitch;
    // One-bit rows store the leftmost pixel in the highest bit: x = 10 reads byte 1 and shifts it
    // right by 5. Other bitmaps have a byte per pixel and are cut at half intensity.
    for (int32_t x = 0; x < g.width; ++x)
      if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128)
        g.on[size_t(y) * size_t(g.width) + size_t(x)] = 1;
  }
  return g;
}

int32_t Advance(Font* font, unsigned char c) {
  // Line-break bytes take no width, whatever glyph the font has for them.
  if (c == '\r' || c == '\n') return 0;
  return GlyphOf(font, c).advance;
}

int32_t WidthOf(Font* font, const char* text, size_t n) {
  int32_t w = 0;
  for (size_t i = 0; i < n; ++i) w += Advance(font, static_cast<unsigned char>(text[i]));
  return w;
}

// Draws one line with its top-left at device (x, y), cut to the device rectangle `limit`
// (unless null) and the context's clip.
void DrawLine(DC* dc, Font* font, int32_t x, int32_t y, const std::string& line, const Rect* limit) {
  Target t = dc->target();
  if (!t.bits || !font->face) return;
  int32_t width = WidthOf(font, line.data(), line.size());
  Rect box{x, y, x + width, y + font->height};
  Rect bounds = limit ? IntersectRects(box, *limit) : box;
  // The background of the whole line is filled before the first glyph; filling it per character
  // would erase parts of a glyph that reach into its neighbour's cell.
  if (dc->bkMode == kOpaque && !bounds.Empty()) {
    uint32_t bk = NativeOf(t, dc->bkColour);
    // WriteNative checks no bounds, so pixels are written only inside the pieces given here, which
    // are already cut to the target.
    ForEachClipped(dc, bounds, [&](const Rect& piece) {
      for (int32_t py = piece.top; py < piece.bottom; ++py)
        for (int32_t px = piece.left; px < piece.right; ++px) WriteNative(t, px, py, bk);
    });
  }
  uint32_t v = NativeOf(t, dc->textColour);
  int32_t pen = x, baseline = y + font->ascent;
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    const Glyph& g = GlyphOf(font, c);
    if (g.width > 0 && g.rows > 0) {
      // top counts upwards from the baseline. With y = 100, ascent 12 and top 9, the baseline is
      // 112 and the first glyph row lands on 103.
      Rect gr{pen + g.left, baseline - g.top, pen + g.left + g.width, baseline - g.top + g.rows};
      Rect cut = limit ? IntersectRects(gr, *limit) : gr;
      if (!cut.Empty())
        ForEachClipped(dc, cut, [&](const Rect& piece) {
          for (int32_t py = piece.top; py < piece.bottom; ++py) {
            // Rows and columns are taken relative to the uncut glyph rectangle, so a clipped piece
            // still shows the right part of the glyph.
            const uint8_t* row = g.on.data() + size_t(py - gr.top) * size_t(g.width);
            for (int32_t px = piece.left; px < piece.right; ++px)
              if (row[px - gr.left]) WriteNative(t, px, py, v);
          }
        });
    }
    pen += Advance(font, c);
  }
}

// Drops single ampersands and turns a doubled one into one: "&Save && Exit" becomes "Save & Exit".
std::string StripPrefix(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') { out += '&'; ++i; }
      continue;
    }
    out += s[i];
  }
  return out;
}

// Removes characters from the end until the rest and the dots fit. If not even the dots fit, they
// are returned alone and may exceed maxWidth.
std::string EndEllipsis(Font* font, const std::string& s, int32_t maxWidth) {
  if (WidthOf(font, s.data(), s.size()) <= maxWidth) return s;
  const std::string dots = "...";
  int32_t dw = WidthOf(font, dots.data(), dots.size());
  size_t n = s.size();
  while (n > 0 && WidthOf(font, s.data(), n) + dw > maxWidth) --n;
  return s.substr(0, n) + dots;
}

// Keeps the last path component with its separator and shortens what comes before it, so
// "C:\games\data\a.txt" may become "C:\gam...\a.txt". If dropping the whole front is not enough,
// the end is cut as well.
std::string PathEllipsis(Font* font, const std::string& s, int32_t maxWidth) {
  if (WidthOf(font, s.data(), s.size()) <= maxWidth) return s;
  size_t cut = s.find_last_of("\\/");
  std::string tail = cut == std::string::npos ? s : s.substr(cut);
  std::string head = cut == std::string::npos ? std::string() : s.substr(0, cut);
  const std::string dots = "...";
  while (!head.empty()) {
    head.pop_back();
    std::string t = head + dots + tail;
    if (WidthOf(font, t.data(), t.size()) <= maxWidth) return t;
  }
  return EndEllipsis(font, dots + tail, maxWidth);
}

// Single-line format joins the text by dropping its line breaks. Otherwise each line break ends a
// paragraph, and paragraphs are wrapped only with kDtWordBreak and a positive width. Empty text
// still gives one empty line.
std::vector<std::string> LayOut(Font* font, const std::string& text, uint32_t format, int32_t width) {
  std::vector<std::string> lines;
  if (format & kDtSingleLine) {
    std::string one;
    for (char c : text)
      if (c != '\r' && c != '\n') one += c;
    lines.push_back(one);
    return lines;
  }
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of("\r\n", start);
    std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!(format & kDtWordBreak) || width <= 0) {
      lines.push_back(para);
    } else {
      // Break at blanks; a word wider than the line stands alone on its line.
      size_t pos = 0;
      if (para.empty()) lines.push_back(std::string());
      while (pos < para.size()) {
        size_t lineEnd = pos, lastBreak = std::string::npos;
        while (lineEnd < para.size()) {
          // The second condition lets a line take at least one character even when that is wider
          // than the line.
          if (WidthOf(font, para.data() + pos, lineEnd - pos + 1) > width && lineEnd > pos) break;
          if (para[lineEnd] == ' ') lastBreak = lineEnd;
          ++lineEnd;
        }
        // At 10 pixels per character and a width of 60, "ab cd ef" overflows at 'e' and goes back
        // to the blank before it, giving "ab cd" and "ef". With no blank to go back to, the line
        // runs on to the end of the word.
        if (lineEnd < para.size()) {
          if (lastBreak != std::string::npos && lastBreak >= pos) {
            lineEnd = lastBreak;
          } else {
            while (lineEnd < para.size() && para[lineEnd] != ' ') ++lineEnd;
          }
        }
        lines.push_back(para.substr(pos, lineEnd - pos));
        pos = lineEnd;
        while (pos < para.size() && para[pos] == ' ') ++pos;
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
    // A carriage return followed by a line feed counts as one break; otherwise each pair would add
    // an empty line.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace

bool GetTextExtent(const DC* dc, const char* text, int count, Size* out) {
  return GetTextExtentEx(dc, text, count, 0, nullptr, nullptr, out);
}

bool GetTextExtentEx(const DC* dc, const char* text, int count, int32_t maxWidth, int* fit, int32_t* positions,
                     Size* out) {
  // A negative count is refused here, whereas DrawText and TextOut take it to mean text that ends
  // at a zero byte.
  if (!dc || !dc->font || !text || count < 0) return false;
  Font* font = dc->font;
  int32_t w = 0;
  int fitted = 0;
  for (int i = 0; i < count; ++i) {
    w += Advance(font, static_cast<unsigned char>(text[i]));
    if (positions) positions[i] = w;
    // positions holds running totals and fit the number of characters within maxWidth: advances 7,
    // 8 and 6 with a limit of 15 give positions 7, 15, 21 and a fit of 2.
    if (w <= maxWidth) fitted = i + 1;
  }
  if (fit) *fit = fitted;
  if (out) *out = {w, font->height};
  return true;
}

bool GetTextMetrics(const DC* dc, TextMetrics* out) {
  if (!dc || !dc->font || !out) return false;
  Font* f = dc->font;
  out->height = f->height;
  out->ascent = f->ascent;
  out->descent = f->descent;
  out->averageWidth = Advance(f, 'x');
  // Rounded up from 1/64 pixel, so the reported maximum is not below the face's own value.
  out->maxWidth = f->face ? int32_t((f->face->size->metrics.max_advance + 63) >> 6) : 0;
  return true;
}

int DrawText(DC* dc, const char* text, int count, Rect* r, uint32_t format) {
  if (!dc || !dc->font || !text || !r) return 0;
  Font* font = dc->font;
  std::string s = count < 0 ? std::string(text) : std::string(text, size_t(count));
  if (!(format & kDtNoPrefix)) s = StripPrefix(s);
  int32_t width = r->right - r->left;
  std::vector<std::string> lines = LayOut(font, s, format, width);
  if (format & kDtEndEllipsis)
    for (auto& l : lines) l = EndEllipsis(font, l, width);
  else if (format & kDtPathEllipsis)
    for (auto& l : lines) l = PathEllipsis(font, l, width);
  int32_t lineHeight = font->height;
  int32_t total = lineHeight * int32_t(lines.size());
  // Measures without drawing: the left and top edges stay, and right and bottom move to enclose
  // the laid-out lines. Wrapping and ellipses have already used the width the caller passed in.
  if (format & kDtCalcRect) {
    int32_t widest = 0;
    for (auto& l : lines) widest = std::max(widest, WidthOf(font, l.data(), l.size()));
    r->right = r->left + widest;
    r->bottom = r->top + total;
    return total;
  }
  int32_t y = r->top;
  // Vertical alignment applies to single-line text only; other text starts at the top of the
  // rectangle.
  if (format & kDtSingleLine) {
    if (format & kDtBottom) y = r->bottom - lineHeight;
    else if (format & kDtVCenter) y = r->top + (r->bottom - r->top - lineHeight) / 2;
  }
  // DrawLine works in device coordinates, so the limit is shifted by the context's origin just as
  // the line positions are.
  Rect limit{r->left + dc->origin.x, r->top + dc->origin.y, r->right + dc->origin.x, r->bottom + dc->origin.y};
  for (auto& l : lines) {
    int32_t w = WidthOf(font, l.data(), l.size());
    int32_t x = r->left;
    if (format & kDtRight) x = r->right - w;
    else if (format & kDtCenter) x = r->left + (width - w) / 2;
    DrawLine(dc, font, x + dc->origin.x, y + dc->origin.y, l, (format & kDtNoClip) ? nullptr : &limit);
    y += lineHeight;
  }
  return total;
}

int TextOut(DC* dc, int32_t x, int32_t y, const char* text, int count) {
  if (!dc || !dc->font || !text) return 0;
  std::string s = count < 0 ? std::string(text) : std::string(text, size_t(count));
  // The text is drawn as one line with no limit rectangle, so only the target and the context's
  // clip cut it.
  DrawLine(dc, dc->font, x + dc->origin.x, y + dc->origin.y, s, nullptr);
  return 1;
}

}  // namespace gdi
