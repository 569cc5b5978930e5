// Data kit: the networked flight. The tool writes the sample world once into a run folder and
// starts the peers; each peer joins, flies and writes the track of its own aircraft there, then
// waits for the other peers' tracks and compares its replicas with them frame by frame (the
// peers fly the same fixed step, so a frame number is a simulated time).
#include "datakit/lib/netfly.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <climits>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "app/netprofile.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/fly.h"
#include "flight/flightmodel.h"
#include "flight/sampleflight.h"
#include "multi/net.h"
#include "multi/netcore.h"
#include "multi/netevents.h"
#include "multi/nethost.h"
#include "multi/netstart.h"
#include "platform/net.h"
#include "platform/window.h"
#include "views/input.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/registry.h"

extern char** environ;

namespace datakit {

namespace {

using Clock = std::chrono::steady_clock;

const char* TransportName(uint32_t kind) { return kind == 1 ? "ipx" : "tcp"; }

// ---- One peer ----

struct PeerState {
  NetFlyOptions options;
  int number = 1;  // 1 .. peers: the address 127.0.0.number; 1 hosts
  fs::path run;
  WindowHandle window = nullptr;
  NetSessionObject* session = nullptr;
  bool connecting = false, started = false, startAsked = false;
  int lost = 0;           // links lost, players left or gone while flying (other than the peers below)
  std::set<int> lostPeers;  // the tool's peers (by number) that went while flying
  int frame = 0;            // the frame being flown
  bool flying = false;
  bool landed = false;  // the flight is over: players leaving now are no news
  std::vector<std::string> notes;  // what happened, for the report
};
PeerState P;

std::string Callsign(const uint8_t* body) {
  char c[33] = {};
  std::memcpy(c, body + kNetInfoCallsign, 32);
  return c;
}

// The peer number of one of the tool's callsigns ("Pilot3" → 3); 0 for any other.
int PeerNumber(const std::string& callsign) {
  int n = 0;
  char rest = 0;
  if (std::sscanf(callsign.c_str(), "Pilot%d%c", &n, &rest) != 1 || n < 1 || n > P.options.peers) return 0;
  return n;
}

// A player that went while flying: one of the tool's peers is noted once (the others fly on
// without it); anybody else counts as a loss.
void PlayerGone(const std::string& callsign) {
  if (!P.flying) return;
  int n = PeerNumber(callsign);
  if (!n) {
    P.lost++;
    return;
  }
  if (P.lostPeers.insert(n).second) {
    char at[96];
    std::snprintf(at, sizeof at, " lost at %.2f s: flying on without it", double(float(P.frame) * P.options.step));
    P.notes.push_back(callsign + at);
  }
}

// What the tool writes in a peer's frame count when the peer is gone (killed, or ended): the
// others no longer wait for it.
constexpr int32_t kPeerGone = INT32_MAX;

void OnEvent(void*, const NetEvent* e) {
  switch (e->kind) {
    case 11:
      if (e->subKind == 0 && P.number != 1 && !P.connecting) {
        NetAddress host = NetAddressRead(e->body);
        P.connecting = true;
        if (ClientConnect(P.session, &host, "", 20) == kSockInvalid)
          P.notes.push_back(std::string("the join could not start: ") + NetLastErrorText());
      }
      break;
    case 10: P.started = true; break;
    case 3: P.notes.push_back("refused with code " + std::to_string(e->subKind)); break;
    case 8: P.notes.push_back(std::string("error: ") + reinterpret_cast<const char*>(e->body)); break;
    case 2:
      if (!P.flying && !P.landed) P.notes.push_back("link lost to " + Callsign(e->body));
      PlayerGone(Callsign(e->body));
      break;
    case 4:
      if (e->subKind == 1) {
        if (!P.flying && !P.landed) P.notes.push_back(Callsign(e->body) + " left");
        PlayerGone(Callsign(e->body));
      }
      break;
    case 12:
      if (e->subKind == 1) {
        if (!P.flying && !P.landed) P.notes.push_back(Callsign(e->body) + " is gone");
        PlayerGone(Callsign(e->body));
      }
      break;
    default: break;
  }
}

LResult PeerProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam) {
  if (message == 1025) NetWindowMessage(w, message, wParam, lParam);
  return 0;
}

// Serves the network (socket notices, its timer, the events) until the time, and at least for
// one turn of the message loop (a peer behind its schedule still reads and sends).
void PumpUntil(Clock::time_point until) {
  WindowSetTimer(P.window, 77, 1, nullptr);
  WindowMessage m;
  while (WindowGetMessage(&m)) {
    WindowDispatchMessage(&m);
    NetEventsDrain(nullptr, OnEvent);
    if (m.window == P.window && m.message == kMsgTimer && m.wParam == 77 && Clock::now() >= until) break;
  }
  NetEventsDrain(nullptr, OnEvent);
  WindowKillTimer(P.window, 77);
}

int64_t Micros(Clock::time_point t) { return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count(); }

// The peers this tool started begin their flight together: each, with its aircraft placed,
// writes the moment it was ready; once all are ready, every one takes the latest moment plus
// half a second as the common start (the steady clock is the machine's, the same in every
// process).
Clock::time_point CommonStart() {
  fs::path mine = P.run / ("ready_" + std::to_string(P.number));
  {
    std::ofstream f(fs::path(mine).concat(".part"));
    f << Micros(Clock::now()) << "\n";
  }
  std::error_code ec;
  fs::rename(fs::path(mine).concat(".part"), mine, ec);
  auto deadline = Clock::now() + std::chrono::seconds(60);
  for (;;) {
    int64_t latest = 0;
    int ready = 0;
    for (int i = 1; i <= P.options.peers; ++i) {
      std::ifstream f(P.run / ("ready_" + std::to_string(i)));
      int64_t t = 0;
      if (f >> t) ++ready, latest = std::max(latest, t);
    }
    if (ready == P.options.peers || Clock::now() > deadline)
      return Clock::time_point(std::chrono::microseconds(std::max(latest, Micros(Clock::now()) - 500000) + 500000));
    PumpUntil(Clock::now() + std::chrono::milliseconds(2));
  }
}

// The frames each peer of this tool has finished, shared by all of them (a file in the run
// folder mapped into every peer). A peer begins frame k only when every other has finished
// frame k - 1 and the time of frame k has come: on a loaded machine the peers slow down
// together instead of drifting apart in simulated time.
std::atomic<int32_t>* Done = nullptr;

bool MapDone() {
  int fd = open((P.run / "frames").c_str(), O_RDWR);
  if (fd < 0) return false;
  void* m = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (m == MAP_FAILED) return false;
  Done = static_cast<std::atomic<int32_t>*>(m);
  return true;
}

// Serves the network until every other peer finished `frames` frames; false when one made no
// progress for 20 s (it is then no longer waited for).
bool WaitForPeers(int frames) {
  if (!Done) return true;
  auto stall = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    int behind = 0;
    for (int i = 1; i <= P.options.peers; ++i)
      if (i != P.number && !P.lostPeers.count(i) && Done[i].load() < frames) ++behind;
    if (!behind) return true;
    if (Clock::now() > stall) return false;
    PumpUntil(Clock::now() + std::chrono::milliseconds(1));
  }
}

int JoinedCount() {
  NetGuard guard(NetLock());
  return Net.joinedCount;
}

// The track of one aircraft: its position after every frame.
struct Track {
  std::string callsign;
  std::vector<float> xyz;  // 3 per frame; NaN where the aircraft was not there
  size_t Frames() const { return xyz.size() / 3; }
};

bool WriteTrack(const fs::path& path, const Track& t) {
  fs::path part = path;
  part += ".part";
  {
    std::ofstream f(part, std::ios::binary);
    uint32_t frames = static_cast<uint32_t>(t.Frames());
    char name[32] = {};
    std::snprintf(name, sizeof name, "%s", t.callsign.c_str());
    f.write(name, sizeof name);
    f.write(reinterpret_cast<const char*>(&frames), 4);
    f.write(reinterpret_cast<const char*>(t.xyz.data()), static_cast<std::streamsize>(t.xyz.size() * 4));
    if (!f) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
}

bool ReadTrack(const fs::path& path, Track* t) {
  std::ifstream f(path, std::ios::binary);
  char name[32];
  uint32_t frames = 0;
  if (!f.read(name, sizeof name) || !f.read(reinterpret_cast<char*>(&frames), 4) || frames > 10000000) return false;
  name[31] = 0;
  t->callsign = name;
  t->xyz.resize(size_t(frames) * 3);
  return static_cast<bool>(f.read(reinterpret_cast<char*>(t->xyz.data()), static_cast<std::streamsize>(t->xyz.size() * 4)));
}

fs::path TrackPath(int index) { return P.run / ("track_" + std::to_string(index)); }

// Where each peer's own aircraft flies: a line abreast heading north, 300 m apart and 40 m
// higher by player index, so that no two meet.
Aircraft* PlaceOwn(int index, std::string* error) {
  const float at[3] = {SampleFlightStart[0] - 300.0f * float(index), SampleFlightStart[1] + 40.0f * float(index),
                       SampleFlightStart[2]};
  *FlightInputVector() = FlightInput{0, 0, 0, 0, 0, 0};
  FlightTrim trim;
  Aircraft* a = SampleFlightPlaceAircraft("P51", kSideAllied, at, 0, true, &trim);
  if (!a || !a->flightStep || !trim.reachable) {
    if (error) *error = "the P-51 could not be placed and trimmed";
    return nullptr;
  }
  FlightInputVector()->throttle = trim.throttleWord;
  return a;
}

void Say(const std::string& text) {
  std::string line = "peer " + std::to_string(P.number) + ": " + text + "\n";
  [[maybe_unused]] ssize_t n = write(1, line.data(), line.size());
}

int RunPeer() {
  const NetFlyOptions& o = P.options;
  int expected = o.peers + o.outside;
  SockSetLocalAddress(0x7F000000u | static_cast<uint32_t>(P.number));
  SockSetLoopbackBroadcast(expected < 8 ? 8 : expected);
  WindowRegisterClass("NetFlyPeer", PeerProc);
  P.window = WindowCreate("NetFlyPeer", "netfly", 0, 0, 1, 1, kWindowNoNative);
  NetSetWindow(P.window);
  NetProfileReset(&ConfigValues.netProfile);
  std::snprintf(ConfigValues.netProfile.callsign, sizeof ConfigValues.netProfile.callsign, "Pilot%d", P.number);
  if (o.port) std::snprintf(ConfigValues.netProfile.port, sizeof ConfigValues.netProfile.port, "%d", o.port);
  NetEventsInit();
  DeadReckonInstall();
  P.session = NetSessionCreate(o.kind);
  char text[256];
  if (!NetTransportCheck(text, sizeof text, static_cast<int>(o.kind))) {
    Say(std::string("FAILED: no transport: ") + text);
    return 1;
  }
  if (!NetSessionSetup(P.session, NetEventsPost)) {
    Say(std::string("FAILED: the session could not be set up: ") + NetLastErrorText());
    return 1;
  }
  bool host = P.number == 1;
  if (host ? HostAdvertiseStart(P.session, "KQ7") == kSockInvalid : !NetBrowseStart()) {
    Say(std::string("FAILED: could not ") + (host ? "host" : "browse") + ": " + NetLastErrorText());
    NetDriverShutdown();
    return 1;
  }

  // Joining: the host starts the game once every peer (and the outside players) joined; it waits
  // up to 60 s for the outside players after its own peers are in.
  auto begin = Clock::now();
  auto deadline = begin + std::chrono::seconds(40 + (o.outside ? 60 : 0));
  Clock::time_point ownIn{};
  while (!P.started && Clock::now() < deadline) {
    PumpUntil(Clock::now() + std::chrono::milliseconds(20));
    if (!host || P.startAsked) continue;
    int joined = JoinedCount();
    if (joined >= o.peers && ownIn == Clock::time_point{}) ownIn = Clock::now();
    bool outsideWaitOver = ownIn != Clock::time_point{} && Clock::now() - ownIn >= std::chrono::seconds(60);
    if (joined >= expected || (joined >= o.peers && outsideWaitOver)) {
      P.startAsked = true;
      if (!HostStartGame()) P.notes.push_back("the start was refused");
    }
  }
  int joined = JoinedCount();
  if (!P.started) {
    Say("FAILED: the game did not start (" + std::to_string(joined) + " of " + std::to_string(expected) + " joined)" +
        (P.notes.empty() ? "" : "; " + P.notes.back()));
    NetDriverShutdown();
    return 1;
  }
  NetPlayerList players{};
  NetListPlayers(&players);
  int own = static_cast<int>(players.ownIndex);

  // The flight: every peer begins its first frame at the same moment and paces its frames to
  // the wall clock, so that the same frame number is the same simulated time everywhere.
  Clock::time_point t0{};
  Track mine;
  mine.callsign = ConfigValues.netProfile.callsign;
  std::map<int, Track> replicas;  // by owner index
  Aircraft* ownAircraft = nullptr;
  uint64_t bytesAtStart = 0, bytesAtEnd = 0;
  int frames = 0;
  bool stalled = false;
  if (!MapDone()) P.notes.push_back("the shared frame counts could not be mapped: the peers pace by the clock alone");
  FlyOptions fo;
  fo.api = 0;
  fo.width = 64;
  fo.height = 48;
  fo.seconds = o.seconds;
  fo.step = o.step;
  fo.world = P.run / "world";
  fo.out = P.run / ("peer_" + std::to_string(P.number) + ".bmp");
  fo.placeScene = [&](std::string* error) {
    ownAircraft = PlaceOwn(own, error);
    return ownAircraft;
  };
  fo.beforeFrame = [&](int frame) {
    P.frame = frame;
    if (frame == 0) {
      t0 = CommonStart();
      PumpUntil(t0);
      P.flying = true;
      NetGuard guard(NetLock());
      bytesAtStart = Net.bytesSent;
    }
    PumpUntil(t0 + std::chrono::microseconds(static_cast<int64_t>(double(frame) * o.step * 1e6)));
    if (!stalled && !WaitForPeers(frame)) {
      stalled = true;
      P.notes.push_back("a peer stopped at frame " + std::to_string(frame) + ": no longer waited for");
      Done = nullptr;
    }
    return true;
  };
  fo.afterFrame = [&](int frame) {
    frames = frame + 1;
    for (int i = 0; i < 3; ++i) mine.xyz.push_back(ownAircraft->position[i]);
    for (Entity* e = EntityFirstRemoteAircraft(); e; e = EntityNextRemoteAircraft()) {
      Track& t = replicas[static_cast<int>(e->Owner())];
      t.xyz.resize(size_t(frame) * 3, NAN);
      for (int i = 0; i < 3; ++i) t.xyz.push_back(e->position[i]);
    }
    if (NetDriver.FlushAll) NetDriver.FlushAll();
    if (Done) Done[P.number].store(frame + 1);
  };
  FlyReport report;
  std::string error;
  bool flew = RunFly(fo, &report, &error);
  P.flying = false;
  P.landed = true;
  {
    NetGuard guard(NetLock());
    bytesAtEnd = Net.bytesSent;
  }
  int joinedAtEnd = JoinedCount();
  if (!flew) P.notes.push_back("the flight failed: " + error);
  WriteTrack(TrackPath(own), mine);

  // The owners' tracks: every peer this tool started writes one. The peers stay in the game
  // until all are written (a peer leaving earlier would look dropped to the others).
  auto wait = Clock::now() + std::chrono::seconds(60);
  auto gone = [&](int number) { return P.lostPeers.count(number) || (Done && Done[number].load() == kPeerGone); };
  auto tracksIn = [&] {
    int n = 0, lost = 0;
    for (int i = 0; i < kNetPlayers; ++i) n += fs::exists(TrackPath(i));
    for (int i = 1; i <= o.peers; ++i) lost += gone(i) && i != P.number;
    return n >= o.peers - lost;
  };
  while (!tracksIn() && Clock::now() < wait) PumpUntil(Clock::now() + std::chrono::milliseconds(50));
  PumpUntil(Clock::now() + std::chrono::milliseconds(300));

  float seconds = float(frames) * o.step;
  double rate = seconds > 0 ? double(bytesAtEnd - bytesAtStart) / seconds : 0;
  // Outside players that never came are reported, not failed: the tool's own peers must all
  // be in, and nobody may have been dropped.
  // A peer of the tool's that went on the way is named, not counted against this flight.
  int lostPeers = static_cast<int>(P.lostPeers.size());
  bool ok = flew && P.lost == 0 && joinedAtEnd + lostPeers == joined && joined >= o.peers;
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "Pilot%d, player %d over %s: %d of %d joined, %d dropped, %d frames (%.2f s)", P.number, own,
                o.kind == 1 ? "IPX/SPX" : "TCP/IP", joinedAtEnd, expected, joined - joinedAtEnd + P.lost, frames,
                double(seconds));
  out += line;
  float worst = 0;
  for (int i = 0; i < kNetPlayers; ++i) {
    if (i == own || !(players.remoteMask >> i & 1)) continue;
    std::string name = players.callSigns[i][0] ? std::string(players.callSigns[i], strnlen(players.callSigns[i], 30)) : "?";
    if (int n = PeerNumber(name); n && gone(n)) {
      std::snprintf(line, sizeof line, "\n  %s (player %d): lost on the way, not measured", name.c_str(), i);
      out += line;
      continue;
    }
    Track owner;
    auto r = replicas.find(i);
    if (!ReadTrack(TrackPath(i), &owner)) {
      std::snprintf(line, sizeof line, "\n  %s (player %d): not measured (no track from its owner)", name.c_str(), i);
      out += line;
      if (i < kNetPlayers && o.outside == 0) ok = false;
      continue;
    }
    if (r == replicas.end()) {
      std::snprintf(line, sizeof line, "\n  %s (player %d): NO REPLICA", name.c_str(), i);
      out += line;
      ok = false;
      continue;
    }
    float largest = 0, when = 0;
    size_t missing = 0, n = std::min(r->second.Frames(), owner.Frames());
    for (size_t f = 0; f < size_t(frames); ++f) {
      if (f >= n || std::isnan(r->second.xyz[3 * f])) {
        ++missing;
        continue;
      }
      float d2 = 0;
      for (int k = 0; k < 3; ++k) {
        float d = r->second.xyz[3 * f + k] - owner.xyz[3 * f + k];
        d2 += d * d;
      }
      float d = std::sqrt(d2);
      if (!(d <= largest)) largest = d, when = float(f + 1) * o.step;
    }
    std::snprintf(line, sizeof line, "\n  %s (player %d): largest replica distance %.2f m at %.2f s%s", owner.callsign.c_str(), i,
                  double(largest), double(when), missing ? (", " + std::to_string(missing) + " frames without it").c_str() : "");
    out += line;
    worst = std::max(worst, largest);
    if (!(largest <= kNetFlyLimit) || missing > 1) ok = false;
  }
  std::snprintf(line, sizeof line, "\n  bytes sent per second: %.0f", rate);
  out += line;
  for (const std::string& n : P.notes) out += "\n  note: " + n;
  out += ok ? "\n  ok" : "\n  FAILED";
  Say(out);
  {
    std::ofstream r(P.run / ("result_" + std::to_string(P.number)));
    r << (ok ? 1 : 0) << " " << worst << " " << rate << "\n";
  }
  NetDriverShutdown();
  NetSetWindow(nullptr);
  WindowDestroy(P.window);
  // 3: the flight was good, but a peer was lost on the way (the tool names it).
  return !ok ? 1 : lostPeers ? 3 : 0;
}

// ---- The tool ----

pid_t Start(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int Usage() {
  std::fprintf(stderr, "usage: datakit netfly --peers N [--transport tcp|ipx] [--seconds S] [--outside K] [--kill P --kill-at S]\n");
  return 2;
}

bool ParseInt(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!end || end == text || *end || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int NetFlyRun(const NetFlyOptions& o, const std::string& program) {
  std::string exe = program;
  if (exe.empty()) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    exe = self;
  }
  fs::path run = fs::temp_directory_path() / ("kq7-netfly-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(run, ec);
  fs::create_directories(run);
  WriteWorld(run / "world");
  {
    std::vector<char> zero(4096, 0);
    std::ofstream(run / "frames", std::ios::binary).write(zero.data(), static_cast<std::streamsize>(zero.size()));
  }
  std::printf("netfly: %d peers over %s on 127.0.0.1 to 127.0.0.%d, %g s%s\n", o.peers, o.kind == 1 ? "IPX/SPX" : "TCP/IP",
              o.peers, double(o.seconds), o.outside ? (", waiting for " + std::to_string(o.outside) + " more").c_str() : "");
  std::fflush(stdout);
  std::vector<pid_t> pids;
  char seconds[32], step[32];
  std::snprintf(seconds, sizeof seconds, "%g", double(o.seconds));
  std::snprintf(step, sizeof step, "%.9g", double(o.step));
  for (int i = 1; i <= o.peers; ++i) {
    pids.push_back(Start(exe, {"netfly", "--peer", std::to_string(i), "--peers", std::to_string(o.peers), "--transport",
                               TransportName(o.kind), "--seconds", seconds, "--outside", std::to_string(o.outside),
                               "--step", step, "--port", std::to_string(o.port), "--run", run.string()}));
    // The host first: the others browse for its advertisement.
    if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The peers' frame counts, read here to kill the peer asked for at its time and to mark a peer
  // that is gone, so that the others stop waiting for it at once.
  std::atomic<int32_t>* done = nullptr;
  if (int fd = open((run / "frames").c_str(), O_RDWR); fd >= 0) {
    void* m = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (m != MAP_FAILED) done = static_cast<std::atomic<int32_t>*>(m);
  }
  const int killFrame = static_cast<int>(std::ceil(o.killAt / o.step));
  bool killed = false;
  auto deadline = Clock::now() + std::chrono::seconds(static_cast<int>(o.seconds) * 10 + 300 + (o.outside ? 60 : 0));
  std::vector<int> status(pids.size(), 0);
  std::vector<bool> ended(pids.size(), false);
  for (size_t k = 0; k < pids.size(); ++k)
    if (pids[k] <= 0) ended[k] = true, status[k] = 1 << 8;
  for (;;) {
    bool running = false;
    for (size_t k = 0; k < pids.size(); ++k) {
      if (ended[k]) continue;
      pid_t got = waitpid(pids[k], &status[k], WNOHANG);
      if (got == pids[k] || got < 0) {
        ended[k] = true;
        if (got < 0) status[k] = 1 << 8;
        if (done && !(WIFEXITED(status[k]) && (WEXITSTATUS(status[k]) == 0 || WEXITSTATUS(status[k]) == 3)))
          done[k + 1].store(kPeerGone);
        continue;
      }
      running = true;
      if (o.kill == static_cast<int>(k + 1) && !killed && done && done[k + 1].load() >= killFrame) {
        kill(pids[k], SIGKILL);  // the peer asked for, a process this tool started, by its id
        killed = true;
      }
    }
    if (!running) break;
    if (Clock::now() > deadline) {
      for (size_t k = 0; k < pids.size(); ++k)
        if (!ended[k]) {
          kill(pids[k], SIGKILL);  // a peer this tool started, by its id
          waitpid(pids[k], &status[k], 0);
          ended[k] = true;
        }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done) munmap(done, 4096);
  // Every peer that did not finish its flight is named with why; a peer that finished but lost
  // another on the way (exit code 3) makes the run fail too.
  int failed = 0, finished = 0, sawLoss = 0;
  std::string lost;
  for (size_t k = 0; k < pids.size(); ++k) {
    int st = status[k];
    bool exited = WIFEXITED(st);
    if (exited && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 3)) {
      ++finished;
      sawLoss += WEXITSTATUS(st) == 3;
      continue;
    }
    ++failed;
    char why[160];
    if (WIFSIGNALED(st))
      std::snprintf(why, sizeof why, "%speer %zu (Pilot%zu) lost: killed by signal %d%s", lost.empty() ? "" : "; ", k + 1, k + 1,
                    WTERMSIG(st), o.kill == static_cast<int>(k + 1) ? " as asked" : "");
    else
      std::snprintf(why, sizeof why, "%speer %zu (Pilot%zu) failed with exit code %d", lost.empty() ? "" : "; ", k + 1, k + 1,
                    exited ? WEXITSTATUS(st) : -1);
    lost += why;
  }
  float worst = 0;
  for (int i = 1; i <= o.peers; ++i) {
    std::ifstream r(run / ("result_" + std::to_string(i)));
    int ok = 0;
    float largest = 0;
    if (r >> ok >> largest) worst = std::max(worst, largest);
  }
  bool good = failed == 0 && sawLoss == 0;
  if (good)
    std::printf("netfly: ok: %d of %d peers finished; largest replica distance %.2f m (limit %.0f m)\n", finished, o.peers,
                double(worst), double(kNetFlyLimit));
  else
    std::printf("netfly: FAILED: %s; %d of %d peers finished their flights; largest replica distance %.2f m (limit %.0f m)\n",
                lost.empty() ? "a peer lost another on the way" : lost.c_str(), finished, o.peers, double(worst),
                double(kNetFlyLimit));
  fs::remove_all(run, ec);
  return good ? 0 : 1;
}

int NetFlyMain(int argc, char** argv) {
  NetFlyOptions o;
  int peer = 0;
  fs::path run;
  bool havePeers = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) return Usage();
    ++i;
    if (a == "--peers") {
      if (!ParseInt(v, 1, 8, &o.peers)) return Usage();
      havePeers = true;
    } else if (a == "--transport") {
      std::string t = v;
      if (t != "tcp" && t != "ipx") return Usage();
      o.kind = t == "ipx" ? 1 : 4;
    } else if (a == "--seconds") {
      char* end = nullptr;
      o.seconds = std::strtof(v, &end);
      if (!end || *end || !std::isfinite(o.seconds) || o.seconds < 0.1f || o.seconds > 3600) return Usage();
    } else if (a == "--outside") {
      if (!ParseInt(v, 0, 7, &o.outside)) return Usage();
    } else if (a == "--step") {  // the peers' own arguments from here on
      char* end = nullptr;
      o.step = std::strtof(v, &end);
      if (!end || *end || !std::isfinite(o.step) || o.step < 0.005f || o.step > 0.2f) return Usage();
    } else if (a == "--port") {
      if (!ParseInt(v, 0, 65535, &o.port)) return Usage();
    } else if (a == "--kill") {
      if (!ParseInt(v, 1, 8, &o.kill)) return Usage();
    } else if (a == "--kill-at") {
      char* end = nullptr;
      o.killAt = std::strtof(v, &end);
      if (!end || *end || !std::isfinite(o.killAt) || o.killAt < 0 || o.killAt > 3600) return Usage();
    } else if (a == "--peer") {
      if (!ParseInt(v, 1, 8, &peer)) return Usage();
    } else if (a == "--run") {
      run = v;
    } else {
      return Usage();
    }
  }
  if (!havePeers || o.kill > o.peers) return Usage();
  if (o.peers + o.outside > kNetPlayers) {
    std::fprintf(stderr, "datakit: netfly: at most %d players in a game (%d peers and %d outside asked)\n", kNetPlayers, o.peers,
                 o.outside);
    return 2;
  }
  if (peer) {
    if (run.empty() || peer > o.peers) return Usage();
    P.options = o;
    P.number = peer;
    P.run = run;
    return RunPeer();
  }
  return NetFlyRun(o);
}

}  // namespace datakit
