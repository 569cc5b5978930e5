// A network session for tests: the socket library loaded, a queue-only window that takes the
// socket notices and the network timer, and the local address 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "multi/netcore.h"
#include "platform/net.h"
#include "platform/window.h"

namespace nettest {

inline LResult NetTestProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam) {
  if (message == 1025) NetWindowMessage(w, message, wParam, lParam);
  return 0;
}

// Clears the session state that a previous test left (the state is process-wide by design).
inline void ResetNet() {
  NetGuard guard(NetLock());
  NetLinkCloseAll();
  NetRecordsFree();
  Net.ownIndex = Net.hostIndex = -1;
  Net.advertiser = Net.listener = Net.query = kSockInvalid;
  Net.connectedMask = Net.dataWaitingMask = 0;
  Net.deferredCount = 0;
  Net.isHost = Net.gameStarted = Net.startPending = 0;
  Net.callback = nullptr;
  Net.transport = nullptr;
  Net.lastError[0] = 0;
  NetTaskClearAll();
}

// A non-blocking socket pair: `mine` is the end the code under test uses (closed here unless it
// became a link), `peer` the test's end.
struct SocketPair {
  SockHandle mine = kSockInvalid, peer = kSockInvalid;
  SocketPair() {
    SockHandle s[2];
    if (SockPair(s) == 0) {
      mine = s[0];
      peer = s[1];
    }
    uint32_t on = 1;
    SockIoctl(mine, kSockFionbio, &on);
    SockIoctl(peer, kSockFionbio, &on);
  }
  ~SocketPair() {
    if (mine != kSockInvalid && !NetLinkFind(mine)) SockClose(mine);
    if (peer != kSockInvalid) SockClose(peer);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  // Sends the bytes from the peer's end, all at once.
  void Write(const uint8_t* p, size_t n) const { ASSERT_EQ(SockSend(peer, p, static_cast<int>(n), 0), static_cast<int>(n)); }
  void Write(const std::vector<uint8_t>& p) const { Write(p.data(), p.size()); }
  // Everything waiting at the peer's end.
  std::vector<uint8_t> ReadAll() const {
    std::vector<uint8_t> got;
    uint8_t buffer[8192];
    int n;
    while ((n = SockRecv(peer, buffer, sizeof buffer, 0)) > 0) got.insert(got.end(), buffer, buffer + n);
    return got;
  }
};

constexpr uint16_t kIpxPortBase = 2000;

class NetTest : public ::testing::Test {
 protected:
  WindowHandle window = nullptr;

  void SetUp() override {
    WindowRegisterClass("NetTestWindow", NetTestProc);
    window = WindowCreate("NetTestWindow", "net", 0, 0, 1, 1, kWindowNoNative);
    ASSERT_NE(window, nullptr);
    NetSetWindow(window);
    SockSetLocalAddress(0x7F000001);
    // Emulated IPX ports of their own, apart from the multi-process test's (which may run
    // at the same time).
    SockSetIpxPortBase(kIpxPortBase);
    SockLibrarySetTestHooks({});
    ResetNet();
    char text[256];
    ASSERT_EQ(WinSockLoad(text, sizeof text), 1) << text;
  }

  void TearDown() override {
    ResetNet();
    WinSockUnload();
    NetSetWindow(nullptr);
    WindowDestroy(window);
    WindowDiscardPostedMessages();
    SockSetLocalAddress(0);
    SockSetIpxPortBase(0);
  }

  // Serves this thread's messages (socket notices, timers) until `done` or the time is up.
  bool Pump(int ms, const std::function<bool()>& done) {
    WindowSetTimer(window, 99, 5, nullptr);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < end) {
      WindowMessage m;
      if (!WindowGetMessage(&m)) break;
      WindowDispatchMessage(&m);
      ok = done();
    }
    WindowKillTimer(window, 99);
    return ok;
  }
};

}  // namespace nettest
