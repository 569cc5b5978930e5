// Separate processes on 127.0.0.1 .. 127.0.0.9 over each transport: a host and 7 clients
// that hear the host's advertisement and join, a ninth refused with code 4, and a joined peer
// that turns hostile and is dropped while the other 7 stay.
//
// The peers are this test program started again with KQ7_TEST_NET_PEER set: the test
// NetPeerProcess.Body then runs one peer, which reports on its standard output with lines
// "PEER ..." and takes commands on its standard input.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/config.h"
#include "multi/net.h"
#include "multi/netcore.h"
#include "multi/chat.h"
#include "multi/nethost.h"
#include "multi/netstart.h"
#include "platform/bytes.h"
#include "platform/net.h"
#include "platform/window.h"
#include "support/watchdog.h"

extern char** environ;

namespace {

// ---- The peer (child side) ----

constexpr uint32_t kMsgCommand = kMsgUser + 77;

struct Peer {
  std::string role;  // host, client, hostile
  uint32_t kind = 4;
  int index = 1;
  NetSessionObject* session = nullptr;
  bool connecting = false;
  bool quit = false;
};
Peer Me;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  char line[600];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::printf("PEER %s\n", line);
  std::fflush(stdout);
}

std::string Callsign(const uint8_t* body) {
  char c[33] = {};
  std::memcpy(c, body + kNetInfoCallsign, 32);
  return c;
}

void OnEvent(void*, const NetEvent* e) {
  switch (e->kind) {
    case 11:
      if (e->subKind == 0 && Me.role != "host" && !Me.connecting) {
        Say("ADVERT %s", Callsign(e->body).c_str());
        NetAddress host = NetAddressRead(e->body);
        Me.connecting = true;
        if (ClientConnect(Me.session, &host, "", 20) == kSockInvalid) Say("CONNECT-FAILED %s", NetLastErrorText());
      }
      break;
    case 1: Say("JOINED %s", Callsign(e->body).c_str()); break;
    case 10: Say("STARTED"); break;
    case 5: Say("CHAT %s", reinterpret_cast<const char*>(e->body)); break;
    case 3: Say("REFUSED %d", e->subKind); break;
    case 2: Say("LOST"); break;
    case 8: Say("ERROR %s", reinterpret_cast<const char*>(e->body)); break;
    case 12:
      if (e->subKind == 1) Say("GONE %s | %s", Callsign(e->body).c_str(), NetLastErrorText());
      break;
    default: break;
  }
}

// The hostile peer's misbehaviour on its link to the host: random bytes over TCP/IP, a
// packet cut short (and nothing after it) over IPX/SPX.
void Attack() {
  NetGuard guard(NetLock());
  SockHandle s = Net.hostIndex >= 0 && Net.records[Net.hostIndex] ? Net.records[Net.hostIndex]->socket : kSockInvalid;
  if (s == kSockInvalid) {
    Say("ATTACK-FAILED no host link");
    return;
  }
  uint8_t bytes[300];
  int n;
  if (Me.kind == 4) {
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
      x = x * 214013u + 2531011u;
      b = static_cast<uint8_t>(x >> 16);
    }
    bytes[2] = 0xF0;  // a length no packet has
    bytes[3] = 0x7F;
    n = sizeof bytes;
  } else {
    NetBuildPlayerInfo(bytes, kPktStatus, Me.index - 1, "Fake", NetAddress{}, 0);
    n = 30;  // of its 88 bytes
  }
  Say("ATTACK %d", WinSock.send(s, bytes, n, 0));
}

void OnCommand(const std::string& c) {
  NetGuard guard(NetLock());
  if (c == "count") Say("COUNT %d", Net.joinedCount);
  if (c == "status") {
    bool joined = Net.hostIndex >= 0 && Net.records[Net.hostIndex] && Net.records[Net.hostIndex]->joined;
    Say("STATUS %d", joined ? 1 : 0);
  }
  if (c == "attack") Attack();
  if (c == "start") Say("START %d", HostStartGame());
  if (c == "mesh") {
    int ingame = 0;
    for (int i = 0; i < kNetPlayers; ++i)
      if (i != Net.ownIndex && Net.records[i]) {
        NetLink* l = NetLinkFind(Net.records[i]->socket);
        ingame += l && l->handler == NetGameLinkProc;
      }
    Say("MESH %d %d %d", Net.joinedCount, Net.ownIndex, ingame);
  }
  if (c == "chat") NetChatSend("hello");
  if (c == "send") {
    // A game message: its size byte, then the sender's index.
    uint8_t m[2] = {2, static_cast<uint8_t>(Net.ownIndex)};
    NetBroadcast(m, 2, 0);
    NetFlushAll();
  }
  if (c == "recv") {
    uint32_t connected = 0, waiting = 0;
    NetGetMasks(&connected, &waiting);
    int from = 0;
    for (int p = 0; p < kNetPlayers; ++p)
      for (int n; (n = NetPeekSize(p)) > 0;) {
        uint8_t m[256];
        if (NetReceive(p, m, n, 1) != n) break;
        if (m[1] == p) ++from;
      }
    Say("RECV %d", from);
  }
  if (c == "quit") Me.quit = true;
}

LResult PeerProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam) {
  if (message == 1025) NetWindowMessage(w, message, wParam, lParam);
  if (message == kMsgCommand) {
    auto* line = reinterpret_cast<std::string*>(lParam);
    OnCommand(*line);
    delete line;
  }
  return 0;
}

int RunPeer(const char* args) {
  char role[16] = {}, transport[8] = {};
  if (std::sscanf(args, "%15s %7s %d", role, transport, &Me.index) != 3) return 2;
  Me.role = role;
  Me.kind = std::strcmp(transport, "ipx") == 0 ? 1 : 4;
  if (const char* silence = std::getenv("KQ7_TEST_NET_SILENCE")) NetSilenceLimitMs = static_cast<uint32_t>(std::atoi(silence));
  SockSetLocalAddress(0x7F000000u | static_cast<uint32_t>(Me.index));
  SockSetLoopbackBroadcast(16);
  WindowRegisterClass("NetPeer", PeerProc);
  WindowHandle window = WindowCreate("NetPeer", "peer", 0, 0, 1, 1, kWindowNoNative);
  NetSetWindow(window);
  NetProfileReset(&ConfigValues.netProfile);
  std::snprintf(ConfigValues.netProfile.callsign, sizeof ConfigValues.netProfile.callsign, "%s%d",
                Me.role == "host" ? "Host" : "Pilot", Me.index);
  NetEventsInit();
  Me.session = NetSessionCreate(Me.kind);
  char text[256];
  if (!NetTransportCheck(text, sizeof text, static_cast<int>(Me.kind))) {
    Say("FAIL %s", text);
    return 1;
  }
  if (!NetSessionSetup(Me.session, NetEventsPost)) {
    Say("FAIL setup %s", NetLastErrorText());
    return 1;
  }
  if (Me.role == "host") {
    if (HostAdvertiseStart(Me.session, "KQ7") == kSockInvalid) {
      Say("FAIL host %s", NetLastErrorText());
      return 1;
    }
    Say("HOSTING");
  } else if (!NetBrowseStart()) {
    Say("FAIL browse %s", NetLastErrorText());
    return 1;
  }
  ThreadId self = ThreadCurrentId();
  std::thread([window, self] {
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
      line[std::strcspn(line, "\r\n")] = 0;
      WindowPostMessage(window, kMsgCommand, 0, reinterpret_cast<LParam>(new std::string(line)));
    }
    ThreadPostMessage(self, kMsgQuit, 0, 0);
  }).detach();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  WindowMessage m;
  while (!Me.quit && std::chrono::steady_clock::now() < end && WindowGetMessage(&m)) {
    WindowDispatchMessage(&m);
    NetEventsDrain(nullptr, OnEvent);
  }
  NetDriverShutdown();
  return 0;
}

// ---- The test (parent side) ----

struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string pending;
  std::vector<std::string> lines;  // every "PEER" line so far
};

// extra: one more environment variable for the peer ("NAME=value"), or empty.
Child Spawn(const std::string& args, const std::string& extra = "") {
  Child c;
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) return c;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("KQ7_TEST_NET_PEER=" + args);
  if (!extra.empty()) env.push_back(extra);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], 0);
  posix_spawn_file_actions_adddup2(&actions, up[1], 1);
  posix_spawn_file_actions_addclose(&actions, down[1]);
  posix_spawn_file_actions_addclose(&actions, up[0]);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=NetPeerProcess.Body";
  char* argv[] = {self.data(), filter.data(), nullptr};
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[n > 0 ? n : 0] = 0;
  if (posix_spawn(&c.pid, exe, &actions, nullptr, argv, envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(down[0]);
  close(up[1]);
  c.in = down[1];
  c.out = up[0];
  return c;
}

// Reads the child's output until a "PEER" line starting with `prefix` arrives (true) or the
// time is up.
bool Expect(Child& c, const std::string& prefix, int ms, std::string* found = nullptr) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  size_t seen = 0;
  for (;;) {
    for (; seen < c.lines.size(); ++seen) {
      if (c.lines[seen].rfind(prefix, 0) == 0) {
        if (found) *found = c.lines[seen];
        c.lines.erase(c.lines.begin() + static_cast<long>(seen));
        return true;
      }
    }
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p{c.out, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[1024];
    ssize_t n = read(c.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    c.pending.append(buffer, static_cast<size_t>(n));
    for (size_t nl; (nl = c.pending.find('\n')) != std::string::npos;) {
      std::string line = c.pending.substr(0, nl);
      c.pending.erase(0, nl + 1);
      if (line.rfind("PEER ", 0) == 0) c.lines.push_back(line.substr(5));
    }
  }
}

void Send(Child& c, const char* command) {
  // A peer that has already ended closes its pipe: the write fails instead of ending the test.
  signal(SIGPIPE, SIG_IGN);
  std::string line = std::string(command) + "\n";
  [[maybe_unused]] ssize_t n = write(c.in, line.data(), line.size());
}

void Stop(std::vector<Child>& children) {
  for (Child& c : children) Send(c, "quit");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (Child& c : children) {
    if (c.pid <= 0) continue;
    int status;
    while (waitpid(c.pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(c.pid, SIGKILL);  // this test's own child, by its id
        waitpid(c.pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(c.in);
    close(c.out);
  }
}

// Starts the host peer. The game's port can still be held for a moment by the peers of the test
// before (their sockets close as their processes end), so a host that cannot start is tried
// again, at most three times.
bool StartHost(std::vector<Child>& peers, const std::string& args, std::string* line, const std::string& extra = "") {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::seconds(1));
    peers.push_back(Spawn(args, extra));
    if (peers.back().pid > 0 && Expect(peers.back(), "HOSTING", 10000, line)) return true;
    std::vector<Child> failed{peers.back()};
    peers.pop_back();
    Stop(failed);
  }
  return false;
}

void RunGame(const char* transport) {
  std::vector<Child> peers;
  auto peer = [&](const char* role, int index) { return std::string(role) + " " + transport + " " + std::to_string(index); };
  std::string line;
  bool hosting = StartHost(peers, peer("host", 1), &line);
  if (!hosting) {
    Stop(peers);
    FAIL() << transport << ": the host did not start: " << line;
  }
  for (int i = 2; i <= 8; ++i) peers.push_back(Spawn(peer(i == 8 ? "hostile" : "client", i)));
  for (int i = 1; i <= 7; ++i) {
    EXPECT_TRUE(Expect(peers[static_cast<size_t>(i)], "ADVERT Host1", 15000)) << transport << " client " << i + 1;
    EXPECT_TRUE(Expect(peers[static_cast<size_t>(i)], "JOINED Host1", 15000)) << transport << " client " << i + 1;
  }
  for (int i = 2; i <= 8; ++i)
    EXPECT_TRUE(Expect(peers[0], "JOINED Pilot" + std::to_string(i), 5000)) << transport << " host saw " << i;
  Send(peers[0], "count");
  EXPECT_TRUE(Expect(peers[0], "COUNT 8", 5000)) << transport;

  // A ninth player is refused: too many players.
  peers.push_back(Spawn(peer("client", 9)));
  EXPECT_TRUE(Expect(peers[8], "ADVERT Host1", 15000)) << transport;
  EXPECT_TRUE(Expect(peers[8], "REFUSED 4", 15000)) << transport;

  // The eighth player turns hostile: the host drops it, the others stay.
  Send(peers[7], "attack");
  EXPECT_TRUE(Expect(peers[7], "ATTACK", 5000)) << transport;
  EXPECT_TRUE(Expect(peers[0], "GONE Pilot8", 5000, &line)) << transport;
  std::printf("%s: the hostile peer was dropped: %s\n", transport, line.c_str());
  Send(peers[0], "count");
  EXPECT_TRUE(Expect(peers[0], "COUNT 7", 5000)) << transport;
  for (int i = 1; i <= 6; ++i) {
    Send(peers[static_cast<size_t>(i)], "status");
    EXPECT_TRUE(Expect(peers[static_cast<size_t>(i)], "STATUS 1", 5000)) << transport << " client " << i + 1;
  }
  Stop(peers);
}

// A host and three clients join, build the mesh one client at a time and start. False (the
// peers stopped) when the host could not start.
bool StartMesh(std::vector<Child>& peers, const char* transport, const std::string& extra = "") {
  auto peer = [&](const char* role, int index) { return std::string(role) + " " + transport + " " + std::to_string(index); };
  if (!StartHost(peers, peer("host", 1), nullptr, extra)) {
    Stop(peers);
    return false;
  }
  for (int i = 2; i <= 4; ++i) {
    peers.push_back(Spawn(peer("client", i), extra));
    EXPECT_TRUE(Expect(peers.back(), "JOINED Host1", 15000)) << transport << " client " << i;
  }
  for (int i = 2; i <= 4; ++i) EXPECT_TRUE(Expect(peers[0], "JOINED Pilot" + std::to_string(i), 5000)) << transport;
  Send(peers[0], "start");
  {
    std::string started;
    EXPECT_TRUE(Expect(peers[0], "START 1", 5000, &started)) << started;
  }
  for (size_t i = 0; i < peers.size(); ++i) EXPECT_TRUE(Expect(peers[i], "STARTED", 10000)) << transport << " peer " << i;
  return true;
}

// Every pair of the mesh exchanges game data and chat over its own link.
void RunMesh(const char* transport) {
  std::vector<Child> peers;
  if (!StartMesh(peers, transport)) FAIL() << transport << ": the host did not start";
  std::string line;
  for (size_t i = 0; i < peers.size(); ++i) {
    Send(peers[i], "mesh");
    ASSERT_TRUE(Expect(peers[i], "MESH", 5000, &line)) << transport;
    EXPECT_EQ(line, "MESH 4 " + std::to_string(i) + " 3") << transport << " peer " << i << ": joined, own index, in-game links";
  }
  for (Child& c : peers) Send(c, "send");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (size_t i = 0; i < peers.size(); ++i) {
    Send(peers[i], "recv");
    EXPECT_TRUE(Expect(peers[i], "RECV 3", 5000, &line)) << transport << " peer " << i << ": " << line;
  }
  // A client's line reaches every chat once, its own included (through the host).
  Send(peers[2], "chat");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (size_t i = 0; i < peers.size(); ++i) {
    Send(peers[i], "recv");
    EXPECT_TRUE(Expect(peers[i], "CHAT Pilot3: hello", 5000)) << transport << " peer " << i;
    EXPECT_FALSE(Expect(peers[i], "CHAT", 200)) << transport << " peer " << i << " saw it twice";
  }
  Stop(peers);
}

// In the game, one client's program stops (its connections stay open, nothing comes from it):
// the host and the other clients drop it once the silence limit (5 s here) has passed, and go on
// playing among themselves.
void RunStoppedPeer(const char* transport) {
  std::vector<Child> peers;
  if (!StartMesh(peers, transport, "KQ7_TEST_NET_SILENCE=5000")) FAIL() << transport << ": the host did not start";
  Child& stopped = peers[3];
  kill(stopped.pid, SIGSTOP);  // this test's own child, by its id
  auto t0 = std::chrono::steady_clock::now();
  std::string line;
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Expect(peers[i], "GONE Pilot4", 8000, &line)) << transport << " peer " << i;
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s: the stopped peer was dropped by the last of the others after %.1f s: %s\n", transport, took, line.c_str());
  EXPECT_GE(took, 4.9);
  for (size_t i = 0; i < 3; ++i) Send(peers[i], "send");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (size_t i = 0; i < 3; ++i) {
    Send(peers[i], "recv");
    EXPECT_TRUE(Expect(peers[i], "RECV 2", 5000, &line)) << transport << " peer " << i << ": " << line;
    Send(peers[i], "mesh");
    EXPECT_TRUE(Expect(peers[i], "MESH 3", 5000, &line)) << transport << " peer " << i << ": " << line;
  }
  kill(stopped.pid, SIGCONT);
  Stop(peers);
}

}  // namespace

TEST(NetPeers, AStoppedPeerIsDroppedAndTheOthersPlayOnOverTcp) {
  testsupport::Watchdog dog(std::chrono::seconds(60), "the stopped peer");
  RunStoppedPeer("tcp");
}

TEST(NetPeers, HostAndThreeClientsMeshStartAndExchangeOverTcp) {
  testsupport::Watchdog dog(std::chrono::seconds(60), "the TCP/IP mesh");
  RunMesh("tcp");
}

TEST(NetPeers, HostAndThreeClientsMeshStartAndExchangeOverIpx) {
  testsupport::Watchdog dog(std::chrono::seconds(60), "the IPX/SPX mesh");
  RunMesh("ipx");
}

TEST(NetPeerProcess, Body) {
  const char* args = std::getenv("KQ7_TEST_NET_PEER");
  if (!args) GTEST_SKIP() << "runs only as a peer of the multi-process test";
  std::fflush(stdout);
  std::_Exit(RunPeer(args));
}

TEST(NetPeers, HostAndSevenJoinNinthRefusedHostileDroppedOverTcp) {
  testsupport::Watchdog dog(std::chrono::seconds(60), "the TCP/IP peers");
  RunGame("tcp");
}

TEST(NetPeers, HostAndSevenJoinNinthRefusedHostileDroppedOverIpx) {
  testsupport::Watchdog dog(std::chrono::seconds(60), "the IPX/SPX peers");
  RunGame("ipx");
}
