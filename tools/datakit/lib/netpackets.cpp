// Seeds for the network's fuzz targets: a player link's byte stream (a packet of each kind a
// peer sends, in one stream), the lobby's streams to a host and to a client, and SAP datagrams (a query, a response of three entries, a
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

// The lobby's streams: what a client sends its host (first byte 0) and what a host sends a
// client (first byte 1); the second byte says where the stream is cut in two.
void LobbySeeds(const fs::path& dir) {
  uint8_t p[kNetPacketMax] = {};
  NetAddress a{1, 1791, 0x7F000002, {}};
  std::vector<uint8_t> host = {0, 120};
  NetBuildJoin(p, "Blue1", a, "", 0x0101);
  Add(host, p);
  NetPacketHeader(p, kPktPong, 4);
  Add(host, p);
  NetBuildText(p, kPktChatToHost, "Blue1: hello");
  Add(host, p);
  NetBuildPlayerInfo(p, kPktStatus, 1, "Blue1", a, 0x0102);
  Add(host, p);
  NetBuildRaw(p, "seat", 4);
  Add(host, p);
  NetPacketHeader(p, kPktReady, 4);
  Add(host, p);
  NetPacketHeader(p, kPktInfoRequest, 4);
  Add(host, p);
  WriteFile(dir / "to_host.bin", host.data(), host.size());

  std::vector<uint8_t> client = {1, 90};
  NetBuildWelcome(p, 0, "Host", 0);
  Add(client, p);
  NetBuildPlayerInfo(p, kPktPlayerJoined, 2, "Joiner", a, 0);
  Add(client, p);
  uint8_t list[8 + 48 * 3] = {};
  NetPacketHeader(list, kPktMeshStart, sizeof list);
  list[4] = 3;
  const char* names[] = {"Host", "Other", "Joiner"};
  for (int i = 0; i < 3; ++i) {
    NetAddressWrite(list + 8 + 48 * i, NetAddress{1, 1791, 0x7F000001u + static_cast<uint32_t>(i), {}});
    std::memcpy(list + 8 + 48 * i + 18, names[i], std::strlen(names[i]));
  }
  Add(client, list);
  NetFlagsInit(p);
  NetFlagsSet(p, 0, 1);
  Add(client, p);
  NetBuildText(p, kPktChat, "Host: welcome");
  Add(client, p);
  uint8_t info[492] = {};
  std::memcpy(info + 92, "A game", 6);
  NetBuildGameInfo(p, info, 0);
  Add(client, p);
  NetBuildRaw(p, "mission", 7);
  Add(client, p);
  NetPacketHeader(p, kPktStart, 4);
  Add(client, p);
  WriteFile(dir / "to_client.bin", client.data(), client.size());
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
    .seeds = {{"net_packet", PacketSeeds}, {"net_sap", SapSeeds}, {"net_lobby", LobbySeeds}},
});

}  // namespace
}  // namespace datakit
