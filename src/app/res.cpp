// The resource file system: mounting, resolving, finding and viewing file nodes.
#include "app/res.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "app/path.h"
#include "app/res_internal.h"
#include "platform/files.h"

namespace {

struct NodeLess {
  bool operator()(const FileNode* a, const FileNode* b) const { return FileNodeCompare(a, b); }
};

struct FolderLess {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct DiscRow {
  const char* tag;
  char drive[4];  // "D:\" or ""
};

struct ResourceFileSystem {
  bool created = false;
  // Re-entrant on its own thread: a fatal error raised while a load holds it (a pool that
  // cannot give a buffer) runs the release sequence on the same thread, and its ResShutdown
  // must take the lock again rather than wait for ever.
  std::recursive_mutex lock;
  std::set<FileNode*, NodeLess> files;
  std::set<const char*, FolderLess> folders;
  // Nodes taken out of the set while something still refers to them (an archive's members,
  // an open handle's view): kept until the system shuts down.
  std::vector<FileNode*> retired;
  DiscRow discs[4] = {{"<CD1>", ""}, {"<CD2>", ""}, {"<CD3>", ""}, {"<CD4>", ""}};
};

ResourceFileSystem& R() {
  static ResourceFileSystem* r = new ResourceFileSystem;
  return *r;
}

void UpperCopy(char* out, const char* in, size_t max) {
  size_t i = 0;
  for (; in[i] && i < max; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(in[i])));
  out[i] = 0;
}

bool Join(char* out, const std::string& a, const std::string& b) {
  std::string s = a + b;
  if (s.size() >= kPathMax) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  PathCollapse(out);
  return true;
}

bool InUse(const FileNode* n) { return n->memberCount > 0 || n->viewUses > 0 || n->mappingUses > 0; }

}  // namespace

std::recursive_mutex& ResLock() { return R().lock; }

// Takes a node out of the set and frees it, or keeps it aside when something still refers to
// it, so that members and open handles never point to a freed node.
void ResDropNode(FileNode* node) {
  if (node->archive && node->archive->memberCount > 0) --node->archive->memberCount;
  if (InUse(node)) {
    R().retired.push_back(node);
    return;
  }
  FileNodeDestroy(node);
  PoolFreeFixed(node);
}

// Inserts a node, replacing a node of the same name.
void ResInsertNode(FileNode* node, bool nameWasCut) {
  auto it = R().files.find(node);
  if (it != R().files.end()) {
    FileNode* old = *it;
    // Names are cut to 31 characters; two long names that agree in their first 31 would
    // replace each other without a word: say so.
    if (nameWasCut) std::fprintf(stderr, "resources: %s replaces a file of the same cut name\n", node->name);
    R().files.erase(it);
    ResDropNode(old);
  }
  R().files.insert(node);
}

bool ResCreated() { return R().created; }

const char* ResDiscDrive(int n) { return n >= 1 && n <= 4 ? R().discs[n - 1].drive : ""; }

uint32_t FileNodeMakeKey(const FileNode* node) {
  uint32_t key = 0;
  for (int i = 0; i < 5 && node->name[i]; ++i)
    key = (key << 6) | ((static_cast<uint32_t>(static_cast<unsigned char>(node->name[i])) - 32) & 63);
  return key;
}

bool FileNodeCompare(const FileNode* a, const FileNode* b) {
  if (a->key != b->key) return a->key < b->key;
  return ::strcasecmp(a->name, b->name) < 0;
}

int ResResolvePath(const char* name, char* outFolder, char* outName) {
  if (outFolder) *outFolder = 0;
  if (outName) *outName = 0;
  if (!name || std::strlen(name) >= kPathMax) return 0;
  char n[kPathMax];
  std::strcpy(n, name);
  char path[kPathMax];
  int result = 0;
  if (std::strncmp(n, "<CD", 3) == 0) {
    DiscRow* row = nullptr;
    for (int i = 3; i >= 0; --i)
      if (std::strncmp(n, R().discs[i].tag, 5) == 0) {
        row = &R().discs[i];
        break;
      }
    if (!row) return 0;
    PathReplace(n, row->tag, nullptr);
    if (row->drive[0]) {
      std::string p = std::string(1, row->drive[0]) + ":" + n;
      if (Join(path, p, "") && PathExists(path)) result = 5;
    }
    if (!result) {
      char drives[64];
      int len = PathGetDrives(sizeof drives, drives);
      for (int i = 0; i < len && drives[i]; i += static_cast<int>(std::strlen(drives + i)) + 1) {
        if (!FilesDriveIsCdrom(drives[i])) continue;
        std::string p = std::string(1, drives[i]) + ":" + n;
        if (Join(path, p, "") && PathExists(path)) {
          std::snprintf(row->drive, sizeof row->drive, "%c:\\", drives[i]);
          result = 5;
          break;
        }
      }
    }
  } else if (PathExists(n)) {
    std::strcpy(path, n);
    result = 3;
  } else {
    char exe[kPathMax];
    if (!PathGetExeFolder(exe, sizeof exe)) return 0;
    PathReplace(n, "<EXE>..\\", nullptr);
    PathReplace(n, "<EXE>\\", nullptr);
    PathReplace(n, "..\\data\\", nullptr);
    std::string e = exe;
    const std::string tries[4] = {e + "data\\" + n, e + n, e + "..\\" + n, e + "..\\data\\" + n};
    for (const auto& t : tries)
      if (Join(path, t, "") && PathExists(path)) {
        result = 3;
        break;
      }
  }
  if (result) {
    for (char* c = path; *c; ++c)
      if (*c == '/') *c = '\\';  // folder outputs always end with a backslash
    PathSplit(path, nullptr, outFolder, outName, nullptr);
  }
  return result;
}

int ResMountPattern(const char* pattern) {
  if (!R().created || !pattern) return 0;
  char folder[kPathMax], name[kPathMax];
  int where = ResResolvePath(pattern, folder, name);
  if (!where) return 0;
  // The folder kept by the nodes: a disc's own tagged folder, so the disc may later sit in
  // any drive; the resolved folder otherwise.
  char kept[kPathMax];
  if (where == 5) PathSplit(pattern, nullptr, kept, nullptr, nullptr);
  else std::strcpy(kept, folder);
  const char* folderString;
  auto fit = R().folders.find(kept);
  if (fit != R().folders.end()) {
    folderString = *fit;
  } else {
    size_t len = std::strlen(kept) + 1;
    char* copy = static_cast<char*>(PoolAlloc(PoolFILM, len, 0));
    std::memcpy(copy, kept, len);
    R().folders.insert(copy);
    folderString = copy;
  }
  std::vector<FileFindEntry> found;
  std::string search = std::string(folder) + name;
  if (!FilesFind(search.c_str(), found)) return 0;
  int count = 0;
  for (const auto& entry : found) {
    if (entry.isFolder) continue;
    auto* node = static_cast<FileNode*>(PoolAllocFixed(PoolAVLTreeNode));
    new (node) FileNode;
    uint64_t size = entry.size > UINT32_MAX ? UINT32_MAX : entry.size;
    node->size = node->storedSize = static_cast<uint32_t>(size);
    bool cut = entry.name.size() > kResNameMax;
    if (cut) std::fprintf(stderr, "resources: name %s cut to %zu characters\n", entry.name.c_str(), kResNameMax);
    UpperCopy(node->name, entry.name.c_str(), kResNameMax);
    // The cut name alone could not find the file on disk again: keep the whole name.
    if (cut) {
      char* whole = static_cast<char*>(PoolAlloc(PoolFILM, entry.name.size() + 1, 0));
      std::memcpy(whole, entry.name.c_str(), entry.name.size() + 1);
      node->diskName = whole;
    }
    node->folder = folderString;
    node->key = FileNodeMakeKey(node);
    ResInsertNode(node, cut);
    count += 1 + ResArchiveRegister(node);
  }
  return count;
}

int ResMount(const char* pattern) {
  if (!R().created) {
    PoolFILM = PoolCreate(PoolFlagSerialize);
    PoolAVLTreeNode = PoolCreateFixed(sizeof(FileNode), 500, PoolFlagSerialize);
    R().created = true;
  }
  ResMountPattern(pattern);
  return 1;
}

FileNode* ResFindNode(ResFindCursor* cursor) {
  if (!R().created || !cursor) return nullptr;
  char name[kResNameMax + 1];
  UpperCopy(name, cursor->name, kResNameMax);
  if (!PathHasWildcard(name)) {
    FileNode probe;
    std::strcpy(probe.name, name);
    probe.key = FileNodeMakeKey(&probe);
    auto it = R().files.find(&probe);
    FileNode* node = it == R().files.end() ? nullptr : *it;
    cursor->last = node;
    if (node) {
      cursor->lastKey = node->key;
      std::strcpy(cursor->lastName, node->name);
    }
    return node;
  }
  auto it = R().files.begin();
  if (cursor->last) {
    FileNode probe;
    std::strcpy(probe.name, cursor->lastName);
    probe.key = cursor->lastKey;
    it = R().files.upper_bound(&probe);
  }
  for (; it != R().files.end(); ++it) {
    if (PathMatchWildcard(name, (*it)->name)) {
      cursor->last = *it;
      cursor->lastKey = (*it)->key;
      std::strcpy(cursor->lastName, (*it)->name);
      return *it;
    }
  }
  return nullptr;
}

int ResLooseFilePath(FileNode* node, char* out, size_t size) {
  if (!node || node->dataOffset != 0 || !node->folder || !out) return 0;
  char joined[kPathMax], folder[kPathMax], name[kPathMax];
  if (!Join(joined, node->folder, node->diskName ? node->diskName : node->name)) return 0;
  if (!ResResolvePath(joined, folder, name)) return 0;
  return PathJoin(out, size, nullptr, folder, name, nullptr);
}

FileView* FileNodeMapView(FileNode* node, uint32_t offset, uint32_t length) {
  if (!node || node->dataOffset != 0 || !node->folder) return nullptr;
  if (!node->mapping) {
    char path[kPathMax];
    if (!ResLooseFilePath(node, path, sizeof path)) return nullptr;
    node->mapping = FileMapOpen(path);
    if (!node->mapping) return nullptr;
    node->mappingUses = 0;
  }
  uint32_t fileSize = node->mapping->size;
  FileView* view = nullptr;
  if (offset < fileSize) {
    uint32_t left = fileSize - offset;
    uint32_t len = length == 0 || length > left ? left : length;
    view = FileMapView(node->mapping, offset, len);
  }
  if (view) {
    ++node->mappingUses;
  } else if (node->mappingUses == 0) {
    FileMapClose(node->mapping);
    node->mapping = nullptr;
  }
  return view;
}

int FileNodeUnmapView(FileNode* node, FileView* view) {
  if (!node || !view || !node->mapping || view->owner != node->mapping) return 0;
  FileMapUnview(view);
  if (node->mappingUses > 0) --node->mappingUses;
  if (node->mappingUses == 0) {
    FileMapClose(node->mapping);
    node->mapping = nullptr;
  }
  return 1;
}

void FileNodeRelease(FileNode* node) {
  if (!node || node->viewUses == 0) return;
  if (--node->viewUses > 0) return;
  if (node->view) FileNodeUnmapView(node->dataOffset ? node->archive : node, node->view);
  node->view = nullptr;
}

void FileNodeDestroy(FileNode* node) {
  if (!node) return;
  if (node->view) FileMapUnview(node->view);
  node->view = nullptr;
  node->viewUses = 0;
  if (node->mapping) FileMapClose(node->mapping);
  node->mapping = nullptr;
  node->mappingUses = 0;
}

// One use of a node's view: members through their archive at their data offset for their
// stored size; loose files whole, refreshing the node's sizes.
const uint8_t* ResAcquireView(FileNode* node) {
  if (!node->view) {
    if (node->dataOffset) {
      if (!node->archive) return nullptr;
      if (node->storedSize == 0) {
        // Nothing stored: no view to take (a mapping cannot show 0 bytes); the use is counted
        // against an empty array so that the caller's release stays balanced.
        static const uint8_t kNothing[1] = {0};
        ++node->viewUses;
        return kNothing;
      }
      node->view = FileNodeMapView(node->archive, node->dataOffset, node->storedSize);
      // The archive may have changed on disk since it was mounted: the view must hold the
      // whole member.
      if (node->view && node->view->mappedSize - static_cast<size_t>(node->view->data -
                                                                      static_cast<const uint8_t*>(node->view->address)) <
                            node->storedSize) {
        FileNodeUnmapView(node->archive, node->view);
        node->view = nullptr;
      }
    } else {
      node->view = FileNodeMapView(node, 0, 0);
      if (node->view) node->size = node->storedSize = node->mapping->size;
    }
    if (!node->view) return nullptr;
    node->viewUses = 0;
  }
  ++node->viewUses;
  return node->view->data;
}

int ResShutdown() {
  if (!R().created) return 0;
  std::lock_guard<std::recursive_mutex> g(R().lock);
  for (FileNode* n : R().files) FileNodeDestroy(n);
  for (FileNode* n : R().retired) FileNodeDestroy(n);
  R().files.clear();
  R().retired.clear();
  R().folders.clear();
  for (auto& d : R().discs) d.drive[0] = 0;
  MemPoolRelease(PoolAVLTreeNode);
  MemPoolRelease(PoolFILM);
  PoolAVLTreeNode = nullptr;
  PoolFILM = nullptr;
  R().created = false;
  return 1;
}
