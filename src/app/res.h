// The resource file system: data folders and archives mounted by pattern, files found by
// their bare names, loaded whole into pool buffers or opened in place; imploded members are
// expanded and JPEG, GIF and PNG images can come back as BMP images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/mem.h"

// ---- File nodes --------------------------------------------------------------------------

constexpr size_t kResNameMax = 31;  // characters of a node name

struct FileNode {
  // The first five fields are those of an archive directory entry.
  uint32_t size = 0;        // bytes when loaded (loose files: refreshed at the first view)
  uint32_t storedSize = 0;  // bytes stored; smaller than size when imploded
  uint32_t flags = 0;       // low 4 bits: content type
  uint32_t dataOffset = 0;  // offset of a member's data in its archive; 0 marks a loose file
  char name[kResNameMax + 1] = {};  // upper case, zero-terminated
  // A member: its archive's node. A loose file: its folder string (may start with "<CDn>").
  FileNode* archive = nullptr;
  const char* folder = nullptr;
  // A loose file whose name was cut to 31 characters: its whole name on disk.
  const char* diskName = nullptr;
  FileView* view = nullptr;  // the view that currently holds the data
  uint32_t viewUses = 0;
  FileMapping* mapping = nullptr;  // loose files and archives only
  uint32_t mappingUses = 0;
  uint32_t key = 0;
  uint32_t memberCount = 0;  // archives: members registered that point to this node
};

struct ResFindCursor {
  char name[kResNameMax + 1] = {};  // name or wildcard pattern
  FileNode* last = nullptr;         // last matching node, null before the first search
  uint32_t lastKey = 0;             // position of the last match in the set
  char lastName[kResNameMax + 1] = {};
};

// Content types (low 4 bits of the flags, and ResSniffType).
enum : uint32_t { ResTypeOther = 0, ResTypeJpeg = 3, ResTypeGif = 4, ResTypePng = 5, ResTypeBmp = 6 };

int ResMount(const char* pattern);         // 1; creates the system on its first call
int ResMountPattern(const char* pattern);  // number of nodes registered
int ResShutdown();                         // 1; 0 when the system was never created
bool ResCreated();

// 0 not found; 3 on the hard disk or in the current folder; 5 on a CD-ROM drive. Outputs
// may be null and hold kPathMax characters; the folder ends with a backslash.
int ResResolvePath(const char* name, char* outFolder, char* outName);
FileNode* ResFindNode(ResFindCursor* cursor);
int ResLooseFilePath(FileNode* node, char* out, size_t size);

uint32_t FileNodeMakeKey(const FileNode* node);
bool FileNodeCompare(const FileNode* a, const FileNode* b);  // a orders before b
FileView* FileNodeMapView(FileNode* node, uint32_t offset, uint32_t length);
int FileNodeUnmapView(FileNode* node, FileView* view);
void FileNodeRelease(FileNode* node);
void FileNodeDestroy(FileNode* node);

// The disc table: the drive root ("D:\") where each tag's disc was last found, "" when none.
const char* ResDiscDrive(int n);  // n 1..4

// ---- Archives ----------------------------------------------------------------------------

// Header: u32 directory offset (16), u32 1, u32 1, u32 entry count (> 0); then count entries
// of 48 bytes: u32 size, u32 stored size, u32 flags, u32 data offset, char name[32].
constexpr uint32_t kArchiveHeaderSize = 16;
constexpr uint32_t kArchiveEntrySize = 48;
constexpr uint32_t kArchiveMaxMemberSize = 256u << 20;  // expanded bytes of one member

struct ArchiveEntry {
  uint32_t size, storedSize, flags, dataOffset;
  char name[32];
};

enum class ArchiveCheck { Ok, NotArchive, Bad };
// Reads an archive header and directory from the file's first bytes. NotArchive when the
// header does not match (the file is then a plain file); Bad, with the reason in `error`, when
// the header matches but the directory does not lie inside the file. `fileSize` is the whole
// file's size; `data` holds the first `available` bytes of it. Ok otherwise, with the entries
// that can be trusted: every name is terminated, every member's data lies inside the file
// after the directory and no member expands beyond kArchiveMaxMemberSize. An entry that fails
// is left out, with one line for it in `error` (empty when none was left out). A stored size
// at least as large as the size marks a member stored plain.
ArchiveCheck ArchiveReadDirectory(const uint8_t* data, size_t available, uint64_t fileSize,
                                  std::vector<ArchiveEntry>* entries, std::string* error);

int ResArchiveRegister(FileNode* node);  // members registered; 0 when no archive

// ---- Loading -----------------------------------------------------------------------------

// A new buffer from the pool (the "FILM" pool when null) holding the whole file, or null.
// The caller owns it (PoolFree). `decode` asks for JPEG, GIF and PNG images as BMP images.
void* ResLoadFile(const char* name, uint32_t* outSize, PoolHandle pool, int decode);

struct ResFile {
  PoolHandle pool = nullptr;
  uint32_t size = 0;
  uint32_t contentType = 0;
  uint8_t* data = nullptr;
  FileNode* node = nullptr;
  bool viewHeld = false;  // data points into the node's view and holds one use of it
};

ResFile* ResFileOpen(ResFile* handle, PoolHandle pool, const char* name, int decode);
int ResFileLoad(ResFile* handle, int decode);
ResFile* ResFileConvert(ResFile* out, const ResFile* in, PoolHandle pool, int decode);
void ResFileClose(ResFile* handle);
// The bitmap information header of a BMP in the handle (14 bytes in), its pixel bits and
// their byte count; null when the data is not a BMP or its header points outside the data.
const uint8_t* ResBmpPixels(const ResFile* handle, const uint8_t** outBits, uint32_t* outSize);

uint32_t ResSniffType(const uint8_t* data, size_t size);
// A BMP image: the data itself when it is one, a new buffer from the pool when a JPEG, GIF or
// PNG was converted (*size becomes the BMP's size), null otherwise.
void* ResDecodeImage(void* data, uint32_t* size, PoolHandle pool);
void* ResExplodeBuffer(const void* stored, uint32_t storedSize, uint32_t size, PoolHandle pool);
void* ResImplodeBuffer(const void* data, uint32_t size, uint32_t* outStoredSize, int binary, PoolHandle pool);
unsigned ResImplodeDictionary(uint32_t size);  // 1024, 2048 or 4096 by input size
