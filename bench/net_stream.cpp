// Game-stream packets between two processes on loopback, through the network layer and
// through a plain socket loop sending the same bytes.
//
// A child process (this program started again with --net-peer) holds 7 TCP connections to
// this one, as the 7 other players of an 8-player game, and sends back every byte it reads.
// Through the network layer, each packet goes out with NetSendPacket and comes back through
// the socket notices, the window message queue and the packet reader; the plain loop sends
// the same bytes with send() and reads them back with poll() and recv().
//   Burst: 32 packets of 128 bytes to each of the 7 peers, then all of them back: packets
//   per second. RoundTrip: one packet to one peer and back: the latency. Both run the two
//   sides in turns and report each side's figure and net_over_plain (1.0 = as fast as the
//   plain loop).
//   HostFrameBesideFlooder: the host's frame in a game (a message to every player, the flush,
//   the socket notices that came, the game's read of every player's records) with the 7 peers
//   echoing, first quiet and then with an eighth player (another child, --net-flood) sending
//   plausible records as fast as its connection takes them: the median frame of each and
//   flooded_over_quiet (at most 1.5 wanted).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "multi/netcore.h"
#include "platform/net.h"
#include "platform/window.h"
#include "world/events.h"

namespace {

constexpr int kPeers = 7;
constexpr int kPacket = 128;
constexpr int kBurst = 32;

// ---- The child: echoes every byte on every connection ----

int PeerChild() {
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  int port = std::atoi(line);
  std::vector<int> s;
  for (int i = 0; i < kPeers; ++i) {
    int c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
    int one = 1;
    setsockopt(c, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
    s.push_back(c);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::vector<pollfd> fds;
  for (int c : s) fds.push_back(pollfd{c, POLLIN, 0});
  fds.push_back(pollfd{0, POLLIN, 0});
  char buffer[65536];
  for (;;) {
    if (poll(fds.data(), fds.size(), 10000) <= 0) return 0;
    if (fds.back().revents) return 0;  // the parent closed our input: done
    for (int i = 0; i < kPeers; ++i) {
      if (!fds[static_cast<size_t>(i)].revents) continue;
      ssize_t n = recv(s[static_cast<size_t>(i)], buffer, sizeof buffer, 0);
      if (n <= 0) return 0;
      for (ssize_t sent = 0; sent < n;) {
        ssize_t k = send(s[static_cast<size_t>(i)], buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (k <= 0) return 0;
        sent += k;
      }
    }
  }
}

// ---- The flooder: one connection sending type 5 packets of 16-byte records, at line rate ----

int FloodChild() {
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  int port = std::atoi(line);
  int c = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  if (!std::fgets(line, sizeof line, stdin)) return 0;  // "go"
  uint8_t p[kNetPacketMax] = {};
  NetPacketHeader(p, kPktData, kNetPacketMax);
  for (int at = 4; at + 16 <= kNetPacketMax; at += 16) p[at] = 16;
  int off = 0;
  char sink[65536];
  pollfd fds[2] = {{c, POLLOUT | POLLIN, 0}, {0, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, 1000) < 0 || fds[1].revents) return 0;  // the parent closed our input: done
    if (fds[0].revents & POLLIN)
      if (recv(c, sink, sizeof sink, MSG_DONTWAIT) == 0) return 0;
    if (fds[0].revents & POLLOUT) {
      ssize_t n = send(c, p + off, static_cast<size_t>(kNetPacketMax - off), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) return 0;  // dropped
      if (n > 0) off = static_cast<int>((off + n) % kNetPacketMax);
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) return 0;
  }
}

// ---- The parent ----

struct Rig {
  bool ok = false;
  benchchild::Child child;
  std::vector<SockHandle> links;
  WindowHandle window = nullptr;
  uint8_t packet[kPacket];
};

long Received = 0;

void BenchLinkProc(SockHandle s, int event, int, NetLink* link) {
  if (event == kSockEventRead) {
    uint8_t p[kNetPacketMax];
    int r;
    while ((r = pkt_sock_read(p, s)) == 1) ++Received;
  } else if (event == kSockEventWrite) {
    NetDrainLink(link);
  }
}

LResult RigProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam) {
  if (message == 1025) NetWindowMessage(w, message, wParam, lParam);
  return 0;
}

Rig& TheRig() {
  static Rig rig = [] {
    Rig r;
    SockSetLocalAddress(0x7F000001);
    char text[256];
    if (!WinSockLoad(text, sizeof text)) return r;
    WindowRegisterClass("NetBench", RigProc);
    r.window = WindowCreate("NetBench", "bench", 0, 0, 1, 1, kWindowNoNative);
    NetSetWindow(r.window);
    Net.ownIndex = 0;
    SockHandle l = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
    SockAddrInet any{};
    any.family = kSockFamilyInet;
    if (SockBind(l, &any, sizeof any) != 0 || SockListen(l, 16) != 0) return r;
    SockAddrInet bound{};
    int length = sizeof bound;
    SockGetName(l, &bound, &length);
    r.child = benchchild::Start("/proc/self/exe", "bench_net_stream", "--net-peer");
    if (!r.child.ok) return r;
    std::fprintf(r.child.to, "%d\n", ntohs(bound.port));
    std::fflush(r.child.to);
    for (int i = 0; i < kPeers; ++i) {
      SockHandle s = SockAccept(l, nullptr, nullptr);
      if (s == kSockInvalid) return r;
      r.links.push_back(s);
    }
    char line[32];
    if (!std::fgets(line, sizeof line, r.child.from)) return r;
    SockClose(l);
    Net.transport = NetTransportTcp();
    for (int i = 0; i < kPeers; ++i) {
      NetLinkAdd(r.links[static_cast<size_t>(i)], BenchLinkProc, 1);
      NetRecordCreate("Peer", NetLinkFind(r.links[static_cast<size_t>(i)]), i + 1);
      set_wsaselect(r.links[static_cast<size_t>(i)]);
    }
    std::memset(r.packet, 0x5A, sizeof r.packet);
    NetPacketHeader(r.packet, kPktData, kPacket);
    r.ok = true;
    return r;
  }();
  return rig;
}

// Serves the window messages until `want` packets came back.
bool PumpUntil(Rig& r, long want) {
  while (Received < want) {
    WindowMessage m;
    if (!WindowGetMessage(&m)) return false;
    WindowDispatchMessage(&m);
  }
  return true;
}

bool PlainBack(Rig& r, const std::vector<int>& owed) {
  std::vector<int> left = owed;
  uint8_t buffer[65536];
  int remaining = 0;
  for (int n : left) remaining += n;
  std::vector<pollfd> fds;
  for (SockHandle s : r.links) fds.push_back(pollfd{s, POLLIN, 0});
  while (remaining > 0) {
    if (poll(fds.data(), fds.size(), 5000) <= 0) return false;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      ssize_t n = recv(r.links[i], buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(left[i])), MSG_DONTWAIT);
      if (n > 0) {
        left[i] -= static_cast<int>(n);
        remaining -= static_cast<int>(n);
      }
    }
  }
  return true;
}

bool NetBurst(Rig& r) {
  long want = Received + kBurst * kPeers;
  for (int k = 0; k < kBurst; ++k)
    for (int p = 1; p <= kPeers; ++p) NetSendPacket(r.packet, p);
  return PumpUntil(r, want);
}

bool PlainBurst(Rig& r) {
  static const std::vector<int> owed(kPeers, kBurst * kPacket);
  for (int k = 0; k < kBurst; ++k)
    for (SockHandle s : r.links) send(s, r.packet, kPacket, MSG_NOSIGNAL);
  return PlainBack(r, owed);
}

bool NetRoundTrip(Rig& r, int peer) {
  long want = Received + 1;
  NetSendPacket(r.packet, peer + 1);
  return PumpUntil(r, want);
}

bool PlainRoundTrip(Rig& r, int peer) {
  send(r.links[static_cast<size_t>(peer)], r.packet, kPacket, MSG_NOSIGNAL);
  std::vector<int> owed(kPeers, 0);
  owed[static_cast<size_t>(peer)] = kPacket;
  return PlainBack(r, owed);
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The two sides in turns, the order swapped every turn, each timed on the wall clock (the
// work includes the other process and the waits): rates of each and their ratio.
template <class Net, class Plain>
void SideBySide(benchmark::State& state, Net net, Plain plain, double itemsPerTurn, const char* unitName, bool rate) {
  Rig& r = TheRig();
  if (!r.ok) return state.SkipWithError("the peer process could not be set up");
  double tNet = 0, tPlain = 0;
  uint64_t turns = 0;
  for (auto _ : state) {
    bool swapped = turns++ & 1;
    double t0 = Now();
    bool ok = swapped ? plain(r) : net(r);
    double t1 = Now();
    ok = ok && (swapped ? net(r) : plain(r));
    double t2 = Now();
    if (!ok) return state.SkipWithError("lost packets");
    (swapped ? tPlain : tNet) += t1 - t0;
    (swapped ? tNet : tPlain) += t2 - t1;
  }
  double n = static_cast<double>(turns) * itemsPerTurn;
  if (rate) {
    state.counters[std::string("net_") + unitName] = n / tNet;
    state.counters[std::string("plain_") + unitName] = n / tPlain;
  } else {
    state.counters[std::string("net_") + unitName] = tNet / n * 1e6;
    state.counters[std::string("plain_") + unitName] = tPlain / n * 1e6;
  }
  state.counters["net_over_plain"] = tPlain / tNet;  // 1.0: as fast as the plain loop
}

void BurstBesidePlainLoop(benchmark::State& state) {
  SideBySide(state, NetBurst, PlainBurst, kBurst * kPeers, "packets_per_s", true);
}

void RoundTripBesidePlainLoop(benchmark::State& state) {
  int peer = 0;
  SideBySide(
      state, [&](Rig& r) { return NetRoundTrip(r, peer); },
      [&](Rig& r) {
        bool ok = PlainRoundTrip(r, peer);
        peer = (peer + 1) % kPeers;
        return ok;
      },
      1, "round_trip_us", false);
}

// One frame of the host in a game; the socket notices that came are served (a marker posted
// behind them ends the turn).
constexpr uint32_t kFrameMarker = 0x7F00;

void HostFrame(Rig& r) {
  uint8_t message[64] = {64};
  NetBroadcast(message, sizeof message, 0);
  NetFlushAllPlayers();
  WindowPostMessage(r.window, kFrameMarker, 0, 0);
  WindowMessage m;
  while (WindowGetMessage(&m)) {
    if (m.message == kFrameMarker) break;
    WindowDispatchMessage(&m);
  }
  EventPollNetwork();
}

// The frames come every 2 ms (a game's pace, not a spin that would flood the peers itself);
// what is timed is the frame's own work.
constexpr double kFramePeriod = 0.002;

double TimedFrame(Rig& r) {
  double t0 = Now();
  HostFrame(r);
  double t1 = Now();
  std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, t0 + kFramePeriod - Now())));
  return t1 - t0;
}

// The median frame of a stretch of frames (the machine's other work shows in single frames).
double FrameSeconds(Rig& r, double seconds) {
  std::vector<double> work;
  double t0 = Now();
  while (Now() - t0 < seconds) work.push_back(TimedFrame(r));
  return benchchild::Median(work);
}

void HostFrameBesideFlooder(benchmark::State& state) {
  Rig& r = TheRig();
  if (!r.ok) return state.SkipWithError("the peer process could not be set up");
  // The game: every link is read by the in-game handler into its player's ring, and the game
  // reads the records through the driver. The flooder becomes player 0 (this side plays no
  // record of its own here).
  NetDriverTable saved = NetDriver;
  NetStreamsInstall(&NetDriver);
  NetDriver.GetMasks = NetGetMasks;
  NetDriver.DropPlayer = NetDropPlayer;
  int savedOwn = Net.ownIndex;
  Net.ownIndex = -1;
  for (SockHandle s : r.links) NetLinkSetHandler(s, NetGameLinkProc);
  SockHandle l = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  SockAddrInet any{};
  any.family = kSockFamilyInet;
  SockAddrInet bound{};
  int length = sizeof bound;
  benchchild::Child flood;
  SockHandle f = kSockInvalid;
  if (SockBind(l, &any, sizeof any) == 0 && SockListen(l, 1) == 0 && SockGetName(l, &bound, &length) == 0) {
    flood = benchchild::Start("/proc/self/exe", "bench_net_stream", "--net-flood");
    if (flood.ok) {
      std::fprintf(flood.to, "%d\n", ntohs(bound.port));
      std::fflush(flood.to);
      f = SockAccept(l, nullptr, nullptr);
    }
  }
  SockClose(l);
  char line[32];
  bool ok = f != kSockInvalid && std::fgets(line, sizeof line, flood.from) && NetLinkAdd(f, NetGameLinkProc, 1) &&
            NetRecordCreate("Flooder", NetLinkFind(f), 0);
  if (ok) {
    uint32_t on = 1;
    SockIoctl(f, kSockFionbio, &on);
    set_wsaselect(f);
    double quiet = FrameSeconds(r, 1.0);
    std::fprintf(flood.to, "go\n");
    std::fflush(flood.to);
    FrameSeconds(r, 0.1);  // the flood under way
    std::vector<double> work;
    for (auto _ : state) {
      double t = TimedFrame(r);
      state.SetIterationTime(t);
      work.push_back(t);
    }
    double flooded = benchchild::Median(work);
    state.counters["quiet_frame_us"] = quiet * 1e6;
    state.counters["flooded_frame_us"] = flooded * 1e6;
    state.counters["flooded_over_quiet"] = flooded / quiet;
    state.counters["flooder_joined"] = Net.records[0] ? 1 : 0;
  } else {
    state.SkipWithError("the flooder could not be set up");
  }
  benchchild::Stop(flood, "");
  if (NetLinkFind(f)) NetLinkClose(f);
  for (SockHandle s : r.links) NetLinkSetHandler(s, BenchLinkProc);
  Net.ownIndex = savedOwn;
  NetDriver = saved;
}

}  // namespace

BENCHMARK(BurstBesidePlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTripBesidePlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HostFrameBesideFlooder)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--net-peer") == 0) return PeerChild();
  if (argc > 1 && std::strcmp(argv[1], "--net-flood") == 0) return FloodChild();
  std::signal(SIGPIPE, SIG_IGN);  // a child that has gone is seen in its results, not by a signal
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Rig& r = TheRig();
  benchchild::Stop(r.child, "");
  return 0;
}
