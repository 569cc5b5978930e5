// Plug-in libraries of link functions. Plug-ins are code, so they are loaded only from the one
// folder a caller names with QAVLEN_ScanLNKFolder, by absolute path, never through the
// library search path; until a folder is named no plug-in is loaded at all.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qavlen/frame/frame.h"
#include "qavlen/lnk/lnk.h"

namespace qavlen {

namespace {

bool PluginFileName(const std::string& name) {
  auto upper = name;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  auto ends = [&](const char* tail) {
    size_t n = std::strlen(tail);
    return upper.size() > n && upper.compare(upper.size() - n, n, tail) == 0;
  };
  return upper.rfind("SND", 0) == 0 && (ends(".DLL") || ends(".SO"));
}

// The absolute path of a module inside the plug-in folder; empty when plug-ins are off or the
// name is not a plain file name of that folder.
std::string PluginPath(const char* module) {
  const std::string& folder = Lnk().pluginFolder;
  if (folder.empty() || !*module || std::strchr(module, '/') || std::strchr(module, '\\') ||
      std::strcmp(module, ".") == 0 || std::strcmp(module, "..") == 0)
    return {};
  return folder + "/" + module;
}

}  // namespace

// Held to the plug-in folder: the module was loaded by its bare name through the platform's
// library search order, so any library on that path could be run.
QAVLEN_Result LnkLoadPluginExport(const char* module, const char* exportName, LnkEntry* entry) {
  const std::string path = PluginPath(module);
  if (path.empty()) return QAVLEN_ERR_LNK_NO_MODULE;
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return QAVLEN_ERR_LNK_NO_MODULE;
  // The library stays loaded: networks may still hold its functions.
  void* sym = dlsym(lib, exportName);
  if (!sym) return QAVLEN_ERR_LNK_NO_FUNCTION;
  *entry = reinterpret_cast<LnkEntry>(sym);
  return QAVLEN_OK;
}

}  // namespace qavlen

using namespace qavlen;

extern "C" QAVLEN_Result QAVLEN_ScanLNKFolder(const char* folder) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  // Held to an absolute folder: a relative one would follow the working folder.
  if (!folder || folder[0] != '/') return QAVLEN_ERR_INVALID_ARGUMENT;
  std::string dirPath = folder;
  while (dirPath.size() > 1 && dirPath.back() == '/') dirPath.pop_back();
  std::vector<std::string> names;
  if (DIR* dir = opendir(dirPath.c_str())) {
    while (dirent* d = readdir(dir))
      if (PluginFileName(d->d_name)) names.emplace_back(d->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  Lnk().pluginFolder = dirPath;
  for (const std::string& name : names) {
    struct stat st {};
    const std::string path = dirPath + "/" + name;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    LnkEntry exports = nullptr;
    QAVLEN_Result rc = LnkLoadPluginExport(name.c_str(), QAVLEN_LNK_EXPORTS, &exports);
    if (rc == QAVLEN_ERR_LNK_NO_FUNCTION) continue;
    if (rc) return rc;
    uint32_t count = 0;
    if (QAVLEN_Result r = exports(1, &count, nullptr, 0)) return r;
    // Held to the count the library gives, with one record to spare, bounded so that a
    // nonsense count cannot ask for gigabytes.
    if (count > 4096) return QAVLEN_ERR_INVALID_ARGUMENT;
    std::vector<uint8_t> room(sizeof(uint32_t) + (size_t(count) + 1) * sizeof(LnkObjectRecord) + 8, 0);
    auto* list = reinterpret_cast<LnkObjectList*>(room.data());
    if (QAVLEN_Result r = exports(2, list, nullptr, 0)) return r;
    const uint32_t listed = std::min(list->count, count);
    for (uint32_t i = 0; i < listed; ++i) {
      LnkObjectRecord& o = list->objects[i];
      o.a[63] = o.b[63] = 0;
      if (QAVLEN_Result r = QAVLEN_AddLNK(o.a, o.b, nullptr)) return r;
    }
  }
  return QAVLEN_OK;
}
