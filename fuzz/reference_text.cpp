// Fuzz target: the reference viewer's contents reader and page-file reader over arbitrary bytes,
// and the page layout of every page read, through a sink that measures each character alike.
#include <cstdint>
#include <string>

#include "frontend/reference/reference.h"

namespace {

class Sink : public RefTextSink {
 public:
  int32_t Width(int font, std::string_view text) override { return int32_t(text.size()) * (font == kRefFontSmall ? 5 : 7); }
  int32_t Height(int font) override { return font == kRefFontSmall ? 13 : 16; }
  void Draw(int font, int32_t x, int32_t y, std::string_view text) override {
    // Every run lies in one of the three columns, or is the caption.
    if (font != kRefFontSmall && (x < 31 || x > 531 + 232 || y < 131 || y > 527)) __builtin_trap();
    drawn += text.size();
  }
  size_t drawn = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<RefTocLine> lines = RefTocParse(text);
  int32_t entries = 0;
  for (const RefTocLine& l : lines)
    if (!l.section && l.number != entries++) __builtin_trap();
  if (entries > kRefMaxEntries) __builtin_trap();
  for (char& c : text)
    if (c == '\r' || c == '\t') c = ' ';
  RefPageRecord pages[kRefMaxPages];
  int32_t count = RefPageParse(text, pages);
  if (count < 0 || count > kRefMaxPages) __builtin_trap();
  for (int32_t i = 0; i < count; ++i) {
    if (pages[i].textStart > text.size() || pages[i].pictureName[kRefPictureNameMax] != 0) __builtin_trap();
    Sink sink;
    RefLayoutPage(std::string_view(text).substr(pages[i].textStart), pages[i], i + 1 == count, sink);
    RefLargePictureName(pages[i].pictureName);
  }
  return 0;
}
