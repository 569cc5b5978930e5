// Data kit: the reference viewer's data (the twelve ".toc" contents files, their page files,
// the pictures of the topic and page screens and the test-flight missions), `datakit check` of
// contents and page files, and the `ref` row of `datakit screen`.
#pragma once

#include <string>
#include <vector>

#include "gui/gui.h"

namespace datakit {

// One line of a contents file: a section title, or an entry with its page file ("" for an
// entry without "[file]").
struct TocSpec {
  bool section = false;
  std::string text;
  std::string file;
};
// The contents text, CR LF line ends, ending with "[endfile]".
std::string TocText(const std::vector<TocSpec>& lines);

// One page of a page file: its picture (beside the text, or alone with `imageOnly`), caption
// and text (lines separated by "\n"; written with CR LF).
struct PageSpec {
  std::string picture;
  bool imageOnly = false;
  std::string caption;
  std::string text;
};
std::string PageFileText(const std::vector<PageSpec>& pages);

// The P-51 topic's contents and its "Development" entry of three pages.
std::vector<TocSpec> P51Contents();
std::vector<PageSpec> P51Development();

// `datakit screen ref TOPIC`.
bool RefScreenArgument(const std::string& value, std::string* why);
bool RefScreenOpen(GuiWindow* root, std::string* error);
void RefScreenDump(std::vector<std::string>* lines);
std::string RefScreenClosing();

}  // namespace datakit
