// Chat lines: the history of a chat area and the sending rule.
#include "multi/chat.h"

#include <cstdio>
#include <cstring>

#include "multi/netcore.h"

void ChatHistoryAdd(ChatHistory* h, const char* text) {
  if (!h) return;
  std::string line = text && text[0] ? std::string(text) : std::string(" ");
  if (line.size() > ChatHistory::kWidth) line.resize(ChatHistory::kWidth);
  if (h->count == ChatHistory::kLines) {
    for (int i = 1; i < ChatHistory::kLines; ++i) h->lines[i - 1] = std::move(h->lines[i]);
    h->count--;
  }
  h->lines[h->count++] = std::move(line);
  h->joined.clear();
  for (int i = 0; i < h->count; ++i) h->joined += h->lines[i] + "\n";
}

int NetChatSend(const char* text) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport || Net.ownIndex < 0) return 0;
  if (!text || !text[0]) return 0;
  char line[512];
  std::snprintf(line, sizeof line, "%s: %s", Net.ownCallsign, text);
  uint8_t packet[kNetPacketMax];
  if (Net.isHost) {
    NetBuildText(packet, kPktChat, line);
    for (int i = 0; i < kNetPlayers; ++i)
      if (i != Net.ownIndex && Net.records[i] && Net.records[i]->joined && Net.records[i]->socket != kSockInvalid)
        NetSendOn(Net.records[i]->socket, packet);
    NetPostText(5, line);
    return 1;
  }
  if (Net.hostIndex < 0 || Net.hostIndex >= kNetPlayers || !Net.records[Net.hostIndex]) return 0;
  NetBuildText(packet, kPktChatToHost, line);
  NetSendOn(Net.records[Net.hostIndex]->socket, packet);
  return 1;
}
