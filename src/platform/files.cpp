// Files with Windows path rules over POSIX calls and mmap.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

namespace {

struct FilesState {
  std::mutex lock;
  std::optional<std::string> cdOverride[4];
  bool cdOverridden[4] = {false, false, false, false};
  std::optional<std::string> exeOverride;
};

FilesState& S() {
  static FilesState* s = new FilesState;
  return *s;
}

// Host folder of CD-ROM drive n (1..4), "" when not configured.
std::string CdFolder(int n) {
  if (n < 1 || n > 4) return {};
  {
    std::lock_guard<std::mutex> g(S().lock);
    if (S().cdOverridden[n - 1]) return S().cdOverride[n - 1].value_or("");
  }
  char var[8] = "KQ7_CD0";
  var[6] = static_cast<char>('0' + n);
  const char* v = std::getenv(var);
  return v ? v : "";
}

char CdLetter(int n) { return static_cast<char>('C' + n); }  // D: .. G:

int CdOfLetter(char letter) {
  int u = std::toupper(static_cast<unsigned char>(letter));
  return u >= 'D' && u <= 'G' ? u - 'C' : 0;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool HasWild(const std::string& s) { return s.find_first_of("?*") != std::string::npos; }

bool Exists(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name);

std::string Folded(const std::string& name) {
  std::string f = name;
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f;
}

// The listings of the folders read for look-ups whose case differs from the file's and for
// wildcard finds: per folder, each folded name with its spellings on disk (sorted, so the first
// is the one a look-up gives). Read once, brought up to date by the program's own creates,
// renames and deletes (FilesNoteCreated, FilesNoteRemoved), and read again when a name is not
// found in it, or a spelling it gives has gone, unless the folder is known unchanged since: its
// modification time is the one seen before the read, and that lay over a second before the
// read (a change within the same tick of the file system's clock could leave the time as it
// was). (Each such look-up read the whole folder: 2,192 reads of the 781-entry data folder at
// start.)
struct Listing {
  std::unordered_map<std::string, std::set<std::string>> names;
  timespec modified{};  // the folder's, seen before it was read
  bool settled = false;  // `modified` lay over a second before the read
};

struct Listings {
  std::mutex lock;
  std::unordered_map<std::string, Listing> folders;
  uint64_t reads = 0;
};

Listings& L() {
  static Listings* l = new Listings;
  return *l;
}

std::string ListedFolder(const std::string& folder) {
  std::string key = folder.empty() ? "." : folder;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// The spelling the listing gives for the name; held under the lock.
std::optional<std::string> Listed(const Listing& listing, const std::string& folded) {
  auto it = listing.names.find(folded);
  if (it == listing.names.end() || it->second.empty()) return std::nullopt;
  return *it->second.begin();
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether the folder's listing is held and the folder unchanged since it was read; held under the lock.
bool Unchanged(const std::string& key, const Listing** out) {
  auto it = L().folders.find(key);
  if (it == L().folders.end() || !it->second.settled) return false;
  struct stat st;
  if (::stat(key.c_str(), &st) != 0 || !SameTime(st.st_mtim, it->second.modified)) return false;
  *out = &it->second;
  return true;
}

// Reads the folder's listing and keeps it; null when the folder cannot be read. Held under the lock.
const Listing* ReadListing(const std::string& key) {
  ++L().reads;
  Listing listing;
  struct stat st;
  DIR* d = ::stat(key.c_str(), &st) == 0 ? ::opendir(key.c_str()) : nullptr;
  if (!d) {
    L().folders.erase(key);
    return nullptr;
  }
  listing.modified = st.st_mtim;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  listing.settled = now.tv_sec - st.st_mtim.tv_sec > 1;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    listing.names[Folded(e->d_name)].insert(e->d_name);
  }
  ::closedir(d);
  Listing& kept = L().folders[key];
  kept = std::move(listing);
  return &kept;
}

// The entry of `folder` that is `name` without regard to case; exact spelling first, and of
// the other spellings the lowest in byte order.
std::optional<std::string> FindComponent(const std::string& folder, const std::string& name) {
  if (Exists(Join(folder, name))) return name;
  const std::string key = ListedFolder(folder), folded = Folded(name);
  std::lock_guard<std::mutex> g(L().lock);
  auto it = L().folders.find(key);
  if (it != L().folders.end()) {
    std::optional<std::string> listed = Listed(it->second, folded);
    // A spelling that has gone since (another program removed or renamed it) reads the folder again.
    if (listed && Exists(Join(folder, *listed))) return listed;
    const Listing* same = nullptr;
    if (!listed && Unchanged(key, &same)) return std::nullopt;
  }
  const Listing* listing = ReadListing(key);
  if (!listing) return std::nullopt;
  return Listed(*listing, folded);
}

// Splits a host path into its folder and last name; false when it has no name.
bool SplitHost(const std::string& host, std::string* folder, std::string* name) {
  size_t cut = host.find_last_of('/');
  *folder = ListedFolder(cut == std::string::npos ? "" : (cut == 0 ? "/" : host.substr(0, cut)));
  *name = cut == std::string::npos ? host : host.substr(cut + 1);
  return !name->empty() && *name != "." && *name != "..";
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Matches a name against a wildcard pattern without regard to case.
bool WildMatch(const char* p, const char* s) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == '?' ||
               std::toupper(static_cast<unsigned char>(*p)) == std::toupper(static_cast<unsigned char>(*s))) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

}  // namespace

void FilesSetCdFolder(int n, const char* hostFolder) {
  if (n < 1 || n > 4) return;
  std::lock_guard<std::mutex> g(S().lock);
  S().cdOverridden[n - 1] = hostFolder != nullptr;
  S().cdOverride[n - 1] = hostFolder ? std::optional<std::string>(hostFolder) : std::nullopt;
}

std::vector<char> FilesDrives() {
  std::vector<char> drives{'C'};
  for (int n = 1; n <= 4; ++n)
    if (!CdFolder(n).empty()) drives.push_back(CdLetter(n));
  return drives;
}

bool FilesDriveIsCdrom(char letter) {
  int n = CdOfLetter(letter);
  return n && !CdFolder(n).empty();
}

std::string FilesHostPath(const char* path, bool mustExist) {
  if (!path || !*path) return {};
  std::string p = path;
  std::string root;  // host folder the path starts from ("" = the current folder)
  size_t i = 0;
  if (p.size() >= 5 && p.compare(0, 3, "<CD") == 0 && p[3] >= '1' && p[3] <= '4' && p[4] == '>') {
    root = CdFolder(p[3] - '0');
    if (root.empty()) return {};
    i = 5;
  } else if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    if (letter == 'C') {
      root = "/";
    } else if (int n = CdOfLetter(letter)) {
      root = CdFolder(n);
      if (root.empty()) return {};
    } else {
      return {};
    }
    i = 2;
  } else if (IsSep(p[0])) {
    root = "/";
  }
  // Components.
  std::string host = root;
  bool resolving = true;
  while (i < p.size()) {
    while (i < p.size() && IsSep(p[i])) ++i;
    size_t j = i;
    while (j < p.size() && !IsSep(p[j])) ++j;
    if (j == i) break;
    std::string comp = p.substr(i, j - i);
    i = j;
    if (comp == ".") continue;
    if (comp == "..") {
      host = host.empty() ? ".." : Join(host, "..");
      continue;
    }
    if (resolving && !HasWild(comp)) {
      if (auto found = FindComponent(host, comp)) {
        host = Join(host, *found);
        continue;
      }
    }
    if (mustExist) return {};
    resolving = false;
    host = Join(host, comp);
  }
  if (host.empty()) host = ".";
  if (mustExist && !Exists(host)) return {};
  return host;
}

FileInfo FilesStat(const char* path) {
  FileInfo info;
  std::string host = FilesHostPath(path, true);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return info;
  info.exists = true;
  info.isFolder = S_ISDIR(st.st_mode);
  info.readOnly = (st.st_mode & S_IWUSR) == 0;
  info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

bool FilesFind(const char* pathWithPattern, std::vector<FileFindEntry>& out) {
  out.clear();
  if (!pathWithPattern || !*pathWithPattern) return false;
  std::string p = pathWithPattern;
  size_t cut = p.find_last_of("\\/");
  std::string folder, pattern;
  if (cut == std::string::npos) {
    // "C:*.x" or "<CD1>*.x" keep their drive part as the folder.
    size_t drive = 0;
    if (p.size() >= 5 && p.compare(0, 3, "<CD") == 0 && p[4] == '>') drive = 5;
    else if (p.size() >= 2 && p[1] == ':') drive = 2;
    folder = p.substr(0, drive);
    pattern = p.substr(drive);
  } else {
    folder = p.substr(0, cut + 1);
    pattern = p.substr(cut + 1);
  }
  std::string hostFolder = folder.empty() ? "." : FilesHostPath(folder.c_str(), true);
  if (hostFolder.empty()) return false;
  if (pattern.empty()) pattern = "*";
  // The folder's listing, read again unless it is known unchanged.
  std::vector<std::string> names;
  {
    const std::string key = ListedFolder(hostFolder);
    std::lock_guard<std::mutex> g(L().lock);
    const Listing* listing = nullptr;
    if (!Unchanged(key, &listing)) listing = ReadListing(key);
    if (!listing) return false;
    for (const auto& [folded, spellings] : listing->names)
      for (const std::string& name : spellings)
        if (WildMatch(pattern.c_str(), name.c_str())) names.push_back(name);
  }
  for (std::string& name : names) {
    FileFindEntry entry;
    struct stat st;
    if (::stat(Join(hostFolder, name).c_str(), &st) == 0) {
      entry.isFolder = S_ISDIR(st.st_mode);
      entry.size = static_cast<uint64_t>(st.st_size);
    }
    entry.name = std::move(name);
    out.push_back(std::move(entry));
  }
  std::sort(out.begin(), out.end(), [](const FileFindEntry& a, const FileFindEntry& b) { return a.name < b.name; });
  return true;
}

bool FilesSetReadOnly(const char* path, bool on) {
  std::string host = FilesHostPath(path, true);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  mode = on ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return ::chmod(host.c_str(), mode) == 0;
}

bool FilesDelete(const char* path) {
  std::string host = FilesHostPath(path, true);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (::unlink(host.c_str()) != 0) return false;
  FilesNoteRemoved(host);
  return true;
}

void FilesNoteCreated(const std::string& hostPath) {
  std::string folder, name;
  if (!SplitHost(hostPath, &folder, &name)) return;
  std::lock_guard<std::mutex> g(L().lock);
  auto it = L().folders.find(folder);
  if (it != L().folders.end()) it->second.names[Folded(name)].insert(name);

}

void FilesNoteRemoved(const std::string& hostPath) {
  std::string folder, name;
  if (!SplitHost(hostPath, &folder, &name)) return;
  std::lock_guard<std::mutex> g(L().lock);
  auto it = L().folders.find(folder);
  if (it == L().folders.end()) return;
  auto entry = it->second.names.find(Folded(name));
  if (entry == it->second.names.end()) return;
  entry->second.erase(name);
  if (entry->second.empty()) it->second.names.erase(entry);
}

bool FilesRename(const std::string& fromHost, const std::string& toHost) {
  if (std::rename(fromHost.c_str(), toHost.c_str()) != 0) return false;
  FilesNoteRemoved(fromHost);
  FilesNoteCreated(toHost);
  return true;
}

uint64_t FilesListingReads() {
  std::lock_guard<std::mutex> g(L().lock);
  return L().reads;
}

std::string FilesWindowsPath(const std::string& hostPath) {
  std::string w = hostPath;
  for (char& c : w)
    if (c == '/') c = '\\';
  if (!w.empty() && w[0] == '\\') w = "C:" + w;
  return w;
}

std::string FilesExeFolder() {
  {
    std::lock_guard<std::mutex> g(S().lock);
    if (S().exeOverride) return *S().exeOverride;
  }
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  size_t cut = exe.find_last_of('/');
  if (cut == std::string::npos) return {};
  return FilesWindowsPath(exe.substr(0, cut + 1));
}

void FilesSetExeFolder(const char* windowsFolder) {
  std::lock_guard<std::mutex> g(S().lock);
  S().exeOverride = windowsFolder ? std::optional<std::string>(windowsFolder) : std::nullopt;
}

uint32_t FilesMapGranularity() {
  long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<uint32_t>(page) : 4096u;
}

int FilesOpenRead(const char* path) {
  std::string host = FilesHostPath(path, true);
  if (host.empty()) return -1;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool FilesSize(int fd, uint64_t* size) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

void* FilesMap(int fd, uint64_t offset, size_t size) {
  if (fd < 0 || size == 0 || offset % FilesMapGranularity() != 0) return nullptr;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
  return p == MAP_FAILED ? nullptr : p;
}

int FilesUnmap(void* address, size_t size) { return address && ::munmap(address, size) == 0 ? 1 : 0; }

void FilesClose(int fd) {
  if (fd >= 0) ::close(fd);
}

bool FilesReadAll(int fd, void* buffer, size_t size) {
  if (fd < 0 || (size && !buffer)) return false;
  auto* p = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FilesWriteWhole(const char* path, const void* data, size_t size) {
  std::string host = FilesHostPath(path, false);
  if (host.empty()) return false;
  // Mended: the file was truncated and written in place, and a failed write removed it, so a
  // full disk or a crash lost the old file. The new one is written whole beside it, flushed to
  // the disk and renamed over it; until then the old file stands as it was.
  struct stat old;
  bool exists = ::lstat(host.c_str(), &old) == 0;
  // As writing in place would: a link in the file's place is not followed, a folder is not
  // replaced, and a read-only file is left alone.
  if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0)) return false;
  std::string temporary = host + ".tmp";
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && exists) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temporary.c_str(), host.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  FilesNoteCreated(host);
  return true;
}
