// Resource files: the archive format, loading whole or in place, expanding imploded members
// and converting images to BMP.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/res.h"
#include "platform/bytes.h"
#include "app/res_internal.h"
#include "platform/dcl.h"
#include "platform/image.h"

namespace {


// A size of 0 still asks the pool for a block but copies nothing, so null here means that the pool
// gave none. The caller owns the block.
void* PoolCopy(PoolHandle pool, const void* data, size_t size) {
  void* out = PoolAlloc(pool, size, 0);
  if (out && size) std::memcpy(out, data, size);
  return out;
}

PoolHandle OrFilm(PoolHandle pool) { return pool ? pool : PoolFILM; }

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// A decoded image in a pool buffer, or null.
void* DecodeToPool(const void* data, uint32_t size, PoolHandle pool, uint32_t* outSize) {
  // The size of the BMP is unknown until it is decoded, so it is built in a vector first and
  // copied to the pool once complete. A result too large for the 32-bit size fields counts as a
  // failure.
  std::vector<uint8_t> bmp;
  std::string error;
  if (!ImageDecodeToBmp(static_cast<const uint8_t*>(data), size, bmp, &error) || bmp.empty() ||
      bmp.size() > UINT32_MAX)
    return nullptr;
  void* out = PoolCopy(pool, bmp.data(), bmp.size());
  if (out && outSize) *outSize = static_cast<uint32_t>(bmp.size());
  return out;
}

}  // namespace

ArchiveCheck ArchiveReadDirectory(const uint8_t* data, size_t available, uint64_t fileSize,
                                  std::vector<ArchiveEntry>* entries, std::string* error) {
  if (entries) entries->clear();
  // A file too short for the header is an ordinary small file, so no error text is written for it.
  if (!data || available < kArchiveHeaderSize || fileSize < kArchiveHeaderSize) return ArchiveCheck::NotArchive;
  uint32_t count = LeU32(data + 12);
  if (LeU32(data) != kArchiveHeaderSize || LeU32(data + 4) != 1 || LeU32(data + 8) != 1 || count == 0)
    return ArchiveCheck::NotArchive;
  // The directory read from disk is checked entry by entry before anything is trusted.
  uint64_t dirEnd = kArchiveHeaderSize + uint64_t{count} * kArchiveEntrySize;
  // dirEnd is 64-bit because the count comes from disk. With 89478486 entries the 32-bit product
  // would wrap to 32, and dirEnd would come out as 48 and pass this check.
  if (dirEnd > fileSize) {
    SetError(error, "directory of " + std::to_string(count) + " entries runs past the end of the file (" +
                        std::to_string(fileSize) + " bytes)");
    return ArchiveCheck::Bad;
  }
  // A caller holding only the 16 header bytes ends here even for a sound archive.
  // ResArchiveRegister relies on that: its first call only tells NotArchive from the rest, and its
  // second brings the whole directory.
  if (dirEnd > available) {
    SetError(error, "directory not readable");
    return ArchiveCheck::Bad;
  }
  // One bad entry does not cost the others: it is skipped with a line of its own in `error`,
  // and the rest of the archive stays readable.
  std::string skipped;
  uint32_t skips = 0;
  constexpr uint32_t kSkipLines = 16;  // a directory of nothing but bad entries says so briefly
  // Counts each bad entry but keeps text for the first 16 only. With 20 bad entries the report has
  // 16 lines and then "4 more entries skipped".
  auto skip = [&](const std::string& what) {
    if (++skips <= kSkipLines) skipped += what + "; entry skipped\n";
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kArchiveHeaderSize + uint64_t{i} * kArchiveEntrySize;
    ArchiveEntry entry;
    entry.size = LeU32(e);
    entry.storedSize = LeU32(e + 4);
    entry.flags = LeU32(e + 8);
    entry.dataOffset = LeU32(e + 12);
    std::memcpy(entry.name, e + 16, sizeof entry.name);
    std::string where = "entry " + std::to_string(i);
    // This check comes first because the name is used as a C string from here on, in the messages
    // below and later in the node.
    if (!std::memchr(entry.name, 0, sizeof entry.name)) {
      skip(where + ": name is not terminated within 32 bytes");
      continue;
    }
    where += " (" + std::string(entry.name) + ")";
    // Since dirEnd is at least 64, this also keeps out offset 0, which would make the member's
    // node look like a loose file.
    if (entry.dataOffset < dirEnd) {
      skip(where + ": data offset " + std::to_string(entry.dataOffset) + " lies in the header or directory");
      continue;
    }
    // The sum is widened to 64 bits; in 32 bits an offset near the top of the range plus the
    // stored size could wrap to a small number and pass.
    if (uint64_t{entry.dataOffset} + entry.storedSize > fileSize) {
      skip(where + ": data (" + std::to_string(entry.storedSize) + " bytes at " + std::to_string(entry.dataOffset) +
           ") runs past the end of the file (" + std::to_string(fileSize) + " bytes)");
      continue;
    }
    // A stored size at least as large as the size marks a member stored plain: its first
    // `size` bytes are the member.
    if (entry.size > kArchiveMaxMemberSize) {
      skip(where + ": size " + std::to_string(entry.size) + " is beyond the limit of " +
           std::to_string(kArchiveMaxMemberSize) + " bytes");
      continue;
    }
    if (entries) entries->push_back(entry);
  }
  if (skips > kSkipLines) skipped += std::to_string(skips - kSkipLines) + " more entries skipped\n";
  // The answer is Ok even when entries were skipped, so a caller that wants to report them must
  // look at the text as well as the result.
  SetError(error, skipped);
  return ArchiveCheck::Ok;
}

// Works in two passes over mapped views: the header alone decides whether the file is an archive,
// then the full directory is mapped and read. Members become nodes in the same set as loose files
// and reach their data through this node, which must therefore outlive them.
int ResArchiveRegister(FileNode* node) {
  if (!node) return 0;
  // An empty file gives no view and so registers no members. While this view is held the mapping
  // stays open, which the read of node->mapping below depends on.
  FileView* head = FileNodeMapView(node, 0, kArchiveHeaderSize);
  if (!head) return 0;
  uint64_t fileSize = node->mapping->size;
  size_t headSize = fileSize < kArchiveHeaderSize ? static_cast<size_t>(fileSize) : kArchiveHeaderSize;
  ArchiveCheck check = ArchiveReadDirectory(head->data, headSize, fileSize, nullptr, nullptr);
  std::vector<ArchiveEntry> entries;
  std::string error;
  FileView* dir = nullptr;
  if (check != ArchiveCheck::NotArchive) {
    uint32_t count = LeU32(head->data + 12);
    uint64_t dirEnd = kArchiveHeaderSize + uint64_t{count} * kArchiveEntrySize;
    // When the directory runs past the file, or its view cannot be taken, the second read gets the
    // header bytes again; it then fails with the reason in the error text.
    if (dirEnd <= fileSize) dir = FileNodeMapView(node, 0, static_cast<uint32_t>(dirEnd));
    check = ArchiveReadDirectory(dir ? dir->data : head->data, dir ? static_cast<size_t>(dirEnd) : headSize,
                                 fileSize, &entries, &error);
  }
  if (check == ArchiveCheck::Bad)
    std::fprintf(stderr, "resources: archive %s refused: %s\n", node->name, error.c_str());
  else if (check == ArchiveCheck::Ok && !error.empty())
    for (size_t at = 0, next; at < error.size(); at = next + 1) {
      // Each skipped entry's text ends with a line feed, so the search finds one each time and the
      // loop stops exactly at the end.
      next = error.find('\n', at);
      std::fprintf(stderr, "resources: archive %s: %s\n", node->name, error.substr(at, next - at).c_str());
    }
  int count = 0;
  if (check == ArchiveCheck::Ok) {
    // Goes backwards because ResInsertNode lets the newcomer replace a node of the same name. If
    // entries 0 and 5 share a name, 5 goes in first and 0 replaces it, so the earlier entry wins.
    // Both are counted in the result.
    for (size_t i = entries.size(); i-- > 0;) {
      const ArchiveEntry& e = entries[i];
      auto* member = static_cast<FileNode*>(PoolAllocFixed(PoolAVLTreeNode));
      new (member) FileNode;
      member->size = e.size;
      member->storedSize = e.storedSize;
      member->flags = e.flags;
      member->dataOffset = e.dataOffset;
      std::memcpy(member->name, e.name, sizeof member->name);
      // Must come before the key is made: FileNodeMakeKey gives 'a' the value 1 and 'A' the value
      // 33, and ResFindNode searches with an upper-case name.
      for (char* c = member->name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      member->archive = node;
      member->key = FileNodeMakeKey(member);
      // Raised before the insertion, which may drop an older node of the same name. If that is a
      // member of this archive, ResDropNode lowers the count again; if it is the archive's own
      // node, the count keeps it from being freed.
      ++node->memberCount;
      ResInsertNode(member, false);
      ++count;
    }
  }
  // The entries were copied out of the view, so both views can go now. Giving back the last use
  // closes the mapping, and the file is not kept open between loads.
  if (dir) FileNodeUnmapView(node, dir);
  FileNodeUnmapView(node, head);
  return count;
}

// Goes by the leading bytes alone. Only JPEGs with a JFIF segment and GIFs of the 89a kind are
// recognised; others answer ResTypeOther. Each size test covers the bytes compared after it.
uint32_t ResSniffType(const uint8_t* d, size_t size) {
  if (!d) return ResTypeOther;
  if (size >= 11 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF && d[3] == 0xE0 && std::memcmp(d + 6, "JFIF", 5) == 0)
    return ResTypeJpeg;
  if (size >= 6 && std::memcmp(d, "GIF89a", 6) == 0) return ResTypeGif;
  static const uint8_t png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(d, png, 8) == 0) return ResTypePng;
  if (size >= 10 && d[0] == 'B' && d[1] == 'M' && LeU32(d + 6) == 0) return ResTypeBmp;
  return ResTypeOther;
}

// The result may be the input pointer itself, so a caller must not free the input before ruling
// out a BMP. On failure *size keeps its value.
void* ResDecodeImage(void* data, uint32_t* size, PoolHandle pool) {
  if (!data || !size) return nullptr;
  uint32_t type = ResSniffType(static_cast<const uint8_t*>(data), *size);
  if (type == ResTypeBmp) return data;
  if (type < ResTypeJpeg) return nullptr;
  uint32_t bmpSize = 0;
  void* out = DecodeToPool(data, *size, OrFilm(pool), &bmpSize);
  if (out) *size = bmpSize;
  return out;
}

void* ResExplodeBuffer(const void* stored, uint32_t storedSize, uint32_t size, PoolHandle pool) {
  if (!stored || storedSize == 0 || size <= storedSize) return nullptr;
  auto* out = static_cast<uint8_t*>(PoolAlloc(OrFilm(pool), size, 0));
  if (!out) return nullptr;
  size_t written = 0;
  DclResult r = DclExplode(static_cast<const uint8_t*>(stored), storedSize, out, size, &written);
  // A stream that ends early or has the wrong length is refused whole, so a caller never gets a
  // partly filled buffer.
  if (r != DclResult::Ok || written != size) {
    PoolFree(out);
    return nullptr;
  }
  return out;
}

unsigned ResImplodeDictionary(uint32_t size) { return size <= 2048 ? 1024 : size <= 4096 ? 2048 : 4096; }

void* ResImplodeBuffer(const void* data, uint32_t size, uint32_t* outStoredSize, int binary, PoolHandle pool) {
  if (outStoredSize) *outStoredSize = 0;
  if (!data || size == 0) return nullptr;
  std::vector<uint8_t> packed = DclImplode(static_cast<const uint8_t*>(data), size,
                                           binary ? DclMode::Binary : DclMode::Ascii, ResImplodeDictionary(size));
  // A packed form that saves nothing is refused, because a stored size below the full size is what
  // marks a member as imploded. The caller then has to store the data plain.
  if (packed.empty() || packed.size() >= size) return nullptr;
  void* out = PoolCopy(OrFilm(pool), packed.data(), packed.size());
  if (out && outStoredSize) *outStoredSize = static_cast<uint32_t>(packed.size());
  return out;
}

void* ResLoadFile(const char* name, uint32_t* outSize, PoolHandle pool, int decode) {
  if (outSize) *outSize = 0;
  if (!ResCreated() || !name) return nullptr;
  pool = OrFilm(pool);
  // Held from the search to the end of the copy, so that ResShutdown on another thread cannot free
  // the node or its view in between.
  std::lock_guard<std::recursive_mutex> g(ResLock());
  ResFindCursor cursor;
  // Cuts the name to 31 characters, as mounting does, so a longer file name still finds its node.
  std::snprintf(cursor.name, sizeof cursor.name, "%s", name);
  FileNode* node = ResFindNode(&cursor);
  if (!node) return nullptr;
  const uint8_t* view = ResAcquireView(node);
  if (!view) return nullptr;
  uint32_t size = node->size;
  // A member of size 1000 stored in 1000 bytes is copied; one stored in 400 is expanded.
  void* buffer = node->storedSize >= size ? PoolCopy(pool, view, size)
                                          : ResExplodeBuffer(view, node->storedSize, size, pool);
  // Comes after the copy, since the view may be unmapped here, and before the null test, so that a
  // failed copy gives its use back too.
  FileNodeRelease(node);
  if (!buffer) return nullptr;
  if (decode) {
    uint32_t type = ResSniffType(static_cast<const uint8_t*>(buffer), size);
    if (type >= ResTypeJpeg && type <= ResTypePng) {
      uint32_t bmpSize = size;
      void* bmp = ResDecodeImage(buffer, &bmpSize, PoolFILM);
      // The type test above has ruled out a BMP, so bmp is a separate buffer and freeing the
      // source does not touch it.
      PoolFree(buffer);
      // A decoder failure answers null: the caller asked for a BMP image and gets none,
      // rather than the undecoded bytes under a BMP's name.
      if (!bmp) return nullptr;
      buffer = bmp;
      size = bmpSize;
    }
  }
  if (outSize) *outSize = size;
  return buffer;
}

// Returns the handle even when nothing was found or loaded, so callers must test its data. The old
// contents are overwritten without being released: close a handle before opening it again.
ResFile* ResFileOpen(ResFile* handle, PoolHandle pool, const char* name, int decode) {
  if (!handle) return nullptr;
  *handle = ResFile{};
  handle->pool = OrFilm(pool);
  if (!ResCreated() || !name || !*name) return handle;
  ResFindCursor cursor;
  std::snprintf(cursor.name, sizeof cursor.name, "%s", name);
  handle->node = ResFindNode(&cursor);
  if (handle->node && !ResFileLoad(handle, decode)) {
    ResFileClose(handle);
    handle->pool = OrFilm(pool);
  }
  return handle;
}

int ResFileLoad(ResFile* handle, int decode) {
  if (!handle || !handle->node) return 0;
  FileNode* node = handle->node;
  handle->contentType = node->flags & 15;
  const uint8_t* view = ResAcquireView(node);
  if (!view) return 0;
  handle->size = node->size;
  bool imploded = node->dataOffset != 0 && node->storedSize < node->size;
  // Without decoding, a member not flagged as an image stays in its stored form in the view, and
  // ResFileConvert can expand it later. A flagged image is expanded at once, as its bytes are
  // needed to read it.
  if (imploded && (decode || handle->contentType >= ResTypeJpeg)) {
    handle->data = static_cast<uint8_t*>(ResExplodeBuffer(view, node->storedSize, node->size, handle->pool));
    handle->viewHeld = false;
    FileNodeRelease(node);
  } else {
    // The cast is there only because the field also holds pool buffers; the bytes belong to the
    // view and are to be treated as read-only.
    handle->data = const_cast<uint8_t*>(view);
    handle->viewHeld = true;
    // An imploded member held in place has only its stored bytes there: the handle's size says
    // so, rather than the expanded size, so no reader runs past the view.
    if (imploded) handle->size = node->storedSize;
  }
  if (!handle->data) return 0;
  if (handle->contentType == ResTypeOther) handle->contentType = ResSniffType(handle->data, handle->size);
  if (decode && handle->contentType >= ResTypeJpeg) {
    ResFile converted;
    ResFileConvert(&converted, handle, handle->pool, decode);
    FileNode* keep = handle->node;
    // The converted data is a buffer of its own, so the old view use or buffer is given back here,
    // before the handle is overwritten and the last reference to it lost.
    ResFileClose(handle);
    *handle = converted;
    handle->node = keep;
  }
  return handle->data ? 1 : 0;
}

// The result owns a pool buffer and holds no view, so it can outlive the input. The two handles
// must differ, because the output is cleared before the input is read.
ResFile* ResFileConvert(ResFile* out, const ResFile* in, PoolHandle pool, int decode) {
  if (!out || !in) return out;
  *out = ResFile{};
  out->pool = OrFilm(pool);
  out->size = in->size;
  out->contentType = in->contentType;
  out->node = in->node;
  if (!in->data) return out;
  // A size below the node's full size shows that the handle holds the stored, imploded bytes.
  if (decode && in->contentType < ResTypeJpeg && in->node && in->size < in->node->size) {
    out->data = static_cast<uint8_t*>(ResExplodeBuffer(in->data, in->size, in->node->size, out->pool));
    out->size = out->data ? in->node->size : 0;
  } else if (decode && in->contentType >= ResTypeJpeg && in->contentType <= ResTypePng) {
    uint32_t bmpSize = 0;
    out->data = static_cast<uint8_t*>(DecodeToPool(in->data, in->size, out->pool, &bmpSize));
    if (out->data) {
      out->contentType = ResTypeBmp;
      out->size = bmpSize;
    } else {
      out->size = 0;
    }
  } else {
    out->data = static_cast<uint8_t*>(PoolCopy(out->pool, in->data, in->size));
  }
  return out;
}

// The view use is given back through the node, so the node is cleared only afterwards. Closing
// again does nothing, as data is null by then.
void ResFileClose(ResFile* handle) {
  if (!handle) return;
  if (handle->data) {
    if (handle->viewHeld) FileNodeRelease(handle->node);
    else PoolFree(handle->data);
  }
  handle->data = nullptr;
  handle->node = nullptr;
  handle->size = 0;
  handle->viewHeld = false;
}

const uint8_t* ResBmpPixels(const ResFile* handle, const uint8_t** outBits, uint32_t* outSize) {
  if (outBits) *outBits = nullptr;
  if (outSize) *outSize = 0;
  // The type test needs only 10 bytes, but the pixel offset is read from bytes 10 to 13, hence the
  // separate test for 14.
  if (!handle || !handle->data || ResSniffType(handle->data, handle->size) != ResTypeBmp || handle->size < 14)
    return nullptr;
  uint32_t fileSize = LeU32(handle->data + 2);
  uint32_t offset = LeU32(handle->data + 10);
  // The header's sizes are checked against the data before they are used.
  if (offset < 14 || offset > fileSize || fileSize > handle->size) return nullptr;
  if (outBits) *outBits = handle->data + offset;
  // With a file size of 1142 and an offset of 1078 there are 64 pixel bytes. Data beyond the
  // header's file size is not counted. The pointers lead into the handle's data and end with it.
  if (outSize) *outSize = fileSize - offset;
  return handle->data + 14;
}
