// Loading the socket library, socket options, error names and texts, the error box and the
// parsers of typed addresses.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <cstring>
#include <utility>

#include "gui/gui.h"
#include "gui/guicontrols.h"
#include "multi/netcore.h"

WinSockRecord WinSock;

namespace {

const char* const kCallNames[24] = {
    "WSAStartup", "WSACleanup", "WSAGetLastError", "inet_addr", "socket", "bind", "connect", "ioctlsocket",
    "setsockopt", "getsockopt", "closesocket", "recv", "recvfrom", "send", "sendto", "listen",
    "accept", "gethostname", "gethostbyname", "ntohl", "htons", "getsockname", "select", "WSAAsyncSelect",
};

char UnknownErrorText[64];

struct ErrorName {
  int code;
  const char* name;
};

const ErrorName kErrorNames[] = {
    {10004, "WSAEINTR"},
    {10009, "Bad SOCKET"},
    {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "No more file descriptors are available"},
    {10035, "WSAEWOULDBLOCK"},
    {10036, "A blocking Windows Sockets operation is in progress"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "A destination address is required. (WSAEDESTADDRREQ)"},
    {10040, "WSAEMSGSIZE"},
    {10041, "The specified protocol is the wrong type for this socket."},
    {10042, "WSAENOPROTOOPT"},
    {10043, "Protocol not supported"},
    {10044, "The specified socket type is not supported in this address family."},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "The specified address family is not supported"},
    {10048, "Requested IPX socket or TCP port is already in use"},
    {10049, "The specified address is not available from the local machine. (WSAEADDRNOTAVAIL)"},
    {10050, "Network subsystem has failed"},
    {10051, "The network can't be reached from this host at this time. (WSAENETUNREACH)"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "No buffer space is available.  The socket cannot be created"},
    {10056, "The socket is already connected. (WSAEISCONN)"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "Attempt to connect timed out without establishing a connection. (WSAETIMEDOUT)"},
    {10061, "The attempt to connect was forcefully rejected. (WSAECONNREFUSED)"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "The host can't be reached from this network at this time. (WSAEHOSTUNREACH)"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},
    {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
};

const char* const kSeverityNames[6] = {"Warning",        "Error", "Fatal Error", "Internal Error", "Fatal Internal Error",
                                       "Bad Error Severity level"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int WinSockLoad(char* text, size_t size) {
  if (text && size) text[0] = 0;
  SockLibrary* library = SockLibraryOpen("wsock32.dll");
  if (!library) {
    if (text) std::snprintf(text, size, "Could not start network. %s not found.", "wsock32.dll");
    return 0;
  }
  WinSockRecord r{};
  r.library = library;
  void** slots[24] = {
      reinterpret_cast<void**>(&r.WSAStartup),  reinterpret_cast<void**>(&r.WSACleanup),
      reinterpret_cast<void**>(&r.WSAGetLastError), reinterpret_cast<void**>(&r.inet_addr),
      reinterpret_cast<void**>(&r.socket),      reinterpret_cast<void**>(&r.bind),
      reinterpret_cast<void**>(&r.connect),     reinterpret_cast<void**>(&r.ioctlsocket),
      reinterpret_cast<void**>(&r.setsockopt),  reinterpret_cast<void**>(&r.getsockopt),
      reinterpret_cast<void**>(&r.closesocket), reinterpret_cast<void**>(&r.recv),
      reinterpret_cast<void**>(&r.recvfrom),    reinterpret_cast<void**>(&r.send),
      reinterpret_cast<void**>(&r.sendto),      reinterpret_cast<void**>(&r.listen),
      reinterpret_cast<void**>(&r.accept),      reinterpret_cast<void**>(&r.gethostname),
      reinterpret_cast<void**>(&r.gethostbyname), reinterpret_cast<void**>(&r.ntohl),
      reinterpret_cast<void**>(&r.htons),       reinterpret_cast<void**>(&r.getsockname),
      reinterpret_cast<void**>(&r.select),      reinterpret_cast<void**>(&r.WSAAsyncSelect),
  };
  for (int i = 0; i < 24; ++i) {
    *slots[i] = SockLibrarySymbol(library, kCallNames[i]);
    if (!*slots[i]) {
      // The library is released again rather than left loaded half-bound.
      if (text) std::snprintf(text, size, "Could not start network. %s has no entry %s.", "wsock32.dll", kCallNames[i]);
      SockLibraryClose(library);
      return 0;
    }
  }
  uint16_t granted = 0;
  if (r.WSAStartup(0x0101, &granted) != 0) {
    if (text) std::snprintf(text, size, "Could not initialize WinSock DLL. WSAStartup Failed\n");
    SockLibraryClose(library);
    return 0;
  }
  int major = granted & 0xFF, minor = granted >> 8;
  if (major == 0 || (major == 1 && minor == 0)) {
    if (text)
      std::snprintf(text, size, "Needed Windows Sockets version 1.1 \nFound %s with version %d.%d \n", "wsock32.dll", major,
                    minor);
    r.WSACleanup();
    SockLibraryClose(library);
    WinSock = WinSockRecord{};
    return 0;
  }
  r.loaded = 1;
  WinSock = r;
  return 1;
}

int WinSockUnload() {
  if (WinSock.WSACleanup) WinSock.WSACleanup();
  if (WinSock.library) SockLibraryClose(WinSock.library);
  WinSock = WinSockRecord{};
  return 0;
}

const char* NetErrorText(int code) {
  if ((code >= 10000 && code <= 10101) || (code >= 11001 && code <= 11004)) {
    for (const ErrorName& e : kErrorNames)
      if (e.code == code) return e.name;
    std::snprintf(UnknownErrorText, sizeof UnknownErrorText, "%d", code);
    return UnknownErrorText;
  }
  std::snprintf(UnknownErrorText, sizeof UnknownErrorText, "Unknown socket error number %d", code);
  return UnknownErrorText;
}

const char* NetSeverityName(int severity) {
  return kSeverityNames[severity < 0 || severity > 4 ? 5 : severity];
}

void NetSetLastError(const char* format, ...) {
  // Formatted within the buffer: a long text is cut, never written past the end.
  NetGuard guard(NetLock());
  va_list args;
  va_start(args, format);
  std::vsnprintf(Net.lastError, sizeof Net.lastError, format, args);
  va_end(args);
}

void NetErrorReportCode(int code, const char* text, int severity, const char* source, int line) {
  if (severity < 0 || severity > 4) severity = 5;
  if (!text) text = "";
  // The error name is taken first: it may live in the unknown-number buffer.
  char name[96];
  std::snprintf(name, sizeof name, "%s", NetErrorText(code));
  if (severity == 3 || severity == 4)
    NetSetLastError("%s: %s:%d : %s: (%d)%s", kSeverityNames[severity], source ? source : "", line, text, code, name);
  else
    NetSetLastError("%s: %s: %s", kSeverityNames[severity], text, name);
}

void NetErrorReport(const char* text, int severity, const char* source, int line) {
  NetErrorReportCode(WinSock.WSAGetLastError ? WinSock.WSAGetLastError() : 0, text, severity, source, line);
}

const char* NetLastErrorText() { return Net.lastError; }

int NetSockNonBlocking(SockHandle s) {
  uint32_t on = 1;
  if (!WinSock.loaded || WinSock.ioctlsocket(s, kSockFionbio, &on) != 0) {
    NetSetLastError("%s: %s: %s", "Error", "ioctl", NetErrorText(WinSock.loaded ? WinSock.WSAGetLastError() : 10093));
    return 0;
  }
  return 1;
}

int NetSockBuffers(SockHandle s) {
  if (!WinSock.loaded) return 0;
  for (int option : {kSockOptReceiveBuffer, kSockOptSendBuffer}) {
    int size = 0, length = sizeof size;
    if (WinSock.getsockopt(s, kSockLevelSocket, option, &size, &length) != 0) {
      NetSetLastError("%s: %s: %s", "Error", "getsocketopt()", NetErrorText(WinSock.WSAGetLastError()));
      return 0;
    }
    if (size < 8192) {
      size = 8192;
      if (WinSock.setsockopt(s, kSockLevelSocket, option, &size, sizeof size) != 0) {
        NetSetLastError("%s: %s: %s", "Error", "setsocketopt()", NetErrorText(WinSock.WSAGetLastError()));
        return 0;
      }
    }
  }
  return 1;
}

void NetSockHardClose(SockHandle s) {
  // The connection is reset (linger 0) as before, but the 200 ms grace before the reset is
  // kept by the socket layer's watcher instead of sleeping the calling (window) thread.
  if (s >= 0) SockCloseReset(s, 200);
}

namespace {
std::mutex ShownLock;
std::string Shown;

// The one box of the network's screens: whether it is up, how deep the box scopes are, and the
// box noted for the end of the outermost scope. Game thread only.
struct BoxState {
  bool open = false;
  int scopes = 0;
  bool noted = false;
  std::string title, text;
};
BoxState Box;

void Record(const std::string& title, const std::string& text) {
  std::lock_guard<std::mutex> guard(ShownLock);
  Shown = title + "|" + text;
}

int ShowNow(std::string title, std::string text) {
  Record(title, text);
  Box.open = true;
  int pressed = GuiMessageBox(title.c_str(), "OK", nullptr, nullptr, text.c_str());
  Box.open = false;
  return pressed;
}

void Dropped(const char* why, const char* title, const char* text) {
  // The text may carry a peer's name: the line is kept printable.
  char line[600];
  std::snprintf(line, sizeof line, "%.60s: %.500s", title, text);
  NetCleanText(line, sizeof line);
  std::fprintf(stderr, "network: box dropped (%s): %s\n", why, line);
}
}  // namespace

// Mended: every box a network event raised was opened on the spot, inside the drain of the
// screen's timer; the box's modal loop ran that timer, whose drain opened the next box inside
// the first, so a stream of refusals, texts or refused planes stacked boxes without bound (the
// game thread's stack with them) and the screen under them froze. At most one box is up now:
// inside a scope the first box is noted and shown when the outermost scope has ended, and
// every other box raised while one is noted or up is dropped with a line on stderr.
int NetShowBox(const char* title, const char* text) {
  if (!title) title = "";
  if (!text) text = "";
  if (Box.open || (Box.scopes > 0 && Box.noted)) {
    Dropped("one is up", title, text);
    return 0;
  }
  if (Box.scopes > 0) {
    Box.noted = true;
    Box.title = title;
    Box.text = text;
    return 0;
  }
  return ShowNow(title, text);
}

NetBoxScope::NetBoxScope() { ++Box.scopes; }

NetBoxScope::~NetBoxScope() {
  if (--Box.scopes > 0 || !Box.noted || Box.open) return;
  Box.noted = false;
  ShowNow(std::move(Box.title), std::move(Box.text));
}

void NetBoxForget() {
  if (Box.noted) Dropped("its screen ended", Box.title.c_str(), Box.text.c_str());
  Box.noted = false;
}

int NetShowError(const char* text) { return NetShowBox("Error", text); }

const char* NetLastShownError() {
  static thread_local std::string copy;
  std::lock_guard<std::mutex> guard(ShownLock);
  copy = Shown;
  return copy.c_str();
}

int NetShowErrorDetail(const char* text) {
  char last[kNetErrorText];
  NetGetLastError(last, sizeof last);
  char message[257];
  std::snprintf(message, sizeof message, "%s: %s", text ? text : "", last);
  return NetShowError(message);
}

int NetParseAddress(const char* text, NetAddress* out) {
  NetGuard guard(NetLock());
  if (!text || !out || !Net.transport) return 0;
  NetAddress a{};
  if (Net.transport->id == 1) {
    a.family = 1;
    if (!NetParseIPv4(text, &a.address)) return 0;
  } else {
    a.family = 2;
    uint8_t network[4];
    if (!NetParseHex(text, network, 8) || !NetParseHex(text + 8, a.node, 12)) return 0;
    std::memcpy(&a.address, network, 4);
  }
  *out = a;
  return 1;
}

int NetParseIPv4(const char* text, uint32_t* out) {
  if (!text || !out) return 0;
  char work[20];
  std::snprintf(work, sizeof work, "%s", text);
  uint32_t parts[4] = {};
  int part = 0, digits = 0;
  for (const char* p = work;; ++p) {
    if (*p == '.' || *p == 0) {
      if (digits == 0) return 0;  // an empty part
      if (*p == 0) break;
      if (++part > 3) return 0;
      digits = 0;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    parts[part] = parts[part] * 10 + static_cast<uint32_t>(*p - '0');
    // A part above 255 is refused instead of wrapping into a different address
    // ("300.1.1.1" is not 44.1.1.1).
    if (parts[part] > 255) return 0;
    ++digits;
  }
  if (part != 3) return 0;
  *out = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
  return 1;
}

int NetParseHex(const char* text, uint8_t* out, int digits) {
  if (!text || !out || digits < 0) return 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return 0;  // also the end of the text
    if (i % 2 == 0)
      out[i / 2] = static_cast<uint8_t>(d << 4);
    else
      out[i / 2] |= static_cast<uint8_t>(d);
  }
  return 1;
}
