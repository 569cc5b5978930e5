// Data kit: a networked flight. `datakit netfly --peers N` starts N peer processes on 127.0.0.1
// .. 127.0.0.N (the first hosts the game), which join through the host and client roles, build
// the mesh and then each fly their own aircraft of the sample world in the flight session, the
// others' aircraft shown as replicas that dead reckoning moves. At the end every peer prints,
// for every other peer's aircraft, the largest distance between where it drew the replica and
// where the owner had the aircraft at the same simulated time, and its bytes sent per second.
#pragma once

#include <cstdint>
#include <string>

namespace datakit {

struct NetFlyOptions {
  int peers = 2;        // processes this tool starts (1 to 8)
  uint32_t kind = 4;    // 4 TCP/IP, 1 IPX/SPX
  float seconds = 10;   // simulated (and wall-clock) seconds of the flight
  int outside = 0;      // players the host waits for that the tool does not start
  float step = 1 / 30.0f;
  int port = 0;         // the TCP/IP game port; 0 the game's own (tests take one of theirs)
  int kill = 0;         // a peer the tool kills during the flight (0: none), to show the others
  float killAt = 0;     // go on without it; killed when it has flown this many seconds
};

// A replica farther than this from its owner's aircraft fails the flight.
constexpr float kNetFlyLimit = 10.0f;

// Parses "netfly ..." (argv[1] is "netfly") and runs the flight, or one peer of it when the
// arguments name one. The exit code: 0 when every peer joined, none was dropped and every
// replica stayed within the limit; 1 otherwise (a peer lost on the way is named, and the
// others finish their flights without it); 2 for bad arguments.
int NetFlyMain(int argc, char** argv);

// Runs the whole flight from this process (the peers are this program started again with
// "netfly --peer"). `exe` is the program to start; empty: this one.
int NetFlyRun(const NetFlyOptions& options, const std::string& exe = "");

}  // namespace datakit
