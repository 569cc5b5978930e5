// The host and client roles over TCP on loopback with the other side played by the test on raw
// sockets from their own loopback addresses: a host with its raw clients, a client with its raw
// host, and a game thread and a flooder for the cases that load a host. Shared by the host's
// tests and the hostile players' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "multi/net_fixture.h"
#include "multi/nethost.h"
#include "platform/bytes.h"
#include "world/events.h"

namespace hosttest {

using nettest::NetTest;

// Below the system's ephemeral range, so no outgoing connection of another test holds it.
constexpr uint16_t kPort = 21791;

inline std::vector<int>& Kinds() {
  static std::vector<int> kinds;
  return kinds;
}
inline std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
// The sub-kind of every lobby message (kind 18): its sender.
inline std::vector<int>& Senders() {
  static std::vector<int> senders;
  return senders;
}
inline int Note(int kind, int subKind, const void* body, size_t size) {
  Kinds().push_back(kind);
  if (kind == 18) Senders().push_back(subKind);
  if (kind == 5 && body && size) Lines().emplace_back(static_cast<const char*>(body));
  return 1;
}

// A client played by the test: a raw socket and the packets it has received.
struct Client {
  SockHandle s = kSockInvalid;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> packets;  // all but the host's keep-alives
  int keepalives = 0;                         // the host's pings: its keep-alives
  // A player's program that answers the pings that ask for it, with a pong of this length
  // (12, or 4 for the header alone); 0 answers none.
  uint16_t pongLength = 0;
  // receiveBuffer: the socket's receive buffer (bytes), set before it connects; 0 the default.
  explicit Client(uint32_t local, int receiveBuffer = 0) {
    SockSetLocalAddress(local);
    s = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
    if (receiveBuffer) SockSetOption(s, kSockLevelSocket, kSockOptReceiveBuffer, &receiveBuffer, sizeof receiveBuffer);
    SockAddrInet to{};
    to.family = kSockFamilyInet;
    to.port = SockHtons(kPort);
    to.address = SockNtohl(0x7F000001);
    SockConnect(s, &to, sizeof to);
    SockSetLocalAddress(0x7F000001);
    uint32_t on = 1;
    SockIoctl(s, kSockFionbio, &on);
  }
  ~Client() {
    if (s != kSockInvalid) SockClose(s);
  }
  void Join(const char* callsign, const char* password = "") {
    uint8_t p[124];
    NetBuildJoin(p, callsign, NetAddress{1, 0, 0x7F000001, {}}, password, 0);
    SockSend(s, p, sizeof p, 0);
  }
  // What a live player's network sends when it has nothing else to say.
  void Keepalive() {
    uint8_t p[12] = {};
    NetPacketHeader(p, kPktPing, 12);
    SockSend(s, p, sizeof p, 0);
  }
  void Send(uint16_t type) {
    uint8_t p[4];
    NetPacketHeader(p, type, 4);
    SockSend(s, p, 4, 0);
  }
  int Count(uint16_t type) const {
    auto t = Types();
    return static_cast<int>(std::count(t.begin(), t.end(), type));
  }
  // Takes what arrived; true when the peer closed.
  bool Read() {
    uint8_t buffer[4096];
    int n;
    bool closed = false;
    while ((n = SockRecv(s, buffer, sizeof buffer, 0)) != 0) {
      if (n < 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (n == 0) closed = true;
    while (bytes.size() >= 4 && bytes.size() >= NetPacketLength(bytes.data())) {
      size_t length = NetPacketLength(bytes.data());
      if (length < 4) break;
      if (NetPacketType(bytes.data()) == kPktPing && length == 12) {
        ++keepalives;
        if (pongLength && (LeU32(bytes.data() + 8) & 1)) {
          uint8_t pong[12] = {};
          NetPacketHeader(pong, kPktPong, pongLength);
          SockSend(s, pong, pongLength, 0);
        }
      }
      else
        packets.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(length));
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(length));
    }
    return closed;
  }
  std::vector<uint16_t> Types() const {
    std::vector<uint16_t> t;
    for (const auto& p : packets) t.push_back(NetPacketType(p.data()));
    return t;
  }
  // The indexes of the type 32 packets received.
  std::vector<int> Introduced() const {
    std::vector<int> out;
    for (const auto& p : packets)
      if (NetPacketType(p.data()) == kPktPlayerJoined) out.push_back(LeU16(p.data() + 8));
    return out;
  }
};

class Host : public NetTest {
 protected:
  NetDriverTable driver{};
  NetSessionObject session{};
  void SetUp() override {
    NetTest::SetUp();
    Kinds().clear();
    session.kind = 4;
    std::strcpy(session.callsign, "Boss");
    NetTargetWrite(session.target, NetTarget{0x7F000001, kPort, 1});
    StartGame();
  }
  // Opens the session and advertises the game.
  void StartGame() {
    char text[128];
    ASSERT_EQ(NetTransportCheck(text, sizeof text, 4), 1) << text;
    ASSERT_EQ(NetInit(&session, &driver, Note), 1);
    ASSERT_NE(HostAdvertiseStart(&session, "KQ7"), kSockInvalid) << NetLastErrorText();
  }
  // Ends the game (which unloads the socket library) and hosts a fresh one.
  void RestartGame() {
    driver.Shutdown();
    char text[128];
    WinSockLoad(text, sizeof text);
    StartGame();
  }
  void TearDown() override {
    std::memset(NetSettings, 0, sizeof NetSettings);
    if (driver.Shutdown) driver.Shutdown();
    char text[128];
    WinSockLoad(text, sizeof text);  // the fixture's tear-down unloads it
    NetTest::TearDown();
  }
  bool Until(std::vector<Client*> clients, const std::function<bool()>& done, int ms = 3000) {
    return Pump(ms, [&] {
      for (Client* c : clients) c->Read();
      return done();
    });
  }
  // Joins the clients in order and starts the game through the mesh order (each client says
  // it is ready once it has its list).
  void StartGame(std::vector<Client*> clients, std::vector<const char*> callsigns) {
    for (size_t i = 0; i < clients.size(); ++i) {
      clients[i]->Join(callsigns[i]);
      ASSERT_TRUE(Until(clients, [&] { return Net.joinedCount == static_cast<int>(i) + 2; }));
    }
    ASSERT_EQ(HostStartGame(), 1);
    for (Client* c : clients) {
      ASSERT_TRUE(Until(clients, [&] { return c->Count(kPktMeshStart) == 1; }));
      c->Send(kPktReady);
    }
    ASSERT_TRUE(Until(clients, [&] {
      return std::all_of(clients.begin(), clients.end(), [](Client* c) { return c->Count(kPktStart) == 1; });
    }));
  }
};


// ---- The game side of a host under load ----


// The game's side of the host for the flood cases: the frames of a game thread that reads
// the players' records as the flight does, counted.
struct GameThread {
  std::atomic<bool> stop{false};
  std::atomic<long> frames{0};
  std::thread thread;
  GameThread() {
    thread = std::thread([this] {
      while (!stop) {
        EventPollNetwork();
        frames++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~GameThread() {
    stop = true;
    thread.join();
  }
};

// A flooder: type 5 packets of `fill` records as fast as the connection takes them, from a
// thread of its own, until stopped or the host drops it.
struct Flooder {
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::thread thread;
  Flooder(SockHandle s, uint8_t recordSize) {
    thread = std::thread([this, s, recordSize] {
      uint8_t p[kNetPacketMax] = {};
      NetPacketHeader(p, kPktData, kNetPacketMax);
      for (int at = 4; recordSize && at + recordSize <= kNetPacketMax; at += recordSize) p[at] = recordSize;
      int off = 0;
      while (!stop) {
        int n = SockSend(s, p + off, kNetPacketMax - off, 0);
        if (n > 0) {
          sent += n;
          off = (off + n) % kNetPacketMax;
        } else if (n == 0 || SockLastError() != kSockErrWouldBlock) {
          return;  // dropped
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
    });
  }
  ~Flooder() {
    stop = true;
    thread.join();
  }
};



// A client joining a host played by the test on raw sockets at 127.0.0.5.
class ClientSide : public NetTest {
 protected:
  static constexpr uint16_t kClientPort = 21792;
  NetDriverTable driver{};
  NetSessionObject session{};
  SockHandle listener = kSockInvalid, host = kSockInvalid;
  std::vector<uint8_t> got;
  void SetUp() override {
    NetTest::SetUp();
    Kinds().clear();
    session.kind = 4;
    std::strcpy(session.callsign, "Joiner");
    NetTargetWrite(session.target, NetTarget{0x7F000005, kClientPort, 1});
    char text[128];
    ASSERT_EQ(NetTransportCheck(text, sizeof text, 4), 1) << text;
    ASSERT_EQ(NetInit(&session, &driver, Note), 1);
    SockSetLocalAddress(0x7F000005);
    listener = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
    SockAddrInet at{};
    at.family = kSockFamilyInet;
    at.port = SockHtons(kClientPort);
    at.address = SockNtohl(0x7F000005);
    ASSERT_EQ(SockBind(listener, &at, sizeof at), 0);
    ASSERT_EQ(SockListen(listener, 4), 0);
    SockSetLocalAddress(0x7F000001);
    NetAddress to{1, kClientPort, 0x7F000005, {}};
    ASSERT_NE(ClientConnect(&session, &to, "", 5), kSockInvalid) << NetLastErrorText();
    ASSERT_TRUE(Pump(3000, [&] {
      if (host == kSockInvalid) host = SockAccept(listener, nullptr, nullptr);
      return host != kSockInvalid;
    }));
    uint32_t on = 1;
    SockIoctl(host, kSockFionbio, &on);
    ASSERT_TRUE(Until([&] { return Has(kPktJoin); }));
    uint8_t welcome[74];
    NetBuildWelcome(welcome, 0, "Boss", 0);
    SockSend(host, welcome, sizeof welcome, 0);
    ASSERT_TRUE(Pump(3000, [] { return Net.hostIndex == 0 && Net.records[0]; }));
  }
  void TearDown() override {
    std::memset(NetSettings, 0, sizeof NetSettings);
    if (host != kSockInvalid) SockClose(host);
    if (listener != kSockInvalid) SockClose(listener);
    if (driver.Shutdown) driver.Shutdown();
    char text[128];
    WinSockLoad(text, sizeof text);
    NetTest::TearDown();
  }
  bool Has(uint16_t type) {
    for (size_t at = 0; at + 4 <= got.size() && NetPacketLength(got.data() + at) >= 4; at += NetPacketLength(got.data() + at))
      if (NetPacketType(got.data() + at) == type) return true;
    return false;
  }
  bool Until(const std::function<bool()>& done) {
    return Pump(3000, [&] {
      uint8_t b[2048];
      int n;
      while (host != kSockInvalid && (n = SockRecv(host, b, sizeof b, 0)) > 0) got.insert(got.end(), b, b + n);
      return done();
    });
  }
};


}  // namespace hosttest
