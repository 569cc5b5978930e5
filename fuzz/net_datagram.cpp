// Fuzz target: the datagrams the TCP/IP transport's advertiser socket hears, on a host. The
// input is sent from 127.0.0.2 as one or two UDP datagrams (the first byte chooses where it is
// cut; a cut at 0 sends one) and the advertiser's handler reads them as the socket notices
// would have it; whatever arrives, the advertiser stays open and every game it reports is
// named by a terminated, printable callsign.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "multi/netcore.h"
#include "multi/nethost.h"
#include "platform/net.h"

namespace {

SockHandle Bound(uint32_t address) {
  SockHandle s = SockOpen(kSockFamilyInet, kSockDatagram, kSockProtoUdp);
  if (s == kSockInvalid) return s;
  SockAddrInet a{};
  a.family = kSockFamilyInet;
  a.address = SockNtohl(address);
  uint32_t on = 1;
  if (SockBind(s, &a, sizeof a) != 0 || SockIoctl(s, kSockFionbio, &on) != 0) {
    SockClose(s);
    return kSockInvalid;
  }
  return s;
}

int Check(int kind, int, const void* body, size_t size) {
  if (kind != 11) return 1;
  if (size < kNetInfoSize) std::abort();
  const char* callsign = static_cast<const char*>(body) + kNetInfoCallsign;
  size_t n = strnlen(callsign, 32);
  if (n == 32) std::abort();  // not terminated
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(callsign[i]) < 32) std::abort();
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    char text[256];
    if (WinSockLoad(text, sizeof text) != 1) return false;
    SockSetLocalAddress(0x7F000001);
    NetTransport* t = NetTransportTcp();
    return t->probe(t) != 0;
  }();
  if (!loaded || size < 1 || size > 4096) return 0;
  SockHandle advertiser = Bound(0x7F000001), sender = Bound(0x7F000002);
  if (advertiser == kSockInvalid || sender == kSockInvalid || !NetLinkAdd(advertiser, NetDatagramProc, 1)) {
    if (advertiser != kSockInvalid) SockClose(advertiser);
    if (sender != kSockInvalid) SockClose(sender);
    return 0;
  }
  NetLinkFind(advertiser)->closeFunction = [](SockHandle s) { SockClose(s); };
  Net.transport = NetTransportTcp();
  Net.isHost = 1;
  Net.advertiser = advertiser;
  Net.callback = Check;
  std::strcpy(Net.ownCallsign, "Host");
  SockAddrInet to{};
  int length = sizeof to;
  SockGetName(advertiser, &to, &length);
  const uint8_t* d = data + 1;
  size_t n = size - 1, cut = n * data[0] / 256;
  if (cut) SockSendTo(sender, d, static_cast<int>(cut), 0, &to, sizeof to);
  SockSendTo(sender, d + cut, static_cast<int>(n - cut), 0, &to, sizeof to);
  for (int k = 0; k < 4 && Net.advertiser == advertiser; ++k) {
    NetDatagramProc(advertiser, kSockEventRead, 0, NetLinkFind(advertiser));
    NetLinkRunDeferred();
  }
  if (Net.advertiser != advertiser) std::abort();  // a datagram closed the advertiser
  NetLinkClose(advertiser);
  SockClose(sender);
  Net.callback = nullptr;
  Net.isHost = 0;
  Net.transport = nullptr;
  return 0;
}
