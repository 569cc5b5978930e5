// Windows, per-thread message queues with post and blocking send, window timers and threads.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <SDL.h>

#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

// A message sent to a thread: a window message, or a call run on that thread.
struct SentRecord {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  // When set, ServeOne runs this instead of the window's procedure, and the sender gets 0 as its
  // result.
  void (*call)(void*) = nullptr;
  void* context = nullptr;
  LResult result = 0;
  // Read and written under the queue's lock. SendAndWait waits for this flag, so a wake meant for
  // another sender does not release this one.
  bool done = false;
};

// A timer is identified by its window and id together. `due` is a PlatformTickCount value that can
// wrap, so it is compared by signed difference.
struct TimerRecord {
  WindowHandle window;
  uintptr_t id;
  uint32_t interval;
  uint32_t due;
  TimerProc callback;
};

struct MessageQueue {
  ThreadId owner = 0;
  std::mutex lock;
  std::condition_variable wake;      // messages arrived for the owner
  std::condition_variable answered;  // a sent message was answered
  std::deque<WindowMessage> posted;
  // Points at records on the senders' stacks. They stay valid because each sender blocks until its
  // record is done.
  std::deque<SentRecord*> sent;
  std::vector<TimerRecord> timers;
  int waitingSenders = 0;
  const WindowWaitHook* hook = nullptr;  // what the owner's wait also watches
};

// The layer's state, one home.
struct WindowLayerState {
  std::mutex lock;  // guards the maps below (never held while a procedure runs)
  std::map<ThreadId, std::shared_ptr<MessageQueue>> queues;
  std::map<std::string, WindowProc> classes;
  // Membership here is what makes a handle live.
  std::set<PlatformWindow*> windows;
  // The set above sorts by address, so this list keeps the age order that FirstCloseTarget needs.
  std::vector<PlatformWindow*> creationOrder;
  std::atomic<ThreadId> nextThreadId{1};
};

WindowLayerState& State() {
  static WindowLayerState* state = new WindowLayerState;  // lives until the process ends
  return *state;
}

// 0 means no id yet: ThreadCurrentId draws one on first use, while ThreadCreate sets it before the
// entry function runs.
thread_local ThreadId currentThreadId = 0;

// Makes a queue for whatever id is asked for, without checking that such a thread exists. The
// registry lock is released on return, so callers lock the queue without holding both.
std::shared_ptr<MessageQueue> QueueOf(ThreadId thread) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto& q = s.queues[thread];
  if (!q) {
    q = std::make_shared<MessageQueue>();
    q->owner = thread;
  }
  return q;
}

// Wakes the queue's owner: from its sleep, or from its hook's wait when another thread calls.
// Called with the queue locked.
void Notify(MessageQueue& q) {
  q.wake.notify_all();
  // The hook's wake runs with the queue locked, so it must not call anything that locks this queue
  // again.
  if (q.hook && q.owner != currentThreadId) q.hook->wake(q.owner);
}

// The live window's procedure and owner, read under the registry lock.
bool LookUp(WindowHandle window, WindowProc* proc, ThreadId* owner) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The handle is looked up by address before it is dereferenced, so one that is no longer
  // registered is not read.
  if (!window || !s.windows.count(window)) return false;
  if (proc) *proc = window->proc;
  if (owner) *owner = window->owner;
  return true;
}

// The procedure runs with no lock held, so it may create, destroy, post or send. A window that has
// gone by now answers 0.
LResult CallProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  WindowProc proc = nullptr;
  if (!LookUp(window, &proc, nullptr) || !proc) return 0;
  return proc(window, message, wParam, lParam);
}

// Serves the first sent record, if any. Called with the queue locked; unlocks around the call.
bool ServeOne(MessageQueue& q, std::unique_lock<std::mutex>& held) {
  if (q.sent.empty()) return false;
  SentRecord* record = q.sent.front();
  // Taken off before unlocking, so a procedure that serves sent messages itself gets the next
  // record and not this one again.
  q.sent.pop_front();
  held.unlock();
  LResult result = 0;
  if (record->call)
    record->call(record->context);
  else
    result = CallProc(record->window, record->message, record->wParam, record->lParam);
  held.lock();
  record->result = result;
  // Once this is set and the lock is released, the sender may return and its record vanish, so
  // nothing may touch the record after that.
  record->done = true;
  q.answered.notify_all();
  return true;
}

// Blocks until the owner of `q` answers the record.
LResult SendAndWait(MessageQueue& q, SentRecord& record) {
  std::unique_lock<std::mutex> held(q.lock);
  q.sent.push_back(&record);
  ++q.waitingSenders;
  Notify(q);
  q.answered.wait(held, [&] { return record.done; });
  --q.waitingSenders;
  return record.result;
}

}  // namespace

// ---- Threads and queues ----

ThreadId ThreadCurrentId() {
  if (!currentThreadId) currentThreadId = State().nextThreadId.fetch_add(1);
  return currentThreadId;
}

// Counts from the first call and wraps after 2^32 ms, about 49.7 days, so ticks must be compared
// by signed difference.
uint32_t PlatformTickCount() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool ThreadPostMessage(ThreadId thread, uint32_t message, WParam wParam, LParam lParam) {
  if (!thread) return false;
  auto q = QueueOf(thread);
  std::lock_guard<std::mutex> guard(q->lock);
  q->posted.push_back(WindowMessage{nullptr, message, wParam, lParam});
  Notify(*q);
  return true;
}

void WindowPostQuitMessage(int code) {
  // The step through unsigned stops sign extension: code -1 arrives as 4294967295 in a 64-bit
  // wParam. The quit message lines up behind messages already posted, which are delivered first.
  ThreadPostMessage(ThreadCurrentId(), kMsgQuit, static_cast<WParam>(static_cast<unsigned>(code)), 0);
}

// Each round looks at sent messages, then SDL events on the video thread, then posted messages,
// then timers. A timer therefore fires only when no posted message is waiting.
bool WindowGetMessage(WindowMessage* out) {
  auto q = QueueOf(ThreadCurrentId());
  std::unique_lock<std::mutex> held(q->lock);
  for (;;) {
    while (ServeOne(*q, held)) {
    }
    if (windowlayer::IsVideoThread()) {
      // Pumping turns SDL events into posted messages, possibly for this very queue, so the lock
      // must be free meanwhile.
      held.unlock();
      windowlayer::PumpVideoEvents();
      held.lock();
      // Sends that arrived while the lock was free are still served ahead of posted messages.
      if (!q->sent.empty()) continue;
    }
    if (!q->posted.empty()) {
      *out = q->posted.front();
      q->posted.pop_front();
      return out->message != kMsgQuit;
    }
    uint32_t now = PlatformTickCount();
    TimerRecord* next = nullptr;
    // Finds the timer due soonest. The signed difference works across the wrap: due 5 against due
    // 4294967291 gives +10, so the second is the earlier one.
    for (auto& t : q->timers)
      if (!next || static_cast<int32_t>(t.due - next->due) < 0) next = &t;
    if (next && static_cast<int32_t>(now - next->due) >= 0) {
      *out = WindowMessage{next->window, kMsgTimer, next->id, reinterpret_cast<LParam>(next->callback)};
      // Counted from now, not from the old due time, so missed ticks are dropped: with interval
      // 100 and due 1000, a look at 1350 gives one message and the next is due at 1450.
      next->due = now + next->interval;
      return true;
    }
    // Wait for a message, the next timer, or (on the video thread) the next look at SDL.
    uint32_t waitMs = windowlayer::IsVideoThread() ? 10u : 1000u;
    // Cannot underflow, since a timer already due has returned above. With now 1000 and due 1004,
    // the video thread waits 4 ms instead of 10.
    if (next) waitMs = std::min<uint32_t>(waitMs, next->due - now);
    if (const WindowWaitHook* hook = q->hook) {
      // Unlocked so that other threads can queue messages and call wake. The hook has to remember
      // a wake that comes just before its wait begins, or the message is noticed only after
      // waitMs.
      held.unlock();
      hook->wait(q->owner, static_cast<int>(waitMs));
      held.lock();
    } else {
      // An early or spurious wake does no harm, as the loop checks everything again.
      q->wake.wait_for(held, std::chrono::milliseconds(waitMs));
    }
  }
}

LResult WindowDispatchMessage(const WindowMessage* message) {
  if (!message || !message->window) return 0;
  if (message->message == kMsgTimer && message->lParam) {
    // The window may have been destroyed between fetching the message and dispatching it.
    if (!WindowIsLive(message->window)) return 0;
    reinterpret_cast<TimerProc>(message->lParam)(message->window, kMsgTimer, message->wParam,
                                                 static_cast<LParam>(PlatformTickCount()));
    return 0;
  }
  return CallProc(message->window, message->message, message->wParam, message->lParam);
}

bool WindowServeSentMessages(int timeoutMs) {
  auto q = QueueOf(ThreadCurrentId());
  std::unique_lock<std::mutex> held(q->lock);
  if (ServeOne(*q, held)) return true;
  // The condition looks only at sent messages, so a posted one does not end the wait. Sleeping on
  // `wake` works with a hook set too, because Notify signals both.
  q->wake.wait_for(held, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return !q->sent.empty(); });
  return ServeOne(*q, held);
}

void WindowDiscardPostedMessages() {
  auto q = QueueOf(ThreadCurrentId());
  std::lock_guard<std::mutex> guard(q->lock);
  q->posted.clear();
}

int WindowPendingSends() {
  auto q = QueueOf(ThreadCurrentId());
  std::lock_guard<std::mutex> guard(q->lock);
  // A sender counts until it has woken with its answer, so the one whose message is being served
  // right now is included.
  return q->waitingSenders;
}

void WindowSetWaitHook(ThreadId thread, const WindowWaitHook* hook) {
  if (!thread) return;
  auto q = QueueOf(thread);
  std::lock_guard<std::mutex> guard(q->lock);
  // The owner calls the old hook's wait without the lock, so a replaced hook must stay valid until
  // that wait has returned.
  q->hook = hook;
  q->wake.notify_all();
}

uintptr_t WindowSetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs, TimerProc callback) {
  ThreadId owner = 0;
  // Id 0 is refused because 0 is the failure answer.
  if (!LookUp(window, nullptr, &owner) || id == 0) return 0;
  auto q = QueueOf(owner);
  std::lock_guard<std::mutex> guard(q->lock);
  intervalMs = std::max<uint32_t>(intervalMs, 1);
  TimerRecord record{window, id, intervalMs, PlatformTickCount() + intervalMs, callback};
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const TimerRecord& t) { return t.window == window && t.id == id; });
  // Setting a timer again also restarts its countdown from now.
  if (it != q->timers.end())
    *it = record;
  else
    q->timers.push_back(record);
  // The owner may be asleep for longer than the new interval and has to work out its wait again.
  Notify(*q);
  return id;
}

bool WindowKillTimer(WindowHandle window, uintptr_t id) {
  ThreadId owner = 0;
  if (!LookUp(window, nullptr, &owner)) return false;
  auto q = QueueOf(owner);
  std::lock_guard<std::mutex> guard(q->lock);
  auto before = q->timers.size();
  std::erase_if(q->timers, [&](const TimerRecord& t) { return t.window == window && t.id == id; });
  return q->timers.size() != before;
}

// ---- Windows ----

bool WindowRegisterClass(const char* className, WindowProc proc) {
  if (!className || !*className || !proc) return false;
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto [it, added] = s.classes.emplace(className, proc);
  // An existing entry is not overwritten: registering the same procedure again succeeds, a
  // different one fails.
  return added || it->second == proc;
}

void WindowUnregisterClass(const char* className) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // Windows already created keep working, as each holds its own copy of the procedure.
  if (className) s.classes.erase(className);
}

WindowHandle WindowCreate(const char* className, const char* title, int x, int y, int width, int height,
                          uint32_t flags) {
  auto window = std::make_unique<PlatformWindow>();
  {
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = className ? s.classes.find(className) : s.classes.end();
    if (it == s.classes.end()) return nullptr;
    window->className = className;
    window->proc = it->second;
  }
  window->owner = ThreadCurrentId();
  window->flags = flags;
  if (!(flags & kWindowNoNative)) {
    // Each successful acquire is paired with one release, either below when SDL makes no window or
    // in WindowDestroy.
    if (!windowlayer::VideoAcquire()) return nullptr;
    uint32_t sdlFlags = SDL_WINDOW_HIDDEN | ((flags & kWindowPopup) ? SDL_WINDOW_BORDERLESS : 0);
    window->native = SDL_CreateWindow(title ? title : "", x, y, std::max(width, 1), std::max(height, 1), sdlFlags);
    if (!window->native) {
      windowlayer::VideoRelease();
      return nullptr;
    }
  }
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // Registered last, so other threads can find the window only once it is complete. From here on
  // WindowDestroy frees it.
  s.windows.insert(window.get());
  s.creationOrder.push_back(window.get());
  return window.release();
}

bool WindowIsLive(WindowHandle window) { return LookUp(window, nullptr, nullptr); }

ThreadId WindowOwnerThread(WindowHandle window) {
  ThreadId owner = 0;
  LookUp(window, nullptr, &owner);
  return owner;
}

bool WindowDestroy(WindowHandle window) {
  ThreadId owner = 0;
  if (!LookUp(window, nullptr, &owner)) return false;
  if (window->native && owner != ThreadCurrentId()) return false;  // SDL windows go on their own thread
  // Sent while the window is still live, so the procedure can use the handle. For a window without
  // an SDL window, another thread may call this and then blocks until the owner answers.
  WindowSendMessage(window, kMsgDestroy, 0, 0);
  auto& s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // The erase decides which call frees the window; after a false here the pointer must not be
    // touched.
    if (!s.windows.erase(window)) return false;  // destroyed again from its own destroy message
    std::erase(s.creationOrder, window);
  }
  {
    auto q = QueueOf(window->owner);
    std::lock_guard<std::mutex> guard(q->lock);
    // Timers and posted messages go before the memory does, so the loop cannot hand out the dead
    // handle. Sent records may remain; CallProc answers them with 0.
    std::erase_if(q->timers, [&](const TimerRecord& t) { return t.window == window; });
    std::erase_if(q->posted, [&](const WindowMessage& m) { return m.window == window; });
  }
  if (window->native) {
    SDL_DestroyWindow(window->native);
    windowlayer::VideoRelease();
  }
  delete window;
  return true;
}

LResult WindowDefaultProc(WindowHandle window, uint32_t message, WParam, LParam) {
  // The handle may be gone when this returns, so a procedure that passes kMsgClose on must not use
  // its window afterwards.
  if (message == kMsgClose) WindowDestroy(window);
  return 0;
}

LResult WindowSendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  ThreadId owner = 0;
  if (!LookUp(window, nullptr, &owner)) return 0;
  // Queueing to the own thread would wait for an answer that only this thread can give.
  if (owner == ThreadCurrentId()) return CallProc(window, message, wParam, lParam);
  SentRecord record;
  record.window = window;
  record.message = message;
  record.wParam = wParam;
  record.lParam = lParam;
  return SendAndWait(*QueueOf(owner), record);
}

bool WindowPostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  ThreadId owner = 0;
  if (!LookUp(window, nullptr, &owner)) return false;
  auto q = QueueOf(owner);
  std::lock_guard<std::mutex> guard(q->lock);
  q->posted.push_back(WindowMessage{window, message, wParam, lParam});
  Notify(*q);
  return true;
}

void WindowShow(WindowHandle window) {
  if (WindowIsLive(window) && window->native && window->owner == ThreadCurrentId()) SDL_ShowWindow(window->native);
}

void WindowUpdate(WindowHandle window) {
  if (!WindowIsLive(window) || window->owner != ThreadCurrentId()) return;
  CallProc(window, kMsgEraseBackground, 0, 0);
  // Only the splash paints through the window surface; the main window's pixels belong to
  // the graphics layer.
  if (window->splash && window->native) {
    windowlayer::PaintSplash(window);
    SDL_UpdateWindowSurface(window->native);
  }
}

void WindowSetForeground(WindowHandle window) {
  if (WindowIsLive(window) && window->native && window->owner == ThreadCurrentId()) SDL_RaiseWindow(window->native);
}

SDL_Window* WindowNativeHandle(WindowHandle window) { return WindowIsLive(window) ? window->native : nullptr; }

namespace windowlayer {

// A null `native` finds nothing; without that test it would match windows made with
// kWindowNoNative.
PlatformWindow* FindByNative(SDL_Window* native) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (PlatformWindow* w : s.windows)
    if (native && w->native == native) return w;
  return nullptr;
}

// The oldest window that has an SDL window and is not a splash, or null.
PlatformWindow* FirstCloseTarget() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (PlatformWindow* w : s.creationOrder)
    if (w->native && !w->splash) return w;
  return nullptr;
}

void ForgetKeptFrame(SDL_Window* native) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (PlatformWindow* w : s.windows)
    if (native && w->native == native) w->frameKept.store(false);
}

bool AnyWindowFocused() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (PlatformWindow* w : s.windows)
    if (w->native && w->focused) return true;
  return false;
}

bool PostTo(PlatformWindow* window, uint32_t message, WParam wParam, LParam lParam) {
  return WindowPostMessage(window, message, wParam, lParam);
}

// Returns after the call has run, so `context` may live on the caller's stack. False means there
// is no video thread yet and the call was not made.
bool RunOnVideoThread(void (*call)(void*), void* context) {
  ThreadId video = VideoThread();
  if (!video) return false;
  if (video == ThreadCurrentId()) {
    call(context);
    return true;
  }
  SentRecord record;
  record.call = call;
  record.context = context;
  SendAndWait(*QueueOf(video), record);
  return true;
}

}  // namespace windowlayer

// ---- Threads ----

struct PlatformThread {
  std::thread thread;
  // Needed beside `thread`, which stays joinable after its function has returned.
  std::atomic<bool> active{true};
};

namespace {
// Copied into the new thread, because ThreadCreate may have returned before that thread reads it.
struct ThreadStart {
  ThreadEntry entry;
  void* parameter;
  ThreadId id;
  PlatformThread* thread;
};
}  // namespace

ThreadHandle ThreadCreate(ThreadEntry entry, void* parameter, ThreadId* id) {
  if (!entry) return nullptr;
  auto* handle = new PlatformThread;
  ThreadStart start{entry, parameter, State().nextThreadId.fetch_add(1), handle};
  if (id) *id = start.id;
  QueueOf(start.id);  // the queue exists before anyone posts to the new thread
  try {
    handle->thread = std::thread([start] {
      // Set before the entry runs, so ThreadCurrentId gives the id that the creator was told.
      currentThreadId = start.id;
      start.entry(start.parameter);
      // What SDL keeps for this thread (its error text, set by the sound card's open and close
      // on the game thread) goes with the thread: a thread SDL did not make keeps it otherwise.
      SDL_TLSCleanup();
      // The thread's last use of the handle; ThreadClose joins before it deletes, so the handle
      // still exists here.
      start.thread->active.store(false);
    });
  } catch (...) {
    delete handle;
    return nullptr;
  }
  return handle;
}

bool ThreadIsActive(ThreadHandle thread) { return thread && thread->active.load(); }

void ThreadClose(ThreadHandle thread) {
  if (!thread) return;
  // Joining serves no sent messages, so the ending thread must not be waiting for an answer from
  // the caller. A thread cannot close itself this way.
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}

void ThreadLowerPriority() {
  pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
  // getpriority may return -1 as a real value, so only errno tells a failure apart. On Linux the
  // thread id limits the change to this thread; 19 is the weakest level and is left alone.
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno == 0 && nice < 19) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1);
}
