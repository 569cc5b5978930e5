// Chat lines: the history of a chat area and the sending rule.
#include "multi/chat.h"

#include <cstdio>
#include <cstring>

#include "gui/guicontrols.h"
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
  // Mended: the line went straight onto each player's socket, past what that player's
  // outgoing ring still held: to a player whose connection was backed up it arrived in the
  // middle of another packet, or only its first part went, and that player's stream could no
  // longer be read. It goes as every other packet does, in order through the ring.
  if (Net.isHost) {
    NetBuildText(packet, kPktChat, line);
    NetSendToAll(packet);
    NetPostText(5, line);
    return 1;
  }
  if (Net.hostIndex < 0 || Net.hostIndex >= kNetPlayers || !Net.records[Net.hostIndex]) return 0;
  NetBuildText(packet, kPktChatToHost, line);
  NetSendPacket(packet, Net.hostIndex);
  return 1;
}

namespace {

constexpr int32_t kInputId = 1, kOutputId = 2;

ChatHistory* HistoryOf(GuiWindow* w) { return w ? reinterpret_cast<ChatHistory*>(w->user[1]) : nullptr; }

GuiWindow* ChildWithId(GuiWindow* w, int32_t id) {
  for (uint32_t i = 0; w && i < w->childCount; ++i)
    if (w->children[i] && w->children[i]->id == id) return w->children[i];
  return nullptr;
}

int32_t PassOn(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(w->user[0]);
  return previous ? previous(w, message, a, b) : w->ops->proc(w, message, a, b);
}

}  // namespace

GuiWindow* ChatWindowCreate(GuiWindow* parent, const GuiRect* rect) {
  if (!rect) return nullptr;
  int32_t lineHeight = GuiGetFontHeight(1);
  GuiWindow* chat = GuiCreateWindow(parent, rect, nullptr, -1, kGuiStyleShaped, "bkgrndwindow.BMP", 1);
  if (!chat) return nullptr;
  chat->user[0] = reinterpret_cast<uintptr_t>(GuiSetHandler(chat, ChatWindowProc));
  chat->user[1] = reinterpret_cast<uintptr_t>(new ChatHistory);
  int32_t borders[4] = {0, 0, 0, 0};
  GuiGetFrameBorders(chat, borders);
  int32_t width = rect->Width(), height = rect->Height();
  GuiRect in{borders[0], height - borders[3] - lineHeight + 2, width - borders[2], height - borders[3]};
  GuiWindow* input = GuiCreateTextEdit(chat, &in, "chatinput.bmp", kInputId, kGuiStyleSingleLine);
  if (input) GuiGrowHeightByFrame(input);
  // The output area reaches from as far below the chat window's top as the input line ends
  // above its bottom, down to the input line. Measured here in the chat window's own
  // coordinates: taken from the screen position of the input line, the margin came out
  // wrong (negative) for any chat window whose parent is not at the screen's origin.
  int32_t inputTop = input ? input->rect.top - chat->rect.top : in.top;
  int32_t inputBottom = input ? input->rect.bottom - chat->rect.top : in.bottom;
  GuiRect out{borders[0], height - inputBottom, width - borders[2], inputTop};
  if (out.top < 0) out.top = 0;
  GuiCreateTextEdit(chat, &out, "chatoutput1.bmp", kOutputId, kGuiEditReadOnly);
  return chat;
}

void ChatWindowAddLine(GuiWindow* chat, const char* text) {
  ChatHistory* h = HistoryOf(chat);
  if (!h) return;
  ChatHistoryAdd(h, text);
  if (GuiWindow* out = ChildWithId(chat, kOutputId)) GuiSetText(out, h->joined.c_str());
}

int32_t ChatWindowProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiEditFinished && static_cast<int32_t>(b) == kInputId) {
    if (GuiWindow* input = ChildWithId(w, kInputId)) {
      if (input->text && input->text[0]) NetChatSend(input->text);
      GuiSetText(input, "");
    }
    return 0;
  }
  if (message == kGuiDestroying) {
    delete HistoryOf(w);
    w->user[1] = 0;
  }
  return PassOn(w, message, a, b);
}
