// IFF files: opening and creating, forms and chunks, finding chunks, and identifying the
// file type from the form header.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/bytes.h"
#include "platform/files.h"
#include "qavlen/iff/iff.h"

namespace qavlen {

// A terminator somewhere inside the array is what lets the open and create calls hand the name on
// as a C string.
bool IffNameIsValid(const IffContext* ctx) { return ctx && memchr(ctx->name, 0, sizeof ctx->name); }

// Builds the value from single bytes, so `p` may point anywhere in a header block. With a nonzero
// byte order the first byte is the highest: 00 00 01 00 gives 256.
uint32_t IffOrder32(const IffContext* ctx, const uint8_t* p) {
  return ctx->byteOrder ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]) : LeU32(p);
}

uint16_t IffOrder16(const IffContext* ctx, const uint8_t* p) {
  return ctx->byteOrder ? static_cast<uint16_t>(p[0] << 8 | p[1]) : LeU16(p);
}

// Seeks before each transfer, so ctx->position alone decides where data comes from and callers
// move about by assigning to it. It advances only after a complete read; a failed one leaves it
// where it was, though `dest` may be partly filled.
QAVLEN_Result IffReadAt(IffContext* ctx, void* dest, uint32_t bytes) {
  auto* f = static_cast<std::FILE*>(ctx->file);
  if (!f) return QAVLEN_ERR_FILE_READ;
  // The sum is taken in 64 bits because the position is a 32-bit field: 0xFFFFFFFE plus 4 would
  // otherwise wrap to 2.
  if (uint64_t(ctx->position) + bytes > 0xFFFFFFFFull) return QAVLEN_ERR_FILE_SEEK;
  if (std::fseek(f, ctx->position, SEEK_SET) != 0) return QAVLEN_ERR_FILE_SEEK;
  // A request for no bytes skips fread, which is why the field readers can accept a null
  // destination with a count of zero.
  size_t n = bytes ? std::fread(dest, 1, bytes, f) : 0;
  if (n != bytes) return QAVLEN_ERR_FILE_READ;
  ctx->position += bytes;
  return QAVLEN_OK;
}

// The counterpart of IffReadAt, with the same rule for the position. The seek also serves files
// opened for both reading and writing, where C requires one between a read and a following write.
QAVLEN_Result IffWriteAt(IffContext* ctx, const void* source, uint32_t bytes) {
  auto* f = static_cast<std::FILE*>(ctx->file);
  if (!f) return QAVLEN_ERR_FILE_WRITE;
  if (uint64_t(ctx->position) + bytes > 0xFFFFFFFFull) return QAVLEN_ERR_FILE_SEEK;
  if (std::fseek(f, ctx->position, SEEK_SET) != 0) return QAVLEN_ERR_FILE_SEEK;
  // Cleared so that an old ENOSPC or EROFS is not taken for the cause of this failure. The flush
  // makes a full disk show up here and not at the later close.
  errno = 0;
  if ((bytes && std::fwrite(source, 1, bytes, f) != bytes) || std::fflush(f) != 0)
    return errno == ENOSPC ? 109 : errno == EROFS ? 110 : QAVLEN_ERR_FILE_WRITE;
  ctx->position += bytes;
  return QAVLEN_OK;
}

}  // namespace qavlen

using namespace qavlen;

namespace {

// Fills in a size field behind the current end, in the context's byte order. The position is put
// back even if the write fails, so later output continues at the end.
QAVLEN_Result Write32At(IffContext* ctx, uint32_t at, uint32_t value) {
  uint32_t end = ctx->position;
  ctx->position = at;
  QAVLEN_Result r = IFF_Write32(ctx, 1, &value);
  ctx->position = end;
  return r;
}

// Reads a chunk header at position: id into chunkId and its size, held to what the file holds.
QAVLEN_Result ReadChunkHeader(IffContext* ctx, uint32_t* id, uint32_t* size) {
  uint8_t h[8];
  if (QAVLEN_Result r = IffReadAt(ctx, h, 8)) return r;
  // The id keeps its file bytes, to be compared with four-character codes; the size is a number
  // and goes through the byte order. Afterwards the position is at the chunk's data.
  std::memcpy(id, h, 4);
  *size = IffOrder32(ctx, h + 4);
  return QAVLEN_OK;
}

void SetChunk(IffContext* ctx, uint32_t start, uint32_t id, uint32_t size) {
  ctx->chunkStart = start;
  ctx->chunkId = id;
  // Held to the bytes the file holds: a size from the file that runs past its end would have
  // readers allocate and read what is not there.
  uint64_t dataStart = uint64_t(start) + 8;
  // Compared before subtracting, as the unsigned difference would wrap when the header ends past
  // the file. With a start of 100 and a file of 120 bytes, 12 remain, so a stated size of 50
  // becomes 12.
  uint64_t inFile = ctx->fileSize > dataStart ? ctx->fileSize - dataStart : 0;
  ctx->chunkSize = static_cast<uint32_t>(std::min<uint64_t>(size, inFile));
}

}  // namespace

extern "C" {

// Opens for reading and identifies the form at once, so success means the byte order, file type
// and form size are known. When identification fails the file is closed again and the caller has
// nothing to release.
QAVLEN_Result IFF_OpenFile(IffContext* ctx) {
  if (!IffNameIsValid(ctx)) return 108;
  std::string host = FilesHostPath(ctx->name, true);
  if (host.empty()) return QAVLEN_ERR_FILE_NOT_FOUND;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return errno == ENOENT ? QAVLEN_ERR_FILE_NOT_FOUND : QAVLEN_ERR_FILE_OPEN;
  // Stays at -1 if the seek fails, so one test covers a failed seek and a failed ftell.
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) {
    std::fclose(f);
    return QAVLEN_ERR_FILE_OPEN;
  }
  ctx->file = f;
  ctx->fileSize = static_cast<uint32_t>(size);
  ctx->position = 0;
  // IFF_SetupForm reads relative to formStart, so this must be set before the call.
  ctx->formStart = 0;
  ctx->chunkStart = ctx->chunkSize = 0;
  if (QAVLEN_Result r = IFF_SetupForm(ctx)) {
    IFF_CloseFile(ctx);
    return r;
  }
  return QAVLEN_OK;
}

// Truncates a file that already has this name. No bytes are written yet; the byte order given here
// governs the sizes written later.
QAVLEN_Result IFF_CreateFile(IffContext* ctx, uint16_t byteOrder, uint16_t fileType) {
  if (!IffNameIsValid(ctx)) return 108;
  std::string host = FilesHostPath(ctx->name, false);
  std::FILE* f = host.empty() ? nullptr : std::fopen(host.c_str(), "w+b");
  if (!f) return QAVLEN_ERR_FILE_CREATE;
  ctx->file = f;
  // kDead marks "none open". IFF_CreateForm and IFF_CreateChunk refuse to start unless they find
  // it.
  ctx->formId = ctx->formType = ctx->chunkId = kDead;
  ctx->fileSize = ctx->position = ctx->formSize = ctx->formStart = ctx->chunkSize = ctx->chunkStart = 0;
  ctx->byteOrder = byteOrder;
  ctx->fileType = fileType;
  return QAVLEN_OK;
}

// Does not finish an open form or chunk: their size fields would keep the zero written at
// creation, so IFF_CloseChunk and IFF_CloseForm come first. A repeated call finds a null file and
// does nothing.
QAVLEN_Result IFF_CloseFile(IffContext* ctx) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->file) std::fclose(static_cast<std::FILE*>(ctx->file));
  ctx->file = nullptr;
  return QAVLEN_OK;
}

// Writes the 12-byte form header with a size of zero, which IFF_CloseForm replaces once the length
// is known. The form counts as open only after all three writes succeed.
QAVLEN_Result IFF_CreateForm(IffContext* ctx, uint32_t formId, uint32_t formType) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->formId != kDead) return QAVLEN_ERR_IFF_FORM_OPEN;
  ctx->formStart = ctx->position;
  uint32_t zero = 0;
  if (QAVLEN_Result r = IFF_WriteFourCC(ctx, formId)) return r;
  if (QAVLEN_Result r = IFF_Write32(ctx, 1, &zero)) return r;
  if (QAVLEN_Result r = IFF_WriteFourCC(ctx, formType)) return r;
  ctx->formId = formId;
  ctx->formType = formType;
  return QAVLEN_OK;
}

QAVLEN_Result IFF_CloseForm(IffContext* ctx) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->formId == kDead) return QAVLEN_ERR_IFF_NO_FORM;
  // The id and size fields are not counted but the form type is: a form from 0 to 40 has size 32.
  // The value is taken before padding, so a pad byte is not counted.
  ctx->formSize = ctx->position - ctx->formStart - 8;
  if (ctx->formSize & 1) {
    uint8_t pad = 0;
    if (QAVLEN_Result r = IffWriteAt(ctx, &pad, 1)) return r;
  }
  if (QAVLEN_Result r = Write32At(ctx, ctx->formStart + 4, ctx->formSize)) return r;
  ctx->formId = ctx->formType = kDead;
  ctx->formSize = ctx->formStart = 0;
  return QAVLEN_OK;
}

// Works like IFF_CreateForm, one chunk at a time. The caller writes its data at the position left
// here, just behind the 8-byte header.
QAVLEN_Result IFF_CreateChunk(IffContext* ctx, uint32_t chunkId) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->chunkId != kDead) return QAVLEN_ERR_IFF_CHUNK_OPEN;
  ctx->chunkStart = ctx->position;
  uint32_t zero = 0;
  if (QAVLEN_Result r = IFF_WriteFourCC(ctx, chunkId)) return r;
  if (QAVLEN_Result r = IFF_Write32(ctx, 1, &zero)) return r;
  ctx->chunkId = chunkId;
  return QAVLEN_OK;
}

QAVLEN_Result IFF_CloseChunk(IffContext* ctx) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->chunkId == kDead) return QAVLEN_ERR_IFF_NO_CHUNK;
  // Measured before the pad byte is added. A chunk at 12 with 5 bytes of data ends at 25, gets
  // size 5, and the pad moves the next chunk to 26.
  ctx->chunkSize = ctx->position - ctx->chunkStart - 8;
  if (ctx->position & 1) {
    uint8_t pad = 0;
    if (QAVLEN_Result r = IffWriteAt(ctx, &pad, 1)) return r;
  }
  if (QAVLEN_Result r = Write32At(ctx, ctx->chunkStart + 4, ctx->chunkSize)) return r;
  ctx->chunkId = kDead;
  ctx->chunkSize = ctx->chunkStart = 0;
  return QAVLEN_OK;
}

// Searches from the form's first chunk whatever the current position, so repeated calls find the
// same chunk. On success the position is at the data while chunkStart is at the header.
QAVLEN_Result IFF_FindChunk(IffContext* ctx, uint32_t chunkId) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->formSize <= 4) return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
  // The form size includes the 4-byte type, which is no chunk. The first chunk header follows the
  // 12 bytes of id, size and type.
  uint64_t remaining = ctx->formSize - 4;
  uint64_t at = uint64_t(ctx->formStart) + 12;
  for (;;) {
    if (at > 0xFFFFFFFFull) return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
    ctx->position = static_cast<uint32_t>(at);
    uint32_t id = 0, size = 0;
    if (QAVLEN_Result r = ReadChunkHeader(ctx, &id, &size)) return r;
    // The match is tested before the chunk's extent is held against the form, so a caller that
    // needs it inside must compare the ends, as QAVLEN_LoadLIBRecChunk does.
    if (id == chunkId) {
      SetChunk(ctx, static_cast<uint32_t>(at), id, size);
      return QAVLEN_OK;
    }
    // Kept in 64 bits so that a huge size cannot wrap and send the search backwards.
    uint64_t step = 8 + uint64_t(size);
    if (remaining < step) return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
    remaining -= step;
    // Odd data is followed by a pad byte outside its size. With 26 bytes remaining, a chunk of
    // size 5 at 12 takes 13 and then 1, leaving 12 and moving on to 26.
    if (size & 1) {
      if (remaining == 0) return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
      remaining -= 1;
      step += 1;
    }
    at += step;
    if (remaining == 0) return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
  }
}

// Steps from the chunk described by chunkStart and chunkSize, so IFF_FindChunk or an earlier call
// must have set them. It accepts whatever id comes next and leaves it in chunkId.
QAVLEN_Result IFF_NextChunk(IffContext* ctx) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint64_t next = uint64_t(ctx->chunkStart) + 8 + ctx->chunkSize;
  next += next & 1;
  if (next < ctx->formStart || next - ctx->formStart >= ctx->formSize || next >= ctx->fileSize)
    return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
  ctx->position = static_cast<uint32_t>(next);
  uint32_t id = 0, size = 0;
  if (QAVLEN_Result r = ReadChunkHeader(ctx, &id, &size)) return r;
  SetChunk(ctx, static_cast<uint32_t>(next), id, size);
  return QAVLEN_OK;
}

// The order matters: the size cannot be decoded until the byte order is known, and that follows
// from the id. So id and type are read first, then identified, and the size between them comes
// last.
QAVLEN_Result IFF_SetupForm(IffContext* ctx) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  ctx->position = ctx->formStart;
  if (QAVLEN_Result r = IffReadAt(ctx, &ctx->formId, 4)) return r;
  ctx->position = ctx->formStart + 8;
  if (QAVLEN_Result r = IffReadAt(ctx, &ctx->formType, 4)) return r;
  if (QAVLEN_Result r = IFF_IdentifyForm(ctx)) return r;
  ctx->position = ctx->formStart + 4;
  uint8_t size[4];
  if (QAVLEN_Result r = IffReadAt(ctx, size, 4)) return r;
  ctx->formSize = IffOrder32(ctx, size);
  return QAVLEN_OK;
}

// Decides from formId and formType alone, without reading the file. An unknown type inside RIFF or
// FORM still succeeds as an "other" kind; an unknown id fails and leaves the byte order and file
// type as they were.
QAVLEN_Result IFF_IdentifyForm(IffContext* ctx) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  const uint32_t id = ctx->formId, type = ctx->formType;
  if (id == QAVLEN_FOURCC('R', 'I', 'F', 'F')) {
    ctx->byteOrder = IFF_LITTLE_ENDIAN;
    ctx->fileType = type == QAVLEN_FOURCC('W', 'A', 'V', 'E')   ? IFF_TYPE_WAVE
                    : type == QAVLEN_FOURCC('A', 'V', 'I', ' ') ? IFF_TYPE_AVI
                    : type == QAVLEN_FOURCC('Q', 'V', 'L', 'B') ? IFF_TYPE_LIBRARY
                    : type == QAVLEN_FOURCC('Q', 'V', 'L', 'X') ? IFF_TYPE_LIBRARY_X
                                                                : IFF_TYPE_OTHER_RIFF;
    return QAVLEN_OK;
  }
  if (id == QAVLEN_FOURCC('F', 'O', 'R', 'M')) {
    ctx->byteOrder = IFF_BIG_ENDIAN;
    ctx->fileType = type == QAVLEN_FOURCC('A', 'I', 'F', 'C')   ? IFF_TYPE_AIFC
                    : type == QAVLEN_FOURCC('A', 'I', 'F', 'F') ? IFF_TYPE_AIFF
                    : type == QAVLEN_FOURCC('I', 'L', 'B', 'M') ? IFF_TYPE_ILBM
                                                                : IFF_TYPE_OTHER_FORM;
    return QAVLEN_OK;
  }
  // Recognised by its id alone: in a MIDI file the four bytes taken as the form type are header
  // data, the format and the track count.
  if (id == QAVLEN_FOURCC('M', 'T', 'h', 'd')) {
    ctx->byteOrder = IFF_BIG_ENDIAN;
    ctx->fileType = IFF_TYPE_MIDI;
    return QAVLEN_OK;
  }
  return QAVLEN_ERR_IFF_FILE_TYPE;
}

}  // extern "C"
