/*
 * Carries bytes between simulated players in one process by pointing the NetDriver slots at
 * functions over one shared state, L. Sending appends to the queue from the acting player to the
 * receiver; reading takes from the queues that end at the acting player. A test therefore
 * installs, sends, switches with LoopbackAct, receives and finally removes, because L and
 * NetDriver outlive a single test.
 */
#include "loopback.h"

#include <cstdio>
#include <cstring>

#include "world/netdriver.h"

namespace {

struct Loopback {
  uint32_t joined = 0;
  int local = 0;
  int sends = 0;
  // Indexed [sender][receiver]; each is a plain byte stream, so message boundaries are not kept.
  std::deque<unsigned char> queues[8][8];
} L;

void ListPlayers(NetPlayerList* out) {
  std::memset(out, 0, sizeof *out);
  out->count = 0;
  for (int p = 0; p < 8; p++)
    if (L.joined >> p & 1) {
      std::snprintf(out->callSigns[p], 30, "Player %d", p);
      out->count++;
      if (p != L.local) out->remoteMask |= 1u << p;
    }
  out->ownIndex = static_cast<uint32_t>(L.local);
}

void GetMasks(uint32_t* connected, uint32_t* waiting) {
  uint32_t w = 0;
  for (int p = 0; p < 8; p++)
    if (!L.queues[p][L.local].empty()) w |= 1u << p;
  if (connected) *connected = L.joined & ~(1u << L.local);
  if (waiting) *waiting = w;
}

int Send(int player, const void* data, int length, int) {
  L.sends++;
  if (player < 0 || player > 7 || !(L.joined >> player & 1) || player == L.local) return -1;
  auto* b = static_cast<const unsigned char*>(data);
  L.queues[L.local][player].insert(L.queues[L.local][player].end(), b, b + length);
  return length;
}

int Broadcast(const void* data, int length, int flags) {
  // Send counts each call, so the decrement undoes that and a broadcast adds one in total: with
  // mask 0b1011 acting as 3, two queues grow but sends rises by 1.
  for (int p = 0; p < 8; p++)
    if ((L.joined >> p & 1) && p != L.local) Send(p, data, length, flags), L.sends--;
  L.sends++;
  return length;
}

int Receive(int player, void* buffer, int size, int waitForAll) {
  if (player < 0 || player > 7) return -1;
  auto& q = L.queues[player][L.local];
  // Too few bytes yields 0 and leaves the queue whole, so the caller can try again.
  if (waitForAll && static_cast<int>(q.size()) < size) return 0;
  int n = size < static_cast<int>(q.size()) ? size : static_cast<int>(q.size());
  for (int i = 0; i < n; i++) {
    static_cast<unsigned char*>(buffer)[i] = q.front();
    q.pop_front();
  }
  return n;
}

int PeekSize(int player) {
  if (player < 0 || player > 7) return -1;
  auto& q = L.queues[player][L.local];
  return q.empty() ? -1 : q.front();
}

// The game drops a player whose stream it cannot read: its link closes and what it sent is
// gone.
void DropPlayer(int player) {
  if (player < 0 || player > 7 || player == L.local) return;
  L.joined &= ~(1u << player);
  // Clears only what the player sent; bytes queued towards it stay.
  for (auto& q : L.queues[player]) q.clear();
}

}  // namespace

void LoopbackInstall(uint32_t joinedMask, int localPlayer) {
  L = Loopback{};
  L.joined = joinedMask;
  L.local = localPlayer;
  NetDriver = NetDriverTable{};
  NetDriver.ListPlayers = ListPlayers;
  NetDriver.GetMasks = GetMasks;
  NetDriver.Send = Send;
  NetDriver.Broadcast = Broadcast;
  NetDriver.Receive = Receive;
  NetDriver.PeekSize = PeekSize;
  NetDriver.DropPlayer = DropPlayer;
}

void LoopbackAct(int localPlayer) { L.local = localPlayer; }

void LoopbackRemove() {
  NetDriver = NetDriverTable{};
  L = Loopback{};
}

std::deque<unsigned char>& LoopbackQueue(int from, int to) { return L.queues[from][to]; }

void LoopbackInject(int from, const std::vector<unsigned char>& bytes) {
  // Skips the joined check and the send count that Send applies.
  L.queues[from][L.local].insert(L.queues[from][L.local].end(), bytes.begin(), bytes.end());
}

int LoopbackSends() { return L.sends; }
