// The lobby's messages and the mission transfer: senders, the reassembly of a transferred
// mission and the dispatch of the seat and transfer messages.
#include "multi/lobby.h"

#include "multi/nethost.h"
#include "multi/netstart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/mem.h"
#include "app/packed.h"
#include "app/path.h"
#include "app/res.h"
#include "gui/guicontrols.h"
#include "platform/bytes.h"
#include "platform/files.h"

LobbyState Lobby{};

namespace {

int HostIndex() {
  NetGuard guard(NetLock());
  return Net.hostIndex;
}

int OwnIndex() {
  NetGuard guard(NetLock());
  return Net.ownIndex;
}

int Players(LobbyPlayer out[kNetPlayers]) {
  NetGuard guard(NetLock());
  int n = 0;
  for (int i = 0; i < kNetPlayers; ++i) {
    const NetConnection* r = Net.records[i];
    if (!r || !r->joined) continue;
    LobbyPlayer& p = out[n++];
    p.index = i;
    std::memcpy(p.callsign, r->callsign, sizeof p.callsign);
    p.side = int((r->status >> 8) & 0xFF);
  }
  return n;
}

void OwnCallsign(char out[30]) {
  NetGuard guard(NetLock());
  // The session's callsign is the one the players know (the host's own record carries it).
  const char* own = Net.session ? Net.session->callsign : Net.ownCallsign;
  std::memcpy(out, own, 30);
}

// The lobby's boxes are the network's: one at a time.
void ShowError(const char* title, const char* text) { NetShowBox(title, text); }

// A name field of a message or table, as a terminated text.
std::string Name30(const char* field) { return std::string(field, strnlen(field, kLobbyNameSize)); }

void PutName(uint8_t* out, const char* name) {
  std::memset(out, 0, kLobbyNameSize);
  if (name) std::memcpy(out, name, strnlen(name, kLobbyNameSize));
}

int SendSlotAndName(uint16_t type, int target, int slot, const char* name) {
  uint8_t m[kLobbyRequestSize];
  PutLeU16(m, type);
  PutLeU32(m + 2, uint32_t(slot));
  PutName(m + 6, name);
  return LobbySend(target, m, sizeof m);
}

void DropTransfer(const char* why) {
  if (why) std::fprintf(stderr, "lobby: mission transfer dropped: %s\n", why);
  Lobby.stream.clear();
  Lobby.stream.shrink_to_fit();
  Lobby.nextChunk = 0;
  Lobby.compressedSize = Lobby.fileSize = Lobby.chunkCount = 0;
}

// The sender's callsign as its link knows it (the host's records), or "" when none.
std::string CallsignOf(int index) {
  LobbyPlayer players[kNetPlayers];
  int n = LobbyNet.players(players);
  for (int i = 0; i < n; ++i)
    if (players[i].index == index) return Name30(players[i].callsign);
  return {};
}

}  // namespace

LobbyNetOps LobbyNetDefaults() {
  return {NetSendBlob,     HostIndex,     OwnIndex,           Players, OwnCallsign, ShowError,
          ClientQueryGame, HostStartGame, HostPublishGameInfo, NetDriverShutdown};
}
LobbyNetOps LobbyNet = LobbyNetDefaults();

int LobbySend(int target, const void* data, int length) {
  // Mended: a message longer than a lobby event holds arrived cut at 512 bytes; none is sent.
  if (!data || length < 2 || length > kLobbyMessageMax) {
    char text[96];
    std::snprintf(text, sizeof text, "A lobby message of %d bytes was not sent (at most %d).", length,
                  kLobbyMessageMax);
    LobbyNet.showError("Error", text);
    return 0;
  }
  return LobbyNet.sendBlob(target, data, length);
}

uint32_t LobbyChunkCount(uint32_t compressedSize) {
  return compressedSize / kLobbyChunkData + (compressedSize % kLobbyChunkData ? 1 : 0);
}

// Sends the chunks of a compressed stream to every player.
static void SendStream(const uint8_t* stream, uint32_t compressed, uint32_t size) {
  uint32_t count = LobbyChunkCount(compressed);
  uint32_t last = compressed % kLobbyChunkData ? compressed % kLobbyChunkData : kLobbyChunkData;
  uint8_t m[kLobbyChunkHeader + kLobbyChunkData];
  for (uint32_t n = 1; n <= count; ++n) {
    uint32_t length = n == count ? last : kLobbyChunkData;
    PutLeU16(m, kLobbyChunk);
    PutLeU16(m + 2, compressed);
    PutLeU16(m + 4, size);
    PutLeU16(m + 6, length);
    m[8] = uint8_t(n);
    m[9] = uint8_t(count);
    std::memcpy(m + kLobbyChunkHeader, stream + kLobbyChunkData * (n - 1), length);
    LobbySend(kLobbyAll, m, int(kLobbyChunkHeader + length));
  }
}

// For tests of the chunking: the chunks of a stream as the transfer sends them.
void LobbySendStreamForTest(const uint8_t* stream, uint32_t compressed, uint32_t size) {
  SendStream(stream, compressed, size);
}

int LobbySendMission(const char* path) {
  uint32_t size = 0, compressed = 0;
  void* image = path ? FileLoadCompressed(path, &size, &compressed, PoolKQ7General) : nullptr;
  // Mended: the 16-bit size fields cut a larger file silently and the client wrote a wrong
  // file; a file or stream over 65,535 bytes is refused with a message and nothing is sent.
  if (image && (size > kLobbyTransferMax || compressed > kLobbyTransferMax)) {
    PoolFree(image);
    char text[320];
    std::snprintf(text, sizeof text, "The mission %.200s is too large to send (%u bytes; at most 65535).", path, size);
    LobbyNet.showError("Error", text);
    return 0;
  }
  // A file that cannot be read (or does not shrink) gives no stream: no chunk, 312 as usual.
  if (image) {
    SendStream(static_cast<const uint8_t*>(image), compressed, size);
    PoolFree(image);
  }
  std::snprintf(Lobby.sentPath, sizeof Lobby.sentPath, "%s", path ? path : "");
  uint8_t m[kLobbySentSize] = {};
  PutLeU16(m, kLobbyMissionSent);
  std::memcpy(m + 2, Lobby.sentPath, strnlen(Lobby.sentPath, kLobbyPathSize - 1));
  LobbySend(kLobbyAll, m, sizeof m);
  return 1;
}

const char* LobbySentPath() { return Lobby.sentPath; }

int LobbySendSeatRow(int target, int playerSlot, const char* name, uint32_t sideValue, int planeSlot) {
  uint8_t m[kLobbyRowSize];
  PutLeU16(m, kLobbySeatRow);
  PutLeU32(m + 2, uint32_t(playerSlot));
  PutLeU32(m + 6, uint32_t(planeSlot));
  PutLeU32(m + 10, sideValue);
  PutName(m + 14, name);
  return LobbySend(target, m, sizeof m);
}

int LobbySendPlaneAssigned(int target, int planeSlot, const char* name) {
  return SendSlotAndName(kLobbyPlaneAssigned, target, planeSlot, name);
}
int LobbySendPlaneRefused(int target, const char* occupant, int planeSlot) {
  return SendSlotAndName(kLobbyPlaneRefused, target, planeSlot, occupant);
}
int LobbySendSeatRequest(int target, int playerSlot, const char* callsign) {
  return SendSlotAndName(kLobbySeatRequest, target, playerSlot, callsign);
}
int LobbySendPlaneRequest(int target, int planeSlot, const char* callsign) {
  return SendSlotAndName(kLobbyPlaneRequest, target, planeSlot, callsign);
}

void LobbyMissionPath(const char* name, char* out, size_t size) {
  char folder[kPathMax] = {};
  if (ResResolvePath("missions", folder, nullptr))
    std::snprintf(out, size, "%s%s%s", folder, "missions\\", name);
  else
    std::snprintf(out, size, "%s", name);
}

int LobbyReceiveMissionChunk(const uint8_t* m, uint32_t length, const char* name) {
  // Mended: the buffer was sized from the first chunk's word and every later chunk copied
  // in unbounded and unchecked, in arrival order. Each chunk is now checked against its own
  // length, the transfer's sizes and count and the number awaited; any mismatch drops the
  // transfer and nothing is written.
  if (!m || length < kLobbyChunkHeader || LeU16(m) != kLobbyChunk) return -1;
  uint32_t compressed = LeU16(m + 2), size = LeU16(m + 4), data = LeU16(m + 6), number = m[8], count = m[9];
  uint32_t last = compressed % kLobbyChunkData ? compressed % kLobbyChunkData : kLobbyChunkData;
  bool sound = compressed > 0 && size > 0 && count == LobbyChunkCount(compressed) && number >= 1 && number <= count &&
               data == (number == count ? last : kLobbyChunkData) && length == kLobbyChunkHeader + data;
  if (!sound) {
    DropTransfer(Lobby.nextChunk ? "a chunk does not match its transfer" : nullptr);
    std::fprintf(stderr, "lobby: mission chunk refused (%u bytes, chunk %u of %u)\n", length, number, count);
    return -1;
  }
  if (number == 1 && Lobby.nextChunk) {
    // The host sends a whole transfer at once on an ordered link: a first chunk in the middle
    // of one is a repeat or a stray, and the transfer cannot be trusted.
    DropTransfer("a first chunk came in the middle of a transfer");
    return -1;
  }
  if (number == 1) {
    // A transfer that fails must not leave the previous mission to be briefed as this one.
    char path[kPathMax + 32];
    LobbyMissionPath(name, path, sizeof path);
    if (PackedNameIsPlain(name)) FilesDelete(path);
    Lobby.received = false;
    Lobby.stream.assign(compressed, 0);
    Lobby.compressedSize = compressed;
    Lobby.fileSize = size;
    Lobby.chunkCount = count;
    Lobby.nextChunk = 1;
  } else if (!Lobby.nextChunk) {
    std::fprintf(stderr, "lobby: mission chunk %u of %u without its transfer, dropped\n", number, count);
    return -1;
  } else if (number != Lobby.nextChunk || compressed != Lobby.compressedSize || size != Lobby.fileSize ||
             count != Lobby.chunkCount) {
    DropTransfer("a chunk came out of order or from another transfer");
    return -1;
  }
  std::memcpy(Lobby.stream.data() + kLobbyChunkData * (number - 1), m + kLobbyChunkHeader, data);
  if (number != count) {
    ++Lobby.nextChunk;
    return 0;
  }
  // The file lands in the missions folder under the plain name, written whole or not at all.
  int written = FileSaveReceivedMission(Lobby.stream.data(), compressed, name, size);
  DropTransfer(written ? nullptr : "the mission could not be unpacked or written");
  Lobby.received = written != 0;
  return written ? 1 : -1;
}

// ---- Dispatch ----

uint16_t LobbyDispatch(const NetEvent* e, int host) {
  if (!e || e->kind != 18 || e->bodyLength < 2) return 0;
  const uint8_t* m = e->body;
  uint32_t length = e->bodyLength;
  uint16_t type = LeU16(m);
  // Mended: any peer could push mission, seat and start messages. A client takes them only
  // from the host's link; the host takes its own broadcasts only as their local echo and the
  // players' requests only from their own links, under the link's callsign.
  bool echo = e->subKind == kNetEventLocalEcho;
  bool fromHost = !echo && e->subKind == LobbyNet.hostIndex();
  bool fromPlayer = !echo && e->subKind < kNetPlayers && e->subKind != LobbyNet.ownIndex();
  auto slot = [&](uint32_t at) { return int32_t(LeU32(m + at)); };
  auto name = [&](uint32_t at) { return Name30(reinterpret_cast<const char*>(m + at)); };
  switch (type) {
    case kLobbyQuickStart: return (host ? echo : fromHost) ? type : 0;
    case kLobbyMissionSent:
      // The host acts on its own echo only and opens the path it kept, never one a message names.
      if (length < kLobbySentSize) return 0;
      if (host ? !echo : !fromHost) return 0;
      if (!host && !Lobby.received) {
        // No file came with this 312: what an earlier transfer left is not briefed as this one.
        char path[kPathMax + 32];
        LobbyMissionPath(kLobbyReceivedName, path, sizeof path);
        FilesDelete(path);
      }
      Lobby.received = false;
      return type;
    case kLobbyChunk:
      if (!host && fromHost) LobbyReceiveMissionChunk(m, length, kLobbyReceivedName);
      return 0;
    case kLobbySeatRequest: {
      if (!host || !fromPlayer || length < kLobbyRequestSize) return 0;
      int s = slot(2);
      if (s != -2 && (s < 0 || s >= kSeatPlayers)) return 0;
      LobbyHostSendSeats(s, e->subKind);
      return 0;
    }
    case kLobbySeatRow:
      if (host || !fromHost || length < kLobbyRowSize) return 0;
      LobbyApplySeatRow(slot(2), name(14).c_str(), LeU32(m + 10), slot(6));
      return 0;
    case kLobbyPlaneAssigned:
      if (host || !fromHost || length < kLobbyRequestSize) return 0;
      LobbyApplyPlaneAssigned(name(6).c_str(), slot(2));
      return 0;
    case kLobbyPlaneRequest: {
      if (!host || !fromPlayer || length < kLobbyRequestSize) return 0;
      // Mended: a request seated whichever player its callsign named; it counts for the player
      // of the link it came on.
      std::string named = name(6), own = CallsignOf(e->subKind);
      if (own.empty() || named != own) {
        // Mended: the name went to the log as it came, escape codes and forged lines with it;
        // it is written printable, as callsigns and chat are.
        char shown[kLobbyNameSize + 1];
        std::snprintf(shown, sizeof shown, "%s", named.c_str());
        NetCleanText(shown, sizeof shown);
        std::fprintf(stderr, "lobby: plane request naming \"%s\" on %s's link taken as %s's\n", shown, own.c_str(),
                     own.c_str());
      }
      if (own.empty()) return 0;
      LobbyHostPlaneRequest(e->subKind, slot(2));
      return 0;
    }
    case kLobbyPlaneRefused:
      if (host || !fromHost || length < kLobbyRequestSize) return 0;
      LobbyPlaneRefused(slot(2), name(6).c_str());
      return 0;
    default: return 0;
  }
}
