// Files with the game's Windows path rules on a POSIX file system.
//
// Paths:
//   - backslashes and forward slashes both separate folders;
//   - every component is looked up without regard to case ("MISSIONS\Previous.MIS" finds
//     "missions/previous.mis"); an exact match wins over other spellings;
//   - a path without a drive is relative to the current folder, "\x" is absolute from the
//     root of the hard disk;
//   - drive letters: "C:" is the hard disk, the root of the host file system. The CD-ROM
//     drives are folders the user configures: the environment variables KQ7_CD1 .. KQ7_CD4
//     each name a host folder that plays the disc drive D:, E:, F: and G: respectively
//     (unset or empty: no such drive; nothing is configured by default). A path may also
//     begin with the disc tag "<CD1>" .. "<CD4>", which stands for that drive's folder.
//   - text files with CRLF line ends are read as they stand; readers accept both line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host path of a Windows path. With `mustExist`, every component must exist (looked up
// without regard to case) and an unresolvable path answers "". Without it, the components
// that exist are resolved and the rest is kept as written (for files about to be created).
std::string FilesHostPath(const char* path, bool mustExist);

// The drive letters present, in order: 'C' and then the configured CD-ROM drives.
std::vector<char> FilesDrives();
bool FilesDriveIsCdrom(char letter);
// Overrides the folder of CD-ROM drive n (1..4) for this process; null restores the
// environment's value. A test hook.
void FilesSetCdFolder(int n, const char* hostFolder);

struct FileInfo {
  bool exists = false;
  bool isFolder = false;
  bool readOnly = false;
  uint64_t size = 0;
};
FileInfo FilesStat(const char* path);

struct FileFindEntry {
  std::string name;  // as stored on disk
  bool isFolder = false;
  uint64_t size = 0;
};
// Lists the entries of a folder that match the wildcard pattern of the path's last component
// ("?" one character, "*" any run, compared without regard to case), sorted by name;
// "." and ".." are never listed.
// False when the folder does not exist.
bool FilesFind(const char* pathWithPattern, std::vector<FileFindEntry>& out);

bool FilesSetReadOnly(const char* path, bool on);
bool FilesDelete(const char* path);  // a file, not a folder

// The folder of the running program in Windows form ("C:\...\BIN\"), or "" when unknown.
std::string FilesExeFolder();
// Overrides the program's folder (a Windows path ending in a backslash; null restores it).
// A test hook, so the data search finds a sample installation.
void FilesSetExeFolder(const char* windowsFolder);
// The Windows form of a host path ("/a/b" -> "C:\a\b").
std::string FilesWindowsPath(const std::string& hostPath);

// Read-only mapping. The granularity is the unit of view offsets.
uint32_t FilesMapGranularity();
int FilesOpenRead(const char* path);  // descriptor or -1
bool FilesSize(int fd, uint64_t* size);
void* FilesMap(int fd, uint64_t offset, size_t size);  // offset a multiple of the granularity; null on failure
int FilesUnmap(void* address, size_t size);          // 1 when unmapped
void FilesClose(int fd);
bool FilesReadAll(int fd, void* buffer, size_t size);  // exactly size bytes from the start

// Writing a whole file: written to a temporary file beside it ("<name>.tmp"), flushed to the
// disk and renamed over it, readable and writable (an old file's mode is kept). Every write,
// the flush, the close and the rename are checked; on failure the temporary file is removed,
// the old file stays as it was and the answer is false. A symbolic link, a folder or a
// read-only file in the file's place is not written.
bool FilesWriteWhole(const char* path, const void* data, size_t size);

// Look-ups without regard to case keep a listing of each folder they read. The program's own
// creates, renames and deletes bring it up to date (those through this file do so themselves;
// code that makes or removes files by host path tells it here); a name not found in a listing
// reads the folder again.
void FilesNoteCreated(const std::string& hostPath);
void FilesNoteRemoved(const std::string& hostPath);
// Renames a file by host path (std::rename) and notes both names; false when it failed.
bool FilesRename(const std::string& fromHost, const std::string& toHost);
// How many times a folder was read for look-ups (a test and benchmark figure).
uint64_t FilesListingReads();
