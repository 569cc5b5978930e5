// Implode/explode codec.
//
// Stream layout: two header bytes (literal mode 0 = plain bytes, 1 = coded text; dictionary
// size as its number of low distance bits, 4, 5 or 6 for 1024, 2048 or 4096 bytes), then a
// bit stream read from the least significant bit of each byte up. Each token starts with one
// flag bit:
//   0: a literal, as 8 plain bits or as a code of the fixed text table;
//   1: a copy: a length code with extra bits, then a distance code (the high six bits of
//      distance-1) and its low bits (2 bits for length 2, else the dictionary's bit count).
// The length 519 ends the stream. Every prefix code is a fixed canonical code whose bits
// are stored inverted, first bit first.
#include "platform/dcl.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr unsigned kEndLength = 519;
constexpr unsigned kMaxMatch = kEndLength - 1;
constexpr unsigned kMinMatch = 2;
constexpr unsigned kShortMatchMaxDistance = 256;  // length 2 carries only 2 low distance bits

// Length codes: code lengths, base lengths and extra bit counts per symbol.
constexpr uint8_t kLengthCodeBits[16] = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
constexpr uint16_t kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Distance codes (high six bits of distance-1): code lengths per symbol.
constexpr uint8_t kDistanceCodeBits[64] = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

// Text literal codes: code length of every byte value.
constexpr uint8_t kLiteralCodeBits[256] = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8, 7, 12, 12, 7, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,
    4, 10, 8, 12, 10, 12, 10, 8, 7, 7, 8, 9, 7, 6, 7, 8,
    7, 6, 7, 7, 7, 7, 8, 7, 7, 8, 8, 12, 11, 7, 9, 11,
    12, 6, 7, 6, 6, 5, 7, 8, 8, 6, 11, 9, 6, 7, 6, 6,
    7, 11, 6, 6, 6, 7, 9, 8, 9, 9, 11, 8, 11, 9, 12, 8,
    12, 5, 6, 6, 6, 5, 6, 6, 6, 5, 11, 7, 5, 6, 5, 5,
    6, 10, 5, 5, 5, 5, 8, 7, 8, 8, 10, 11, 11, 12, 12, 12,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
};

// One prefix code: the bits as they go into the stream (first bit lowest) per symbol, and a
// lookup table indexed by the next kPeek stream bits giving symbol | length << 8.
template <unsigned kSymbols, unsigned kPeek>
struct PrefixCode {
  std::array<uint16_t, kSymbols> streamBits{};
  std::array<uint8_t, kSymbols> bitCount{};
  std::array<uint16_t, 1u << kPeek> lookup{};

  explicit PrefixCode(const uint8_t* lengths) {
    // Canonical assignment: shorter codes first, symbols in order within one length.
    unsigned code = 0;
    for (unsigned len = 1; len <= kPeek; ++len) {
      for (unsigned sym = 0; sym < kSymbols; ++sym) {
        if (lengths[sym] != len) continue;
        unsigned inverted = ~code & ((1u << len) - 1);
        unsigned reversed = 0;
        for (unsigned i = 0; i < len; ++i) reversed |= ((inverted >> (len - 1 - i)) & 1u) << i;
        streamBits[sym] = static_cast<uint16_t>(reversed);
        bitCount[sym] = static_cast<uint8_t>(len);
        for (unsigned fill = reversed; fill < (1u << kPeek); fill += 1u << len)
          lookup[fill] = static_cast<uint16_t>(sym | len << 8);
        ++code;
      }
      code <<= 1;
    }
  }
};

using LengthCode = PrefixCode<16, 7>;
using DistanceCode = PrefixCode<64, 8>;
using LiteralCode = PrefixCode<256, 13>;

struct Codes {
  LengthCode length{kLengthCodeBits};
  DistanceCode distance{kDistanceCodeBits};
  LiteralCode literal{kLiteralCodeBits};
};

const Codes& TheCodes() {
  static const Codes codes;
  return codes;
}

// ---------------------------------------------------------------------------------------------
// Explode

class BitReader {
 public:
  BitReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

  // Tops the buffer up to at least 57 bits while input remains.
  void Refill() {
    while (count_ <= 56 && p_ < end_) {
      buf_ |= uint64_t{*p_++} << count_;
      count_ += 8;
    }
  }
  unsigned Available() const { return count_; }
  uint64_t Peek() const { return buf_; }
  void Drop(unsigned n) {
    buf_ >>= n;
    count_ -= n;
  }
  // Reads n bits (n <= 16); false when the stream ends first.
  bool Read(unsigned n, unsigned& value) {
    if (count_ < n) return false;
    value = static_cast<unsigned>(buf_ & ((1u << n) - 1));
    Drop(n);
    return true;
  }
  template <typename Code, unsigned kPeek>
  bool Decode(const Code& code, unsigned& symbol) {
    uint16_t entry = code.lookup[buf_ & ((1u << kPeek) - 1)];
    unsigned len = entry >> 8;
    if (len > count_) return false;  // the code runs past the end of the stream
    symbol = entry & 0xFF;
    Drop(len);
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t buf_ = 0;
  unsigned count_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Implode

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(unsigned bits, unsigned n) {
    buf_ |= uint64_t{bits} << count_;
    count_ += n;
    while (count_ >= 8) {
      out_.push_back(static_cast<uint8_t>(buf_));
      buf_ >>= 8;
      count_ -= 8;
    }
  }
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<uint8_t>(buf_));
    buf_ = 0;
    count_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t buf_ = 0;
  unsigned count_ = 0;
};

unsigned LengthSymbol(unsigned length) {
  for (unsigned s = 15; s > 0; --s)
    if (kLengthBase[s] <= length && s != 1) return s;  // symbol 1 (length 2) sits out of order
  return length == 2 ? 1 : 0;
}

struct Match {
  unsigned length = 0;
  unsigned distance = 0;
};

class Imploder {
 public:
  Imploder(const uint8_t* data, size_t size, DclMode mode, unsigned dictBits)
      : data_(data), size_(size), mode_(mode), dictBits_(dictBits), dictSize_(64u << dictBits),
        codes_(TheCodes()) {}

  std::vector<uint8_t> Run() {
    std::vector<uint8_t> out;
    out.reserve(size_ / 2 + 16);
    out.push_back(static_cast<uint8_t>(mode_));
    out.push_back(static_cast<uint8_t>(dictBits_));
    BitWriter w(out);

    // Cost in bits of each byte sent as a literal, summed from the start.
    literalCost_.assign(size_ + 1, 0);
    for (size_t i = 0; i < size_; ++i)
      literalCost_[i + 1] = literalCost_[i] + LiteralBits(data_[i]);

    head_.assign(kHashSize, 0);
    prev_.assign(dictSize_, 0);
    pairLast_.assign(1u << 16, 0);

    size_t pos = 0;
    size_t inserted = 0;  // positions below this are in the search structures
    auto insertUpTo = [&](size_t end) {
      for (; inserted < end; ++inserted) Insert(inserted);
    };

    Match pending;
    bool havePending = false;
    while (pos < size_) {
      insertUpTo(pos);
      Match m = havePending ? pending : Find(pos);
      havePending = false;
      if (Gain(pos, m) <= 0) {
        EmitLiteral(w, data_[pos]);
        ++pos;
        continue;
      }
      // One step of lazy evaluation: a better copy starting at the next byte wins.
      if (m.length < 64 && pos + 1 < size_) {
        insertUpTo(pos + 1);
        Match next = Find(pos + 1);
        if (next.length > m.length && Gain(pos + 1, next) > Gain(pos, m)) {
          EmitLiteral(w, data_[pos]);
          ++pos;
          pending = next;
          havePending = true;
          continue;
        }
      }
      EmitMatch(w, m);
      pos += m.length;
    }
    // End marker: a copy of length 519, which has no distance.
    w.Put(1, 1);
    EmitLength(w, kEndLength);
    w.Flush();
    return out;
  }

 private:
  static constexpr unsigned kHashBits = 15;
  static constexpr unsigned kHashSize = 1u << kHashBits;
  static constexpr unsigned kMaxChain = 192;

  unsigned LiteralBits(uint8_t b) const {
    return 1 + (mode_ == DclMode::Ascii ? codes_.literal.bitCount[b] : 8u);
  }

  unsigned MatchBits(const Match& m) const {
    unsigned s = LengthSymbol(m.length);
    unsigned lowBits = m.length == 2 ? 2 : dictBits_;
    unsigned d = (m.distance - 1) >> lowBits;
    return 1 + kLengthCodeBits[s] + kLengthExtra[s] + kDistanceCodeBits[d] + lowBits;
  }

  // Bits saved by sending the copy instead of its bytes as literals.
  long Gain(size_t pos, const Match& m) const {
    if (m.length < kMinMatch) return 0;
    return static_cast<long>(literalCost_[pos + m.length] - literalCost_[pos]) - static_cast<long>(MatchBits(m));
  }

  static unsigned Hash(const uint8_t* p) {
    uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  void Insert(size_t pos) {
    if (pos + 1 < size_) pairLast_[data_[pos] | data_[pos + 1] << 8] = static_cast<uint32_t>(pos + 1);
    if (pos + 2 < size_) {
      unsigned h = Hash(data_ + pos);
      prev_[pos & (dictSize_ - 1)] = head_[h];
      head_[h] = static_cast<uint32_t>(pos + 1);
    }
  }

  unsigned MatchLength(size_t from, size_t pos, unsigned limit) const {
    unsigned n = 0;
    while (n < limit && data_[from + n] == data_[pos + n]) ++n;
    return n;
  }

  // The most profitable earlier copy for the bytes at pos (positions below pos are inserted).
  Match Find(size_t pos) {
    Match best;
    long bestGain = 0;
    size_t remaining = size_ - pos;
    unsigned limit = static_cast<unsigned>(std::min<size_t>(kMaxMatch, remaining));
    if (limit < kMinMatch) return best;
    auto consider = [&](size_t from, unsigned len) {
      Match m{len, static_cast<unsigned>(pos - from)};
      if (len == 2 && m.distance > kShortMatchMaxDistance) return;
      long g = Gain(pos, m);
      if (g > bestGain) {
        bestGain = g;
        best = m;
      }
    };

    if (limit >= 3) {
      uint32_t cand = head_[Hash(data_ + pos)];
      unsigned chain = kMaxChain;
      while (cand != 0 && chain-- > 0) {
        size_t from = cand - 1;
        if (from >= pos || pos - from > dictSize_) break;
        if (data_[from + best.length] == data_[pos + best.length] || best.length < 3) {
          unsigned len = MatchLength(from, pos, limit);
          if (len >= kMinMatch) consider(from, len);
          if (best.length == limit) break;
        }
        uint32_t next = prev_[from & (dictSize_ - 1)];
        if (next == 0 || next - 1 >= from) break;
        cand = next;
      }
    }
    if (best.length < 3) {
      uint32_t cand = pairLast_[data_[pos] | data_[pos + 1] << 8];
      if (cand != 0 && cand - 1 < pos && pos - (cand - 1) <= kShortMatchMaxDistance) consider(cand - 1, 2);
    }
    return best;
  }

  void EmitLiteral(BitWriter& w, uint8_t b) {
    w.Put(0, 1);
    if (mode_ == DclMode::Ascii)
      w.Put(codes_.literal.streamBits[b], codes_.literal.bitCount[b]);
    else
      w.Put(b, 8);
  }

  void EmitLength(BitWriter& w, unsigned length) {
    unsigned s = LengthSymbol(length);
    w.Put(codes_.length.streamBits[s], codes_.length.bitCount[s]);
    if (kLengthExtra[s]) w.Put(length - kLengthBase[s], kLengthExtra[s]);
  }

  void EmitMatch(BitWriter& w, const Match& m) {
    w.Put(1, 1);
    EmitLength(w, m.length);
    unsigned lowBits = m.length == 2 ? 2 : dictBits_;
    unsigned d = m.distance - 1;
    unsigned high = d >> lowBits;
    w.Put(codes_.distance.streamBits[high], codes_.distance.bitCount[high]);
    w.Put(d & ((1u << lowBits) - 1), lowBits);
  }

  const uint8_t* data_;
  size_t size_;
  DclMode mode_;
  unsigned dictBits_;
  unsigned dictSize_;
  const Codes& codes_;
  std::vector<uint32_t> literalCost_;
  std::vector<uint32_t> head_;      // hash of 3 bytes -> last position + 1
  std::vector<uint32_t> prev_;      // position in the dictionary -> earlier position + 1
  std::vector<uint32_t> pairLast_;  // 2 bytes -> last position + 1
};

}  // namespace

std::vector<uint8_t> DclImplode(const uint8_t* data, size_t size, DclMode mode, unsigned dictionarySize) {
  unsigned dictBits;
  switch (dictionarySize) {
    case 1024: dictBits = 4; break;
    case 2048: dictBits = 5; break;
    case 4096: dictBits = 6; break;
    default: return {};
  }
  if (mode != DclMode::Binary && mode != DclMode::Ascii) return {};
  if (size > 0 && data == nullptr) return {};
  // Positions are held in 32 bits.
  if (size >= 0xFFFFFFFFu) return {};
  return Imploder(data, size, mode, dictBits).Run();
}

DclResult DclExplode(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, size_t* outSize) {
  size_t written = 0;
  auto finish = [&](DclResult r) {
    if (outSize) *outSize = written;
    return r;
  };
  if (in == nullptr || inSize < 2) return finish(DclResult::Truncated);
  if (in[0] > 1) return finish(DclResult::BadMode);
  if (in[1] < 4 || in[1] > 6) return finish(DclResult::BadDictionary);
  if (out == nullptr) capacity = 0;
  const bool ascii = in[0] == 1;
  const unsigned dictBits = in[1];
  const Codes& codes = TheCodes();
  BitReader r(in + 2, in + inSize);

  for (;;) {
    r.Refill();
    unsigned flag;
    if (!r.Read(1, flag)) return finish(DclResult::Truncated);
    if (flag == 0) {
      unsigned literal;
      bool ok = ascii ? r.Decode<LiteralCode, 13>(codes.literal, literal) : r.Read(8, literal);
      if (!ok) return finish(DclResult::Truncated);
      if (written >= capacity) return finish(DclResult::OutputFull);
      out[written++] = static_cast<uint8_t>(literal);
      continue;
    }
    unsigned symbol, extra = 0;
    if (!r.Decode<LengthCode, 7>(codes.length, symbol)) return finish(DclResult::Truncated);
    if (kLengthExtra[symbol] && !r.Read(kLengthExtra[symbol], extra)) return finish(DclResult::Truncated);
    unsigned length = kLengthBase[symbol] + extra;
    if (length == kEndLength) return finish(DclResult::Ok);
    unsigned high, low;
    unsigned lowBits = length == 2 ? 2 : dictBits;
    if (!r.Decode<DistanceCode, 8>(codes.distance, high)) return finish(DclResult::Truncated);
    if (!r.Read(lowBits, low)) return finish(DclResult::Truncated);
    size_t distance = (size_t{high} << lowBits) + low + 1;
    if (distance > written) return finish(DclResult::BadData);
    size_t n = std::min<size_t>(length, capacity - written);
    uint8_t* dst = out + written;
    const uint8_t* src = dst - distance;
    if (distance >= n) {
      std::memcpy(dst, src, n);
    } else if (distance == 1) {
      std::memset(dst, *src, n);  // a run of one byte
    } else {
      // An overlapping copy repeats the last `distance` bytes: copy one period, then double
      // the copied span, which stays a whole number of periods.
      std::memcpy(dst, src, distance);
      size_t done = distance;
      while (done < n) {
        size_t chunk = std::min(done, n - done);
        std::memcpy(dst + done, dst, chunk);
        done += chunk;
      }
    }
    written += n;
    if (n < length) return finish(DclResult::OutputFull);
  }
}

const char* DclResultText(DclResult result) {
  switch (result) {
    case DclResult::Ok: return "ok";
    case DclResult::BadMode: return "unknown literal mode in the header";
    case DclResult::BadDictionary: return "unknown dictionary size in the header";
    case DclResult::BadData: return "invalid compressed data";
    case DclResult::OutputFull: return "data expands beyond the output size";
    case DclResult::Truncated: return "compressed data ends early";
  }
  return "unknown result";
}
