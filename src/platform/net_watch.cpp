// Readiness notices: the sockets registered with SockAsyncSelect are polled by the thread that
// owns their window, while it waits for messages (a wait hook of the window layer), and their
// events are posted to that window. A small thread closes the sockets handed over for a reset.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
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
  ThreadId owner = 0;  // the thread that polls it: its window's owner
  uint32_t message = 0;
  uint32_t mask = 0;
  uint32_t armed = 0;  // events that may be posted now
  bool connecting = false;
  bool stream = true;
  short polled = 0;  // the poll events of its owner's latest poll set
  uint64_t generation = 0;
};

struct PendingReset {
  int socket;
  uint32_t due;
};

struct Post {
  WindowHandle window;
  uint32_t message;
  int socket;
  uint32_t event;
  int error;
};

struct WatcherState {
  std::mutex lock;
  std::map<int, Watch> watches;
  std::mutex wakeLock;               // guards wakeFds only (taken inside the others, never around them)
  std::map<ThreadId, int> wakeFds;  // an event descriptor per polling thread
  uint64_t nextGeneration = 1;
  // Resets.
  std::mutex resetLock;
  std::condition_variable resetWake;
  std::vector<PendingReset> resets;
  bool resetThread = false;
};

WatcherState& W() {
  static WatcherState* state = new WatcherState;  // lives until the process ends
  return *state;
}

int WakeFd(ThreadId thread) {
  std::lock_guard<std::mutex> guard(W().wakeLock);
  auto it = W().wakeFds.find(thread);
  return it == W().wakeFds.end() ? -1 : it->second;
}

void WakeThread(ThreadId thread) {
  int fd = WakeFd(thread);
  if (fd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
  }
}

// What the owner polls a socket for.
short PollEvents(const Watch& w) {
  if (w.connecting) return w.mask ? POLLOUT : 0;
  short events = 0;
  uint32_t want = w.armed & w.mask;
  if (want & (kSockEventRead | kSockEventAccept)) events |= POLLIN | POLLRDHUP;
  if (want & kSockEventWrite) events |= POLLOUT;
  return events;
}

// Interrupts the owner's poll when the socket now wants events that its poll set lacks (the
// owner itself builds a new set at its next wait). The caller holds the lock.
void WakeIfWanted(const Watch& w) {
  if (!w.owner || w.owner == ThreadCurrentId() || !(PollEvents(w) & ~w.polled)) return;
  WakeThread(w.owner);
}

void Note(std::vector<Post>& posts, const Watch& w, int socket, uint32_t event, int error) {
  posts.push_back(Post{w.window, w.message, socket, event, error});
}

// One poll result of a socket that is still the one polled. The caller holds the lock.
void Serve(int socket, Watch& w, short revents, std::vector<Post>& posts) {
  if (w.connecting) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    int error = 0;
    socklen_t n = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &n);
    w.connecting = false;
    int code = socklayer::ErrorFromErrno(error);
    if (w.mask & kSockEventConnect) Note(posts, w, socket, kSockEventConnect, code);
    if (code) {
      w.armed = 0;
      return;
    }
    if (w.armed & w.mask & kSockEventWrite) {
      Note(posts, w, socket, kSockEventWrite, 0);
      w.armed &= ~kSockEventWrite;
    }
    return;
  }
  if (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) {
    if (w.mask & kSockEventAccept) {
      if (w.armed & w.mask & kSockEventAccept) {
        Note(posts, w, socket, kSockEventAccept, 0);
        w.armed &= ~kSockEventAccept;
      }
    } else if (!w.stream) {
      if ((w.armed & w.mask & kSockEventRead) && (revents & POLLIN)) {
        Note(posts, w, socket, kSockEventRead, 0);
        w.armed &= ~kSockEventRead;
      }
    } else {
      char c;
      ssize_t n = recv(socket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) {
        if (w.armed & w.mask & kSockEventRead) {
          Note(posts, w, socket, kSockEventRead, 0);
          w.armed &= ~kSockEventRead;
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        int code = n == 0 ? 0 : socklayer::ErrorFromErrno(errno);
        if (w.mask & kSockEventClose) Note(posts, w, socket, kSockEventClose, code);
        w.armed = 0;  // the connection is over: nothing more to tell
        return;
      }
    }
  }
  if ((revents & POLLOUT) && (w.armed & w.mask & kSockEventWrite)) {
    Note(posts, w, socket, kSockEventWrite, 0);
    w.armed &= ~kSockEventWrite;
  }
}

// The wait hook: polls the thread's sockets and its wake descriptor for up to timeoutMs.
void HookWait(ThreadId thread, int timeoutMs) {
  std::vector<pollfd> fds;
  std::vector<uint64_t> generations;
  int wake = WakeFd(thread);
  if (wake < 0) return;
  {
    std::lock_guard<std::mutex> guard(W().lock);
    fds.push_back(pollfd{wake, POLLIN, 0});
    generations.push_back(0);
    for (auto& [socket, w] : W().watches) {
      if (w.owner != thread) continue;
      short events = PollEvents(w);
      w.polled = events;
      if (!events) continue;
      fds.push_back(pollfd{socket, events, 0});
      generations.push_back(w.generation);
    }
  }
  poll(fds.data(), fds.size(), timeoutMs);
  std::vector<Post> posts;
  {
    std::lock_guard<std::mutex> guard(W().lock);
    if (fds[0].revents) {
      uint64_t drained;
      [[maybe_unused]] ssize_t n = read(fds[0].fd, &drained, sizeof drained);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = W().watches.find(fds[i].fd);
      if (it == W().watches.end() || it->second.generation != generations[i]) continue;
      Serve(fds[i].fd, it->second, fds[i].revents, posts);
    }
  }
  for (const Post& p : posts)
    WindowPostMessage(p.window, p.message, static_cast<WParam>(p.socket),
                      static_cast<LParam>(p.event | static_cast<uint32_t>(p.error) << 16));
}

const WindowWaitHook kHook = {HookWait, WakeThread};

// The thread that will poll the window's sockets gets the hook (once). False when the thread
// cannot be woken.
bool EnsurePolling(ThreadId owner) {
  {
    std::lock_guard<std::mutex> guard(W().wakeLock);
    if (W().wakeFds.count(owner)) return true;
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return false;
    W().wakeFds[owner] = fd;
  }
  WindowSetWaitHook(owner, &kHook);
  return true;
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

void RunResets() {
  std::unique_lock<std::mutex> held(W().resetLock);
  for (;;) {
    uint32_t now = PlatformTickCount();
    int wait = -1;
    std::erase_if(W().resets, [&](const PendingReset& r) {
      int32_t left = static_cast<int32_t>(r.due - now);
      if (left > 0) {
        wait = wait < 0 ? left : std::min(wait, static_cast<int>(left));
        return false;
      }
      close(r.socket);
      return true;
    });
    if (wait < 0)
      W().resetWake.wait(held);
    else
      W().resetWake.wait_for(held, std::chrono::milliseconds(wait));
  }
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
  W().watches.erase(s);  // a poll result for it is dropped by its generation
}

void CloseLater(SockHandle s, int delayMs) {
  std::lock_guard<std::mutex> guard(W().resetLock);
  if (!W().resetThread) {
    W().resetThread = true;
    std::thread(RunResets).detach();
  }
  W().resets.push_back(PendingReset{s, PlatformTickCount() + static_cast<uint32_t>(delayMs < 0 ? 0 : delayMs)});
  W().resetWake.notify_all();
}

}  // namespace socklayer

int SockAsyncSelect(SockHandle s, WindowHandle window, uint32_t message, uint32_t mask) {
  bool known;
  {
    std::lock_guard<std::mutex> guard(W().lock);
    auto it = W().watches.find(s);
    known = it != W().watches.end() && it->second.window == window && it->second.mask;
  }
  ThreadId owner = 0;
  if (!known) {
    uint32_t on = 1;
    if (SockIoctl(s, kSockFionbio, &on) != 0) return -1;
    if (mask && !WindowIsLive(window)) {
      socklayer::SetError(kSockErrInvalid);
      return -1;
    }
    owner = mask ? WindowOwnerThread(window) : 0;
    if (owner && !EnsurePolling(owner)) {
      socklayer::SetError(10055);
      return -1;
    }
  }
  std::lock_guard<std::mutex> guard(W().lock);
  Watch& w = Entry(s);
  if (owner) w.owner = owner;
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
  std::lock_guard<std::mutex> guard(W().resetLock);
  return static_cast<int>(W().resets.size());
}
