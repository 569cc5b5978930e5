// The ".wve" chunk reader: tags, the sound header, the video and audio rings and queues,
// the pre-read and the per-frame read-ahead.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "movie/stream.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace {

enum class Tag { SoundHeader, SoundData, End, HeaderlessSound, Ignored, Video1, Video2, Video3, Video4, Unknown };

Tag TagOf(const uint8_t* t) {
  struct Row {
    const char* tag;
    Tag kind;
  };
  static const Row rows[] = {
      {"SCHl", Tag::SoundHeader}, {"lHCS", Tag::SoundHeader}, {"1SNh", Tag::SoundHeader},
      {"SCDl", Tag::SoundData},   {"1SNd", Tag::SoundData},   {"SNDC", Tag::SoundData},
      {"CDNS", Tag::SoundData},   {"SCEl", Tag::End},         {"1SNe", Tag::End},
      {"SEND", Tag::End},         {"SEAD", Tag::HeaderlessSound}, {"SCCl", Tag::Ignored},
      {"lCCS", Tag::Ignored},     {"SCLl", Tag::Ignored},     {"lLCS", Tag::Ignored},
      {"kVGT", Tag::Video1},      {"TGVk", Tag::Video1},      {"fVGT", Tag::Video2},
      {"TGVf", Tag::Video2},      {"pQGT", Tag::Video3},      {"MQDf", Tag::Video3},
      {"pIQT", Tag::Video4},      {"QD2f", Tag::Video4},
  };
  for (const Row& r : rows)
    if (std::memcmp(t, r.tag, 4) == 0) return r.kind;
  return Tag::Unknown;
}

bool HasSoundTag(const uint8_t* t) {
  return std::memcmp(t, "SEAD", 4) == 0 || std::memcmp(t, "SCHl", 4) == 0 || std::memcmp(t, "1SNh", 4) == 0;
}

// Reads the payload whole, or reports the end (0 bytes) or an error (a short read).
int ReadPayload(MovieStream* s, uint8_t* to, uint32_t size) {
  if (size == 0) return 0;
  size_t n = std::fread(to, 1, size, s->file);
  if (n == 0) {
    s->ended = true;
    return kChunkEnd;
  }
  return n == size ? 0 : kChunkError;
}

int SkipPayload(MovieStream* s, uint32_t size) {
  return std::fseek(s->file, long(size), SEEK_CUR) == 0 ? 0 : kChunkError;
}

// Where `need` bytes go in a ring whose queued chunks run from `oldest` (null when none is
// queued) to the write pointer: at the write pointer, or at the ring's start when they would
// reach its end. Null when they would overwrite a chunk that is still queued.
uint8_t* RingPlace(uint8_t* base, uint32_t ringBytes, uint8_t* write, const uint8_t* oldest, uint32_t need) {
  if (need >= ringBytes) return nullptr;
  uint8_t* end = base + ringBytes;
  uint8_t* at = (write + need >= end) ? base : write;
  if (!oldest) return at;
  if (write > oldest) {
    // Queued data lies in [oldest, write): free space after it and before it.
    if (at == write) return at;
    return base + need <= oldest ? base : nullptr;
  }
  if (write == oldest) return nullptr;  // the queued data fills the ring round to the write pointer
  // Queued data wrapped: it lies in [oldest, end) and [base, write).
  return at == write && write + need <= oldest ? at : nullptr;
}

// The decoded size of a sound chunk of `size` payload bytes, at most (PCM: by its count).
uint32_t SoundRingBytes(const MovieSoundFormat& f, uint32_t size, const uint8_t* payload) {
  int stereo = f.channels == 2;
  switch (f.compression) {
    case 0: {
      if (size < 4) return 0;
      // The count comes from the file: held to the samples the chunk carries.
      uint32_t count = LeU32(payload), most = (size - 4) / (2u * (stereo ? 2 : 1));
      return std::min(count, most) * 4;
    }
    case 7:
      return size < 12 ? 0 : (size - 12) / (stereo ? 30 : 15) * 112;
    case 10:
      return size * 4;
    default:
      return 0;
  }
}

}  // namespace

void MovieNote(MovieStream* s, const char* text, long value) {
  if (s && s->notes++ >= 8) return;
  std::fprintf(stderr, "movie: %s (%ld)\n", text, value);
}

MovieStream* MovieStreamNew(MovieRecord* record) {
  PoolHandle pool = PoolCreate(PoolFlagSerialize);
  if (!pool) return nullptr;
  void* block = PoolAlloc(pool, sizeof(MovieStream), 1);
  if (!block) {
    PoolDestroy(pool);
    return nullptr;
  }
  auto* s = new (block) MovieStream;
  s->pool = pool;
  s->record = record;
  record->stream = nullptr;
  return s;
}

void MovieStreamFree(MovieStream* s) {
  if (!s) return;
  PoolHandle pool = s->pool;
  if (s->file && !(s->record && (s->record->flags & kMovieCallerFile))) std::fclose(s->file);
  s->~MovieStream();
  PoolDestroy(pool);
}

int MovieStreamOpen(const char* name, MovieStream* s) {
  MovieRecord* r = s->record;
  s->ended = false;
  if (r->flags & kMovieCallerFile) {
    s->file = r->file;
  } else {
    std::string host = name ? FilesHostPath(name, true) : std::string();
    s->file = host.empty() ? nullptr : std::fopen(host.c_str(), "rb");
  }
  if (!s->file) return 1;
  if (!(r->flags & kMovieCallerFile) && std::setvbuf(s->file, nullptr, _IOFBF, 16384) != 0) return 1;
  uint8_t tag[4] = {};
  s->firstChunk = std::ftell(s->file);
  size_t got = std::fread(tag, 1, 4, s->file);
  std::fseek(s->file, s->firstChunk, SEEK_SET);
  r->audioPresent = got == 4 && HasSoundTag(tag);

  for (auto& e : s->video) e = MovieVideoEntry{};
  for (auto& e : s->audio) e = MovieAudioEntry{};
  // Zeroed rings: allocated for a new stream, cleared for one that already holds them (the
  // chunk reader's fuzz target reads many files through one stream).
  auto ring = [s](uint8_t*& at, uint32_t bytes) {
    if (at)
      std::memset(at, 0, bytes);
    else
      at = static_cast<uint8_t*>(PoolAlloc(s->pool, bytes, 1));
  };
  ring(s->videoRing, kMovieVideoRingBytes);
  ring(s->audioRing, kMovieAudioRingBytes);
  ring(s->chunkBuffer, kMovieChunkBufferBytes);
  if (!s->videoRing || !s->audioRing || !s->chunkBuffer) return 2;
  s->videoWrite = s->videoRing;
  s->audioWrite = s->audioRing;
  s->frameCounter = 0;
  s->audioChunkCounter = 0;
  s->audioRead = s->audioWriteIndex = s->videoRead = s->videoWriteIndex = 0;
  s->videoQueued = s->audioQueued = 0;
  s->lastReadAhead = kChunkIgnored;

  // Pre-read. Both ways also stop when either queue is nearly full or a ring has no room:
  // a movie whose chunks do not interleave as expected would otherwise overrun its queues.
  auto full = [s] { return s->videoQueued >= kMovieQueueLimit || s->audioQueued >= kMovieQueueLimit; };
  if (!r->audioPresent) {
    while (s->videoQueued < 20 && !full()) {
      int res = MovieReadChunk(s);
      if (res == kChunkEnd || res == kChunkNoRoom) break;
    }
  } else {
    bool stop = false;
    while (!stop && s->audioQueued < 21 && !full())
      for (int i = 0; i < 2 && !stop && !full(); ++i) {
        int res = MovieReadChunk(s);
        stop = res == kChunkEnd || res == kChunkNoRoom;
      }
  }
  if (s->frameCounter == 0) r->audioClock = 1;
  return 0;
}

int MovieReadChunk(MovieStream* s) {
  if (s->ended) return kChunkEnd;
  long at = std::ftell(s->file);
  uint8_t h[8];
  size_t n = std::fread(h, 1, 8, s->file);
  if (n == 0) {
    s->ended = true;
    return kChunkEnd;
  }
  if (n < 8) return kChunkError;
  uint32_t chunk = LeU32(h + 4);
  // A chunk size below its own header cannot be stepped over: the stream ends there.
  if (chunk < 8) {
    MovieNote(s, "chunk size below its header; the movie ends here", long(chunk));
    s->ended = true;
    return kChunkError;
  }
  uint32_t size = chunk - 8;
  int res = kChunkError;
  switch (TagOf(h)) {
    case Tag::SoundHeader:
      res = MovieReadSoundHeader(s, size);
      break;
    case Tag::SoundData:
      if (!s->record->audioPresent) {
        // Stepped over by its size, so the next read starts at the next chunk.
        SkipPayload(s, size);
        res = kChunkError;
        break;
      }
      res = MovieQueueAudio(s, size);
      break;
    case Tag::End:
      s->ended = true;
      return kChunkEnd;
    case Tag::HeaderlessSound:
      if (SkipPayload(s, size)) return kChunkError;
      s->format = MovieSoundFormat{2, 22050, 16, 10};
      return kChunkHeader;
    case Tag::Ignored:
      return SkipPayload(s, size) ? kChunkError : kChunkIgnored;
    case Tag::Video1: res = MovieQueueVideo(s, size, 1); break;
    case Tag::Video2: res = MovieQueueVideo(s, size, 2); break;
    case Tag::Video3: res = MovieQueueVideo(s, size, 3); break;
    case Tag::Video4: res = MovieQueueVideo(s, size, 4); break;
    case Tag::Unknown:
      // Stepped over by its size: reading on inside it would take its data for chunk headers.
      SkipPayload(s, size);
      return kChunkError;
  }
  if (res == kChunkNoRoom) std::fseek(s->file, at, SEEK_SET);
  return res;
}

int MovieReadSoundHeader(MovieStream* s, uint32_t size) {
  if (size > kMovieChunkBufferBytes) {
    // Held to the chunk buffer: a larger header is stepped over.
    MovieNote(s, "sound header larger than the chunk buffer", long(size));
    SkipPayload(s, size);
    return kChunkError;
  }
  if (int r = ReadPayload(s, s->chunkBuffer, size)) return r;
  const uint8_t* p = s->chunkBuffer;
  s->format = MovieSoundFormat{1, 22050, 16, 0};
  size_t at = 4;
  while (at < size && p[at] != 0xFD) {
    if (size - at < 2) return kChunkHeader;
    at += 2 + size_t(p[at + 1]);
  }
  ++at;  // the 0xFD byte
  while (at < size && p[at] != 0x8A) {
    if (size - at < 2) break;
    uint32_t code = p[at], length = p[at + 1];
    at += 2;
    if (length > size - at) break;
    uint32_t v = 0;
    for (uint32_t i = 0; i < length; ++i) v = v << 8 | p[at + i];
    int32_t value = int32_t(v);
    if (length == 1 && v >= 0x80) value = int32_t(v) - 0x100;
    if (length == 2 && v >= 0x8000) value = int32_t(v) - 0x10000;
    if (length == 3 && v >= 0x800000) value = int32_t(v) - 0x1000000;
    at += length;
    switch (code) {
      case 0x81: s->format.bits = value; break;
      case 0x82: s->format.channels = value; break;
      case 0x83: s->format.compression = value; break;
      case 0x84: s->format.rate = value; break;
      default: break;
    }
  }
  return kChunkHeader;
}

int MovieQueueVideo(MovieStream* s, uint32_t size, int kind) {
  const uint8_t* oldest = s->videoQueued > 0 ? s->video[s->videoRead % kMovieQueueSize].data : nullptr;
  if (size >= kMovieVideoRingBytes) {
    MovieNote(s, "video chunk larger than the video ring", long(size));
    SkipPayload(s, size);
    return kChunkError;
  }
  // A full queue or a ring region still queued is never overwritten: the chunk waits.
  if (s->videoQueued >= kMovieQueueSize) return kChunkNoRoom;
  uint8_t* at = RingPlace(s->videoRing, kMovieVideoRingBytes, s->videoWrite, oldest, size);
  if (!at) return kChunkNoRoom;
  if (int r = ReadPayload(s, at, size)) return r;
  MovieVideoEntry& e = s->video[s->videoWriteIndex % kMovieQueueSize];
  e = MovieVideoEntry{at, size, s->frameCounter.load(), kind};
  s->videoWrite = at + size;
  s->videoWriteIndex.fetch_add(1);
  s->videoQueued.fetch_add(1);
  s->frameCounter.fetch_add(1);
  return kChunkVideo;
}

int MovieQueueAudio(MovieStream* s, uint32_t size) {
  if (size > kMovieChunkBufferBytes) {
    // Held to the chunk buffer: a larger sound chunk is stepped over.
    MovieNote(s, "sound chunk larger than the chunk buffer", long(size));
    SkipPayload(s, size);
    return kChunkError;
  }
  if (s->audioQueued.load(std::memory_order_acquire) >= kMovieQueueSize) return kChunkNoRoom;
  if (int r = ReadPayload(s, s->chunkBuffer, size)) return r;
  const MovieSoundFormat& f = s->format;
  const uint8_t* p = s->chunkBuffer;
  bool known = (f.channels == 1 || f.channels == 2) && (f.compression == 0 || f.compression == 7 || f.compression == 10);
  if (!known) {
    MovieNote(s, "sound chunk of an unknown format", long(f.compression));
    return kChunkError;
  }
  uint32_t bytes = SoundRingBytes(f, size, p);
  // The worker may still be copying the oldest queued chunk: its region is never reused.
  int32_t queued = s->audioQueued.load(std::memory_order_acquire);
  const uint8_t* oldest = queued > 0 ? s->audio[s->audioRead.load() % kMovieQueueSize].data : nullptr;
  uint8_t* at = RingPlace(s->audioRing, kMovieAudioRingBytes, s->audioWrite, oldest, bytes);
  if (!at) return kChunkNoRoom;  // the reader steps back to the chunk's header
  bool stereo = f.channels == 2;
  switch (f.compression) {
    case 0: {
      uint32_t count = bytes / 4;
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* src = p + 4 + size_t(i) * (stereo ? 4 : 2);
        uint8_t* dst = at + size_t(i) * 4;
        std::memcpy(dst, src, 2);
        std::memcpy(dst + 2, stereo ? src + 2 : src, 2);
      }
      break;
    }
    case 7: {
      if (size < 12) break;
      s->sound.adpcm[0] = AdpcmChannel{LeI16(p + 4), LeI16(p + 6)};
      s->sound.adpcm[1] = AdpcmChannel{LeI16(p + 8), LeI16(p + 10)};
      size_t blocks = bytes / 112;
      if (stereo) {
        AdpcmStereoDecode(s->sound.adpcm[0], s->sound.adpcm[1], p + 12, blocks, at);
      } else {
        // The count decodes no more blocks than the chunk holds; the rest is silence.
        size_t counted = std::min<size_t>(blocks, (size_t(LeU32(p)) + 27) / 28);
        AdpcmMonoDecode(s->sound.adpcm[0], p + 12, counted, at);
        std::memset(at + counted * 112, 0, (blocks - counted) * 112);
      }
      break;
    }
    case 10:
      ImaDecodeStereo(p, size, at, s->sound.ima[0], s->sound.ima[1]);
      break;
  }
  if (s->lastReadAhead == kChunkSound) s->record->audioClock = 1;
  if (s->record->audioClock) s->frameCounter.fetch_add(1);
  MovieAudioEntry& e = s->audio[s->audioWriteIndex % kMovieQueueSize];
  e = MovieAudioEntry{at, bytes, s->frameCounter.load(), s->audioChunkCounter.load()};
  s->audioWrite = at + bytes;
  s->audioWriteIndex.fetch_add(1);
  s->audioQueued.fetch_add(1, std::memory_order_release);
  s->audioChunkCounter.fetch_add(1);
  return kChunkSound;
}

void MovieReadAhead(MovieStream* s) {
  if (s->lastReadAhead == kChunkEnd) return;
  if (s->audioQueued >= kMovieQueueLimit || s->videoQueued >= kMovieQueueLimit) return;
  int res = MovieReadChunk(s);
  s->lastResult = res;
  switch (res) {
    case kChunkEnd:
      s->lastReadAhead = kChunkEnd;
      break;
    case kChunkVideo:
      if (s->record->audioPresent) {
        int next = MovieReadChunk(s);
        if (next != kChunkNoRoom) s->lastReadAhead = next;
        if (next == kChunkVideo) s->record->audioPresent = 0;
      }
      break;
    case kChunkSound:
      if (!(s->record->audioClock && s->audioQueued >= kMovieQueueLimit)) {
        int next = MovieReadChunk(s);
        if (next != kChunkNoRoom) s->lastReadAhead = next;
      }
      break;
    default:
      break;
  }
}
