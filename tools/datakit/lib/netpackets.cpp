// Seeds for the network's fuzz targets: a player link's byte stream (a packet of each kind a
// peer sends, in one stream) and SAP datagrams (a query, a response of three entries, a
// withdrawal). Built with the network's own packet builders.
#include <cstring>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "multi/netcore.h"

namespace datakit {
namespace {

void Add(std::vector<uint8_t>& out, const uint8_t* p) { out.insert(out.end(), p, p + NetPacketLength(p)); }

void PacketSeeds(const fs::path& dir) {
  std::vector<uint8_t> stream;
  uint8_t p[kNetPacketMax] = {};
  NetAddress a{1, 1791, 0x7F000002, {}};
  NetBuildJoin(p, "Blue1", a, "", 0x0101);
  Add(stream, p);
  NetBuildWelcome(p, 0, "Host", 0);
  Add(stream, p);
  NetBuildPlayerInfo(p, kPktPlayerJoined, 1, "Blue1", a, 0x0101);
  Add(stream, p);
  NetBuildText(p, kPktChat, "hello");
  Add(stream, p);
  uint8_t info[492] = {};
  std::memcpy(info + 92, "A game", 6);
  std::memcpy(info + 172, "mission", 7);
  NetBuildGameInfo(p, info, 1);
  Add(stream, p);
  NetFlagsInit(p);
  NetFlagsSet(p, 0, 1);
  Add(stream, p);
  const char raw[] = "lobby message";
  NetBuildRaw(p, raw, sizeof raw);
  Add(stream, p);
  NetPacketHeader(p, kPktReady, 4);
  Add(stream, p);
  // The target's first byte says where the stream is cut in two.
  std::vector<uint8_t> seed = {97};
  seed.insert(seed.end(), stream.begin(), stream.end());
  WriteFile(dir / "stream.bin", seed.data(), seed.size());
  seed.resize(1 + 4 + 10);  // a packet cut short
  WriteFile(dir / "cut.bin", seed.data(), seed.size());
}

void SapSeeds(const fs::path& dir) {
  const uint8_t query[4] = {0, 1, 0x08, 0xBE};
  WriteFile(dir / "query.bin", query, sizeof query);
  std::vector<uint8_t> response = {0, 2};
  for (int i = 0; i < 3; ++i) {
    uint8_t e[64] = {};
    e[0] = i == 1 ? 0x08 : 0x00;
    e[1] = i == 1 ? 0xBE : 0x04;
    std::string name = "ZRGAME.KQ7.Host" + std::to_string(i) + ".";
    std::memcpy(e + 2, name.data(), name.size());
    e[50] = 0x7F;
    e[54] = 0x7F;
    e[57] = static_cast<uint8_t>(i + 1);
    e[60] = 0x87;
    e[61] = 0xEC;
    e[63] = i == 2 ? 16 : 1;
    response.insert(response.end(), e, e + 64);
  }
  WriteFile(dir / "response.bin", response.data(), response.size());
}

Registrar netpackets(Format{
    .name = "netpackets",
    .description = "network packets and SAP datagrams (fuzz seeds only)",
    .seeds = {{"net_packet", PacketSeeds}, {"net_sap", SapSeeds}},
});

}  // namespace
}  // namespace datakit
