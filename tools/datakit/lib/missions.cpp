// Data kit: the sample missions in MISSIONS, and `datakit check F.mis`, which reads a mission
// in a fresh session on the sample world and, for the single-player form, writes the world,
// reads that, writes again and compares the two writings token for token.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "datakit/lib/datakit.h"
#include "datakit/lib/missions_samples.h"
#include "datakit/lib/terrain_scene.h"
#include "app/res.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/netdriver.h"
#include "world/classes.h"
#include "world/registry.h"
#include "game/session.h"
#include "world/waypoints.h"

namespace datakit {
namespace {

struct Counts {
  int aircraft = 0, vehicles = 0, structures = 0, flights = 0, groups = 0, waypoints = 0, routePoints = 0,
      triggers = 0;
};

void CountEntity(Entity* e, Counts& c) {
  if (e->flags & kEntityKeep) return;
  switch (e->ClassWord()) {
    case kClassAircraft: c.aircraft++; break;
    case kClassVehicle: c.vehicles++; break;
    case kClassStructure: c.structures++; break;
    case kClassAggregate: (e->Subtype() == 0x6000 ? c.flights : c.groups)++; break;
    default: break;
  }
}

Counts CountWorld() {
  Counts c;
  for (Entity* e = EntityFirst(); e; e = EntityNext()) CountEntity(e, c);
  for (Entity* e = EntityFirstHeld(); e; e = EntityNextHeld()) CountEntity(e, c);
  for (int s = 0; s < kFlights; s++)
    for (int p = 0; p < kFlightSlots; p++) c.waypoints += FlightWaypointTable[s][p] != nullptr;
  for (int r = 0; r < kRoutes; r++)
    for (int p = 0; p < kRouteSlots; p++) c.routePoints += RouteTable[r][p] != nullptr;
  if (MissionTriggers)
    for (TriggerNode* n = MissionTriggers->list; n; n = n->next) c.triggers++;
  return c;
}

std::string Describe(const Counts& c) {
  std::ostringstream s;
  s << c.aircraft << " aircraft, " << c.vehicles << " ground vehicles, " << c.structures << " structures, "
    << c.flights << " flights, " << c.groups << " groups, " << c.waypoints << " waypoints, " << c.routePoints
    << " route points, " << c.triggers << " triggers, summary " << std::strlen(MissionSummary) << " characters";
  return s.str();
}

std::vector<std::string> Tokens(const fs::path& p) {
  auto bytes = ReadFile(p);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// A real within one unit of its last digit of the other.
bool NearlyEqual(const std::string& a, const std::string& b) {
  char* ea = nullptr;
  char* eb = nullptr;
  double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
  if (*ea || *eb || a.find('.') == std::string::npos) return false;
  auto unit = [](const std::string& s) {
    size_t dot = s.find('.');
    return std::pow(10.0, -static_cast<double>(s.size() - dot - 1));
  };
  return std::fabs(x - y) <= std::fmax(unit(a), unit(b)) * 1.0001;
}

// The two writings agree token for token, reals within one unit of their last digit. The ids
// after ".TagIdentifier" are the world's, given in reading order: they must correspond one to
// one, not be the same numbers (a file that lists lone entities before its flights reads
// back with its ids in another order).
bool Compare(const fs::path& a, const fs::path& b, std::string& report) {
  auto ta = Tokens(a), tb = Tokens(b);
  size_t n = std::min(ta.size(), tb.size());
  std::map<std::string, std::string> forward, backward;
  for (size_t i = 0; i < n; i++) {
    if (i > 0 && ta[i - 1] == ".TagIdentifier" && tb[i - 1] == ".TagIdentifier") {
      auto f = forward.emplace(ta[i], tb[i]).first;
      auto r = backward.emplace(tb[i], ta[i]).first;
      if (f->second == tb[i] && r->second == ta[i]) continue;
    } else if (ta[i] == tb[i] || NearlyEqual(ta[i], tb[i])) {
      continue;
    }
    report += "round trip: differs at token " + std::to_string(i + 1) + ": \"" + ta[i] + "\" then \"" + tb[i] + "\"\n";
    return false;
  }
  if (ta.size() != tb.size()) {
    report += "round trip: the second writing has " + std::to_string(tb.size()) + " tokens, the first " +
              std::to_string(ta.size()) + "\n";
    return false;
  }
  report += "round trip: equal\n";
  return true;
}

bool IsMultiplayer(const fs::path& p) {
  std::string name = p.filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A quick mission is written for one player by the single-player screen and per slot by the
  // host: its own text tells which.
  if (name == "multiplayer.mis") return true;
  auto bytes = ReadFile(p);
  std::string text(bytes.begin(), bytes.end());
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(".slave") != std::string::npos;
}

void AllConnected(uint32_t* connected, uint32_t* waiting) {
  if (connected) *connected = 0xFF;
  if (waiting) *waiting = 0;
}

bool CheckMission(const fs::path& p, std::string& report) {
  fs::path file = fs::absolute(p);
  fs::path root = file.parent_path().parent_path();
  bool multi = IsMultiplayer(file);
  SampleWorldSession world;
  world.Open("mission-check", -1, fs::exists(root / "DATA") ? root : fs::path{});
  bool ok = true;
  if (multi) {
    auto saved = NetDriver.GetMasks;
    NetDriver.GetMasks = AllConnected;
    ResMountPattern(file.string().c_str());  // the multiplayer reader reads through the resources only
    for (int player : {8, 0, 1, 2, 3, 4, 5, 6, 7}) {
      SessionReset();
      TriggerListFree(MissionTriggers);
      if (!MissionReadMulti(file.filename().string().c_str(), player)) {
        report += "cannot be opened\n";
        ok = false;
        break;
      }
      report += (player == 8 ? std::string("host") : "slot " + std::to_string(player)) + ": " +
                Describe(CountWorld()) + "\n";
    }
    NetDriver.GetMasks = saved;
  } else if (!MissionRead(file.string().c_str(), 0)) {
    report += std::string("cannot be read: ") + MissionReadFault + "\n";
    ok = false;
  } else {
    report += Describe(CountWorld()) + "\n";
    fs::path tmp = fs::temp_directory_path() / ("kq7-mission-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    fs::path first = tmp / "first.mis", second = tmp / "second.mis";
    if (!MissionSave(first.string().c_str())) {
      report += "the world could not be written\n";
      ok = false;
    } else {
      SessionReset();
      if (!MissionRead(first.string().c_str(), 0) || !MissionSave(second.string().c_str())) {
        report += "the writing could not be read and written again\n";
        ok = false;
      } else {
        ok = Compare(first, second, report);
      }
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
  world.Close();
  return ok;
}

const Registrar reg{Format{
    "mission", "mission files (.mis) in MISSIONS: single-player, pair and multiplayer; the test flights (.tst)",
    [](const Layout& l) {
      for (const auto& [name, text] : SampleMissions()) WriteText(l.missions / name, text);
    },
    120, [](const fs::path& p) { return HasExtension(p, ".mis") || HasExtension(p, ".tst"); }, CheckMission,
    {{"mission_read", [](const fs::path& d) {
        // Two leading bytes choose the reader: "0 " the single-player reader in mode 0, "3b"
        // the multiplayer reader for the host (player 8).
        for (const auto& [name, text] : SampleMissions()) {
          bool multi = name == "MultiPlayer.mis" || name == "QuickMission.mis";
          WriteText(d / name, (multi ? "3b" : "0 ") + text);
        }
      }}}}};

}  // namespace
}  // namespace datakit
