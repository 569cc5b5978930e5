// The data kit: writes small, valid files in every format the game reads, and checks files
// with the game's own readers. Each format registers itself from its own source file:
//
//   static const datakit::Registrar reg{datakit::Format{...}};
//
// `datakit write DIR` lays out a sample installation and runs every registered writer on it;
// `datakit check FILE...` hands each file to the first format that claims it;
// `datakit seed TARGET DIR` writes seed inputs for the fuzz target TARGET.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace datakit {

namespace fs = std::filesystem;

// The folders of a sample installation under its root.
struct Layout {
  fs::path root;     // installation folder: the game's current folder once started
  fs::path program;  // BIN: the folder the program is started in
  fs::path data;     // DATA
  fs::path missions; // MISSIONS
  fs::path ui;       // UI
};

Layout MakeLayout(const fs::path& root);  // creates the folders; throws on failure

struct Format {
  std::string name;         // short name, e.g. "archive"
  std::string description;  // one line for `datakit help`
  // Lays this format's files into the sample installation. Lower order runs first.
  std::function<void(const Layout&)> write;
  int order = 100;
  // True when this format reads the file (by name or content).
  std::function<bool(const fs::path&)> claims;
  // Reads the file with the game's reader; prints what it found to `report`.
  // Returns true when the file is valid; false with the reason in `report`.
  std::function<bool(const fs::path&, std::string& report)> check;
  // Writes seed inputs for fuzz targets; key: target name.
  std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> seeds;
};

std::vector<Format>& Formats();

struct Registrar {
  explicit Registrar(Format f) { Formats().push_back(std::move(f)); }
};

// Runs the layout and every writer, but those of the formats named in `leaveOut` (tests that
// need no movies leave out the slowest). Throws std::runtime_error on failure.
void WriteWorld(const fs::path& root, const std::vector<std::string>& leaveOut = {});

// Small helpers shared by the writers.
void WriteFile(const fs::path& path, const void* data, size_t size);
void WriteText(const fs::path& path, const std::string& text);
std::vector<unsigned char> ReadFile(const fs::path& path);  // throws on failure
bool HasExtension(const fs::path& path, const char* ext);   // case-insensitive, ext with dot
// True when a text file holds something besides blank lines, "//" comments and (with
// `headings`) "[...]" heading lines: a check that read no record from it read nothing of it.
bool TextHoldsContent(const std::vector<unsigned char>& bytes, bool headings);
// True when the bytes can be a text file: no control characters but tab, line feed and
// carriage return.
bool LooksLikeText(const std::vector<unsigned char>& bytes);

// The file pool the token reader takes its line buffer and file images from, made for the
// scope when the program has none (the data kit's commands run without the game's start-up).
class FilmPoolScope {
 public:
  FilmPoolScope();
  ~FilmPoolScope();
  FilmPoolScope(const FilmPoolScope&) = delete;
  FilmPoolScope& operator=(const FilmPoolScope&) = delete;

 private:
  bool made_ = false;
};

}  // namespace datakit
