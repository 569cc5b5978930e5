// Path and file utilities.
#include "app/path.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

size_t LastSep(const std::string& s) { return s.find_last_of("\\/"); }

void Put(char* out, const std::string& s) {
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
}

// The root of a path: the drive ("C:") or disc tag ("<CD2>") with the separator after it, or
// the leading separators of a path from the root of the disk; 0 for a relative path.
size_t RootLength(const std::string& s) {
  size_t n = 0;
  if (s.size() >= 2 && s[1] == ':') n = 2;
  else if (!s.empty() && s[0] == '<' && s.find('>') != std::string::npos) n = s.find('>') + 1;
  while (n < s.size() && IsSep(s[n])) ++n;
  return n;
}

bool Readable(const char* path) { return path && std::strlen(path) < kPathMax; }

}  // namespace

int PathSplit(const char* path, char* drive, char* folder, char* name, char* extension) {
  for (char* out : {drive, folder, name, extension})
    if (out) *out = 0;
  if (!Readable(path)) return 0;
  std::string copy = path;
  if (extension) {
    // The extension is taken from the last dot after the last separator, so that a dot in a
    // folder name ("C:\GAME.V2\README") is not mistaken for one.
    size_t sep = LastSep(copy);
    size_t dot = copy.find_last_of('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
      Put(extension, copy.substr(dot));
      copy.resize(dot);
    }
  }
  if (!copy.empty() && IsSep(copy.back())) copy.pop_back();
  size_t sep = LastSep(copy);
  if (sep == std::string::npos) {
    Put(name, copy);
    copy.clear();
  } else {
    Put(name, copy.substr(sep + 1));
    copy.resize(sep + 1);
  }
  size_t start = 0;
  if (drive) {
    size_t end = copy.find('>');
    if (end == std::string::npos) end = copy.find(':');
    if (end != std::string::npos) {
      Put(drive, copy.substr(0, end + 1));
      start = end + 1;
    }
  }
  Put(folder, copy.substr(start));
  return 1;
}

int PathJoin(char* out, size_t size, const char* drive, const char* folder, const char* name, const char* extension) {
  std::string s;
  if (drive && *drive) {
    s += drive[0];
    s += ':';
  }
  if (folder && *folder) {
    s += folder;
    if (!IsSep(s.back())) s += '\\';
  }
  if (name && *name) {
    // A name that starts with a separator after a drive or folder ending in one keeps one.
    if (!s.empty() && IsSep(s.back()) && IsSep(name[0])) ++name;
    s += name;
  }
  if (extension && *extension) {
    if (extension[0] != '.') s += '.';
    s += extension;
  }
  if (!out || s.size() >= size) return 0;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 1;
}

int PathReplace(char* path, const char* text, const char* replacement, size_t size) {
  if (!path || !*path || !text || !*text) return 0;
  std::string in = path, out;
  size_t tl = std::strlen(text);
  bool replaced = false;
  for (size_t i = 0; i < in.size();) {
    if (in.compare(i, tl, text) == 0) {
      if (replacement) out += replacement;
      i += tl;
      replaced = true;
    } else {
      out += in[i++];
    }
  }
  if (!replaced || out.size() >= size) return 0;
  std::memcpy(path, out.c_str(), out.size() + 1);
  return 1;
}

int PathCollapse(char* path) {
  if (!path) return 1;
  std::string s = path;
  for (;;) {
    size_t pos = std::string::npos;
    for (size_t i = 0; i + 2 < s.size(); ++i)
      if (s[i] == '.' && s[i + 1] == '.' && IsSep(s[i + 2]) && (i == 0 || IsSep(s[i - 1]))) {
        pos = i;
        break;
      }
    if (pos == std::string::npos) break;
    // The last folder of what precedes "..\": from the separator before it.
    size_t end = pos;  // prefix is s[0, end), ending in a separator unless empty
    size_t cut = 0;
    if (end >= 2) {
      size_t prev = s.find_last_of("\\/", end - 2);
      cut = prev == std::string::npos ? 0 : prev + 1;
    }
    // Held to the root: a "..\" right after the drive or disc tag ("C:\..\DATA") removes
    // only itself, so the path keeps its drive and stays absolute.
    cut = std::max(cut, std::min(RootLength(s), pos));
    s.erase(cut, pos + 3 - cut);
  }
  // Doubled separators become one, except a leading network "\\".
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(i >= 3 && IsSep(s[i]) && IsSep(s[i - 1]))) out += s[i];
  std::memcpy(path, out.c_str(), out.size() + 1);
  return 1;
}

int PathMatchWildcard(const char* pattern, const char* name) {
  if (!pattern || !name) return 0;
  size_t pl = std::strlen(pattern), nl = std::strlen(name);
  if (pl < 1 || pl > 259 || nl < 1 || nl > 259) return 0;
  auto up = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  const char* p = pattern;
  const char* n = name;
  while (*p) {
    if (*p == '*') {
      char c = p[1];
      if (!c) return 1;  // a star at the end takes the rest
      while (*n && up(*n) != up(c)) ++n;
      if (!*n) return 0;
      ++p;  // now at c, which matches *n
      continue;
    }
    if (!*n) return 0;
    if (*p != '?' && up(*p) != up(*n)) return 0;
    ++p;
    ++n;
  }
  return *n == 0;
}

int PathHasWildcard(const char* path) { return path && std::strpbrk(path, "?*") ? 1 : 0; }

int PathFileExists(const char* path) {
  if (!path || !*path || PathHasWildcard(path)) return 0;
  FileInfo info = FilesStat(path);
  return info.exists && !info.isFolder;
}

int PathExists(const char* path) {
  if (!path || !*path) return 0;
  std::string p = path;
  if (p.size() > 1 && IsSep(p.back())) p.pop_back();
  if (PathHasWildcard(p.c_str())) {
    std::vector<FileFindEntry> found;
    return FilesFind(p.c_str(), found) && !found.empty();
  }
  return FilesStat(p.c_str()).exists;
}

int PathGetDrives(size_t size, char* buffer) {
  std::string list;
  for (char letter : FilesDrives()) {
    list += letter;
    list += ":\\";
    list += '\0';
  }
  list += '\0';
  if (buffer && size >= list.size()) std::memcpy(buffer, list.data(), list.size());
  return static_cast<int>(list.size() - 1);
}

int PathIsReadOnly(const char* path) {
  FileInfo info = FilesStat(path);
  return info.exists && info.readOnly;
}

int PathSetReadOnly(const char* path, int on) { return FilesSetReadOnly(path, on != 0) ? 1 : 0; }

int PathGetExeFolder(char* out, size_t size) {
  std::string folder = FilesExeFolder();
  if (folder.empty() || !out || folder.size() >= size) return 0;
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  return 1;
}

int PathDeleteFile(const char* path) {
  if (!path || !*path || PathHasWildcard(path)) return 1;
  FileInfo info = FilesStat(path);
  if (!info.exists || info.isFolder) return 1;
  if (info.readOnly && !FilesSetReadOnly(path, false)) return 0;
  return FilesDelete(path) ? 1 : 0;
}

int PathIsValidName(const char* name) {
  if (!name) return 0;
  return std::strpbrk(name, "/?*<>\"") ? 0 : 1;
}
