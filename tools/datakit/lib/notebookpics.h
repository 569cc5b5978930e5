// Data kit: the mission editor notebook's pictures: the page ("Notebook.bmp"), the three tab
// looks ("btab.bmp", "stab.bmp", "mtab.bmp", cells UTAB and DTAB) and the translucent text
// field ("Transsingleline.bmp", the frame cells of four states).
#pragma once

#include <filesystem>

namespace datakit {

void WriteNotebookPictures(const std::filesystem::path& folder);

}  // namespace datakit
