/*
 * Keeps the list of registered formats, runs their writers to build a sample installation, and
 * gives writers and checks their file and text helpers. Formats enter the list through Registrar
 * objects; WriteWorld then makes the folders, sorts the writers and runs them one after another on
 * the same layout, so a later one can use what an earlier one left. Failures to open or create a
 * file are thrown as std::runtime_error.
 */
#include "datakit/lib/datakit.h"

#include "app/mem.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace datakit {

// Registrars in different source files are constructed in no fixed order; the local static makes
// sure the list exists for whichever comes first.
std::vector<Format>& Formats() {
  static std::vector<Format> formats;
  return formats;
}

Layout MakeLayout(const fs::path& root) {
  Layout l{root, root / "BIN", root / "DATA", root / "MISSIONS", root / "UI"};
  for (const auto& p : {l.root, l.program, l.data, l.missions, l.ui}) fs::create_directories(p);
  return l;
}

// The pointers refer into the Formats() vector, so a writer must not register a format while this
// runs.
void WriteWorld(const fs::path& root, const std::vector<std::string>& leaveOut) {
  Layout layout = MakeLayout(root);
  std::vector<const Format*> writers;
  for (const auto& f : Formats())
    if (f.write && std::find(leaveOut.begin(), leaveOut.end(), f.name) == leaveOut.end()) writers.push_back(&f);
  // Equal orders are settled by name, which keeps the run independent of the order of
  // registration.
  std::stable_sort(writers.begin(), writers.end(), [](const Format* a, const Format* b) {
    return a->order != b->order ? a->order < b->order : a->name < b->name;
  });
  for (const Format* f : writers) f->write(layout);
}

void WriteFile(const fs::path& path, const void* data, size_t size) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) { WriteFile(path, text.data(), text.size()); }

std::vector<unsigned char> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Looks at one line at a time, past leading blanks. "[Guns]" counts as content only without
// `headings`, and a lone "/" always does.
bool TextHoldsContent(const std::vector<unsigned char>& bytes, bool headings) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    size_t first = at;
    while (first < end && (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\r')) ++first;
    const bool comment = first + 1 < end && bytes[first] == '/' && bytes[first + 1] == '/';
    const bool heading = headings && first < end && bytes[first] == '[';
    if (first < end && !comment && !heading) return true;
    at = end + 1;
  }
  return false;
}

// Bytes from 0x80 up pass, and so does an empty file.
bool LooksLikeText(const std::vector<unsigned char>& bytes) {
  for (unsigned char c : bytes)
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
  return true;
}

bool HasExtension(const fs::path& path, const char* ext) {
  std::string e = path.extension().string(), want = ext;
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(e) == lower(want);
}

}  // namespace datakit

namespace datakit {

FilmPoolScope::FilmPoolScope() {
  if (!PoolFILM) PoolFILM = PoolCreate(0), made_ = true;
}

// Only the scope that made the pool destroys it, so a nested scope leaves the outer one's pool
// alone.
FilmPoolScope::~FilmPoolScope() {
  if (made_) PoolDestroy(PoolFILM), PoolFILM = nullptr;
}

}  // namespace datakit
