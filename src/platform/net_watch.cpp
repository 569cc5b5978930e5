// The readiness watcher: one thread polls every socket registered with SockAsyncSelect and
// posts its events as window messages, and closes the sockets handed over for a reset.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "platform/net_internal.h"

namespace {

struct Watch {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uint32_t mask = 0;
  uint32_t armed = 0;  // events that may be posted now
  bool connecting = false;
  bool stream = true;
  short polled = 0;  // the poll events of the watcher's current poll set
  uint64_t generation = 0;
};

struct PendingReset {
  int socket;
  uint32_t due;
};

struct WatcherState {
  std::mutex lock;
  std::map<int, Watch> watches;
  std::vector<PendingReset> resets;
  uint64_t nextGeneration = 1;
  int wake[2] = {-1, -1};
  bool started = false;
};

WatcherState& W() {
  static WatcherState* state = new WatcherState;  // lives until the process ends
  return *state;
}

void Wake() {
  if (W().wake[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(W().wake[1], &c, 1);
  }
}

void Post(const Watch& w, int socket, uint32_t event, int error) {
  LParam lParam = static_cast<LParam>(event | static_cast<uint32_t>(error) << 16);
  WindowPostMessage(w.window, w.message, static_cast<WParam>(socket), lParam);
}

// What the watcher polls a socket for.
short PollEvents(const Watch& w) {
  if (w.connecting) return w.mask ? POLLOUT : 0;
  short events = 0;
  uint32_t want = w.armed & w.mask;
  if (want & (kSockEventRead | kSockEventAccept)) events |= POLLIN | POLLRDHUP;
  if (want & kSockEventWrite) events |= POLLOUT;
  return events;
}

// Wakes the watcher when the socket now wants events that its poll set lacks (interest
// that went away needs no wake: a poll result without interest posts nothing).
void WakeIfWanted(const Watch& w) {
  if (PollEvents(w) & ~w.polled) Wake();
}

// One poll result of a socket that is still the one polled.
void Serve(int socket, Watch& w, short revents) {
  if (w.connecting) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    int error = 0;
    socklen_t n = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &n);
    w.connecting = false;
    int code = socklayer::ErrorFromErrno(error);
    if (w.mask & kSockEventConnect) Post(w, socket, kSockEventConnect, code);
    if (code) {
      w.armed = 0;
      return;
    }
    if ((w.mask & kSockEventWrite) && (w.armed & kSockEventWrite)) {
      Post(w, socket, kSockEventWrite, 0);
      w.armed &= ~kSockEventWrite;
    }
    return;
  }
  if (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) {
    if (w.mask & kSockEventAccept) {
      if (w.armed & w.mask & kSockEventAccept) {
        Post(w, socket, kSockEventAccept, 0);
        w.armed &= ~kSockEventAccept;
      }
    } else if (!w.stream) {
      if ((w.armed & w.mask & kSockEventRead) && (revents & POLLIN)) {
        Post(w, socket, kSockEventRead, 0);
        w.armed &= ~kSockEventRead;
      }
    } else {
      char c;
      ssize_t n = recv(socket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) {
        if (w.armed & w.mask & kSockEventRead) {
          Post(w, socket, kSockEventRead, 0);
          w.armed &= ~kSockEventRead;
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        int code = n == 0 ? 0 : socklayer::ErrorFromErrno(errno);
        if (w.mask & kSockEventClose) Post(w, socket, kSockEventClose, code);
        w.armed = 0;  // the connection is over: nothing more to tell
        return;
      }
    }
  }
  if ((revents & POLLOUT) && (w.armed & w.mask & kSockEventWrite)) {
    Post(w, socket, kSockEventWrite, 0);
    w.armed &= ~kSockEventWrite;
  }
}

void Run() {
  std::vector<pollfd> fds;
  std::vector<uint64_t> generations;
  for (;;) {
    int timeout = -1;
    {
      std::lock_guard<std::mutex> guard(W().lock);
      fds.assign(1, pollfd{W().wake[0], POLLIN, 0});
      generations.assign(1, 0);
      for (auto& [socket, w] : W().watches) {
        short events = PollEvents(w);
        w.polled = events;
        if (!events) continue;
        fds.push_back(pollfd{socket, events, 0});
        generations.push_back(w.generation);
      }
      uint32_t now = PlatformTickCount();
      for (const PendingReset& r : W().resets) {
        int wait = static_cast<int32_t>(r.due - now) < 0 ? 0 : static_cast<int>(r.due - now);
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
      }
    }
    poll(fds.data(), fds.size(), timeout);
    std::lock_guard<std::mutex> guard(W().lock);
    if (fds[0].revents) {
      char drain[64];
      while (read(W().wake[0], drain, sizeof drain) > 0) {
      }
    }
    uint32_t now = PlatformTickCount();
    std::erase_if(W().resets, [&](const PendingReset& r) {
      if (static_cast<int32_t>(now - r.due) < 0) return false;
      close(r.socket);
      return true;
    });
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = W().watches.find(fds[i].fd);
      if (it == W().watches.end() || it->second.generation != generations[i]) continue;
      Serve(fds[i].fd, it->second, fds[i].revents);
    }
  }
}

// Starts the watcher once; the caller holds the lock.
void EnsureStarted() {
  if (W().started) return;
  if (pipe2(W().wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  W().started = true;
  std::thread(Run).detach();
}

Watch& Entry(int socket) {
  auto it = W().watches.find(socket);
  if (it != W().watches.end()) return it->second;
  Watch& w = W().watches[socket];
  w.generation = W().nextGeneration++;
  int type = SOCK_STREAM;
  socklen_t n = sizeof type;
  getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &n);
  w.stream = type == SOCK_STREAM;
  return w;
}

}  // namespace

namespace socklayer {

void Rearm(SockHandle s, uint32_t events) {
  std::lock_guard<std::mutex> guard(W().lock);
  auto it = W().watches.find(s);
  if (it == W().watches.end() || (it->second.armed & events) == events) return;
  it->second.armed |= events;
  WakeIfWanted(it->second);
}

void MarkConnecting(SockHandle s) {
  std::lock_guard<std::mutex> guard(W().lock);
  Watch& w = Entry(s);
  w.connecting = true;
  WakeIfWanted(w);
}

void Forget(SockHandle s) {
  std::lock_guard<std::mutex> guard(W().lock);
  if (W().watches.erase(s)) Wake();
}

void CloseLater(SockHandle s, int delayMs) {
  std::lock_guard<std::mutex> guard(W().lock);
  EnsureStarted();
  if (!W().started) {
    close(s);
    return;
  }
  W().resets.push_back(PendingReset{s, PlatformTickCount() + static_cast<uint32_t>(delayMs < 0 ? 0 : delayMs)});
  Wake();
}

}  // namespace socklayer

int SockAsyncSelect(SockHandle s, WindowHandle window, uint32_t message, uint32_t mask) {
  bool known;
  {
    std::lock_guard<std::mutex> guard(W().lock);
    auto it = W().watches.find(s);
    known = it != W().watches.end() && it->second.window == window && it->second.mask;
  }
  if (!known) {
    uint32_t on = 1;
    if (SockIoctl(s, kSockFionbio, &on) != 0) return -1;
    if (mask && !WindowIsLive(window)) {
      socklayer::SetError(kSockErrInvalid);
      return -1;
    }
  }
  std::lock_guard<std::mutex> guard(W().lock);
  EnsureStarted();
  if (!W().started) {
    socklayer::SetError(10055);
    return -1;
  }
  Watch& w = Entry(s);
  bool first = !w.mask || w.window != window || w.message != message;
  w.window = window;
  w.message = message;
  // A first registration reports every condition that holds; registering again (to leave
  // out or take back reading) keeps what was already told: a write notice only comes again
  // after a refused send.
  if (first)
    w.armed = mask;
  else
    w.armed = (w.armed | (mask & ~kSockEventWrite)) & (mask | kSockEventWrite);
  w.mask = mask;
  WakeIfWanted(w);
  return 0;
}

int SockWatchedCount() {
  std::lock_guard<std::mutex> guard(W().lock);
  int n = 0;
  for (auto& [s, w] : W().watches) n += w.mask != 0;
  return n;
}

int SockPendingResets() {
  std::lock_guard<std::mutex> guard(W().lock);
  return static_cast<int>(W().resets.size());
}
