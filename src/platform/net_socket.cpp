// The socket calls over BSD sockets, the library table, the host-name look-up and the IPX/SPX
// emulation over IPv4.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/net.h"
#include "platform/net_internal.h"

namespace {

// Carries the socket library's calls over BSD sockets, with the descriptor itself as the handle.
// SockOpen, SockAccept and SockPair enter each new descriptor in a map, and the calls here that
// take a handle look it up first. Addresses pass through ToInet on the way in and FromInet on the
// way out, which is where IPX becomes IPv4 and back. Failures go through Fail, which stores the
// thread's error number. Receives, accepts and refused sends also tell the readiness watcher,
// through Rearm, that an event may be reported again.
struct SocketInfo {
  bool ipx = false;
  bool datagram = false;
  bool broadcast = false;
};

// The mutex guards the map, the hooks and the host entry; the atomics are read without it. It is
// not recursive, so nothing that calls Lookup or SockHostByName may run while it is held.
struct SocketLayerState {
  std::mutex lock;
  std::map<int, SocketInfo> sockets;  // every socket made here
  SockLibraryTestHooks hooks;
  std::atomic<uint32_t> localAddress{0};  // host order
  std::atomic<bool> localFromEnvironment{false};
  std::atomic<int> loopbackBroadcast{8};
  std::atomic<uint16_t> ipxPortBase{0};
  std::atomic<int> startups{0};
  // Storage behind the pointer SockHostByName returns; each look-up overwrites it.
  SockHostEntry hostEntry{};
};

// Never deleted, so a thread still making calls while static objects are destroyed finds the mutex
// and the map intact.
SocketLayerState& S() {
  static SocketLayerState* state = new SocketLayerState;  // lives until the process ends
  return *state;
}

// A successful call doesn't clear it, so it means something only right after a call that failed.
thread_local int LastError = 0;

// Copies the record out so that callers can go on without the lock. A null `out` just asks whether
// the handle is known.
bool Lookup(int s, SocketInfo* out) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().sockets.find(s);
  if (it == S().sockets.end()) return false;
  if (out) *out = it->second;
  return true;
}

// The -1 it returns equals kSockInvalid, so calls that return a handle can use it too.
int Fail(int error) {
  socklayer::SetError(error);
  return -1;
}
// Must directly follow the failing system call. Where another call comes between, as in SockRecv,
// errno is saved first.
int FailErrno() { return Fail(socklayer::ErrorFromErrno(errno)); }

bool IsLoopback(uint32_t hostOrder) { return (hostOrder >> 24) == 127; }

// Read again on each call, and only a full dotted address counts: "127.1" or a host name gives 0,
// the same as an unset variable.
uint32_t EnvironmentAddress() {
  const char* text = std::getenv("KQ7_NET_ADDRESS");
  in_addr a{};
  if (text && inet_pton(AF_INET, text, &a) == 1) return ntohl(a.s_addr);
  return 0;
}

// The IPv4 address (host order) that binds to "any" use: the local address, else any.
uint32_t BindAddress() { return SockLocalAddress(); }

// The address of the machine on its network (host order), for an IPX node of "any".
uint32_t MachineAddress() {
  // The look-up in the fallback takes the state lock, so neither this nor InetToIpx may be called
  // with the lock held.
  if (uint32_t a = SockLocalAddress()) return a;
  const SockHostEntry* e = SockHostByName("");
  return e && e->count ? ntohl(e->addresses[0]) : INADDR_LOOPBACK;
}

// Port = IPX socket + port base, so socket 5000 on a node with base 100 is port 5100. The sum
// wraps at 16 bits. The network number is not used, since the node already holds the whole IPv4
// address.
void IpxToInet(const SockAddrIpx& ipx, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  uint32_t ip;
  std::memcpy(&ip, ipx.node, 4);  // network order
  uint16_t base = static_cast<uint16_t>(ipx.node[4] << 8 | ipx.node[5]);
  // Neither an all-zero node nor the broadcast node carries a real port base; taking the bytes
  // literally would add 0 or 65535 to the port.
  bool nodeZero = ip == 0 && base == 0;
  bool broadcast = ip == 0xFFFFFFFFu && base == 0xFFFF;
  if (nodeZero || broadcast) base = S().ipxPortBase;  // this machine's own base
  out->sin_addr.s_addr = ip;
  uint16_t socketNumber = ntohs(ipx.socket);
  // Socket 0 asks for any free port and must stay 0; adding the base would turn it into a request
  // for one fixed port.
  out->sin_port = socketNumber ? htons(static_cast<uint16_t>(socketNumber + base)) : 0;
}

// Subtracts this machine's base even for a remote address, and writes the same base into the node,
// so that the two add up again. A peer at port 5200 seen with base 100 reads as socket 5100, and a
// reply to it goes to 5100 + 100 = 5200.
void InetToIpx(const sockaddr_in& in, SockAddrIpx* out) {
  std::memset(out, 0, sizeof *out);
  out->family = kSockFamilyIpx;
  uint32_t host = ntohl(in.sin_addr.s_addr);
  // A socket bound to "any" would otherwise show a zero node, which no peer could use to answer.
  if (host == 0) host = MachineAddress();
  uint32_t net = htonl(host);
  std::memcpy(out->node, &net, 4);
  uint16_t base = S().ipxPortBase;
  out->node[4] = static_cast<uint8_t>(base >> 8);
  out->node[5] = static_cast<uint8_t>(base);
  uint32_t network = htonl(host & 0xFFFFFF00u);
  std::memcpy(out->network, &network, 4);
  out->socket = htons(static_cast<uint16_t>(ntohs(in.sin_port) - base));
}

// The caller's address in the BSD form; false when it is not one of the socket's family.
bool ToInet(const SocketInfo& info, const void* address, int length, sockaddr_in* out) {
  // Both forms are copied out with memcpy because the caller's pointer promises no alignment. Port
  // and address are in network order already and pass through unchanged.
  if (!address) return false;
  if (info.ipx) {
    if (length < static_cast<int>(sizeof(SockAddrIpx))) return false;
    SockAddrIpx ipx;
    std::memcpy(&ipx, address, sizeof ipx);
    if (ipx.family != kSockFamilyIpx) return false;
    IpxToInet(ipx, out);
    return true;
  }
  if (length < static_cast<int>(sizeof(SockAddrInet))) return false;
  SockAddrInet in;
  std::memcpy(&in, address, sizeof in);
  if (in.family != kSockFamilyInet) return false;
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = in.port;
  out->sin_addr.s_addr = in.address;
  return true;
}

// Writes the BSD address in the socket's family form; false when the room is too small.
bool FromInet(const SocketInfo& info, const sockaddr_in& in, void* address, int* length) {
  // Callers who don't want the address pass null, and that counts as success.
  if (!address || !length) return true;
  if (info.ipx) {
    // `length` works both ways: the room on entry, the size written on return. When the room is
    // too small nothing is written.
    if (*length < static_cast<int>(sizeof(SockAddrIpx))) return false;
    SockAddrIpx ipx;
    InetToIpx(in, &ipx);
    std::memcpy(address, &ipx, sizeof ipx);
    *length = sizeof ipx;
    return true;
  }
  if (*length < static_cast<int>(sizeof(SockAddrInet))) return false;
  SockAddrInet out{};
  out.family = kSockFamilyInet;
  out.port = in.sin_port;
  out.address = in.sin_addr.s_addr;
  std::memcpy(address, &out, sizeof out);
  *length = sizeof out;
  return true;
}

// Binds a socket that is not bound yet to the local address, so that its peers see that
// address (each test peer has its own 127.0.0.N).
void BindLocalIfUnbound(int s) {
  uint32_t local = BindAddress();
  if (!local) return;
  sockaddr_in a{};
  socklen_t n = sizeof a;
  // A port other than 0 means the socket is bound already, by SockBind or by an earlier send or
  // connect; a second bind would fail.
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0 && a.sin_port != 0) return;
  a = sockaddr_in{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(local);
  // Port 0 lets the kernel choose one. The result is not checked: if the bind fails, the call that
  // follows goes on and the kernel picks the source address.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// The local IPv4 address of a socket (host order), or of the machine when unbound.
uint32_t SourceOf(int s) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  // A socket bound to "any" has a port but a zero address, and then takes the machine's address as
  // well.
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0 && a.sin_addr.s_addr) return ntohl(a.sin_addr.s_addr);
  return MachineAddress();
}

bool IsBroadcastTarget(const SocketInfo& info, const void* to, int toLength, uint32_t source) {
  if (info.ipx) {
    SockAddrIpx ipx;
    if (toLength < static_cast<int>(sizeof ipx)) return false;
    std::memcpy(&ipx, to, sizeof ipx);
    for (uint8_t b : ipx.node)
      if (b != 0xFF) return false;
    return true;
  }
  SockAddrInet in;
  if (toLength < static_cast<int>(sizeof in)) return false;
  std::memcpy(&in, to, sizeof in);
  uint32_t target = ntohl(in.address);
  if (target == 0xFFFFFFFFu) return true;
  // A directed broadcast of the loopback network (127.255.255.255 and the like).
  return IsLoopback(source) && IsLoopback(target) && (target & 0xFF) == 0xFF;
}

int SendDatagram(int s, const void* buffer, int length, const sockaddr_in& to) {
  ssize_t n = sendto(s, buffer, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
  if (n < 0) return FailErrno();
  return static_cast<int>(n);
}

}  // namespace

namespace socklayer {

// Several causes can share a number: a connect in progress reads as 10035 like any call that would
// block, and a broken pipe reads as 10054 like a reset.
int ErrorFromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
#if EAGAIN != EWOULDBLOCK
    // On systems where both names have one value, a second label for it would not compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK: case EINPROGRESS: return 10035;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: case EPIPE: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // Unknown causes become "invalid", so a failure never reads as 0.
    default: return 10022;
  }
}

void SetError(int error) { LastError = error; }

}  // namespace socklayer

// ---- Library table ----

struct SockLibrary {
  int unused;
};

namespace {
// Only its address matters: it is the one handle SockLibraryOpen gives out and the one
// SockLibrarySymbol accepts.
SockLibrary TheLibrary;

struct NamedCall {
  const char* name;
  void* call;
};

// The pointers have lost their types, so whoever looks one up must cast it back to the exact
// signature of that function. A changed signature here means changing those casts too.
const NamedCall kCalls[] = {
    {"WSAStartup", reinterpret_cast<void*>(&SockStartup)},
    {"WSACleanup", reinterpret_cast<void*>(&SockCleanup)},
    {"WSAGetLastError", reinterpret_cast<void*>(&SockLastError)},
    {"inet_addr", reinterpret_cast<void*>(&SockInetAddr)},
    {"socket", reinterpret_cast<void*>(&SockOpen)},
    {"bind", reinterpret_cast<void*>(&SockBind)},
    {"connect", reinterpret_cast<void*>(&SockConnect)},
    {"ioctlsocket", reinterpret_cast<void*>(&SockIoctl)},
    {"setsockopt", reinterpret_cast<void*>(&SockSetOption)},
    {"getsockopt", reinterpret_cast<void*>(&SockGetOption)},
    {"closesocket", reinterpret_cast<void*>(&SockClose)},
    {"recv", reinterpret_cast<void*>(&SockRecv)},
    {"recvfrom", reinterpret_cast<void*>(&SockRecvFrom)},
    {"send", reinterpret_cast<void*>(&SockSend)},
    {"sendto", reinterpret_cast<void*>(&SockSendTo)},
    {"listen", reinterpret_cast<void*>(&SockListen)},
    {"accept", reinterpret_cast<void*>(&SockAccept)},
    {"gethostname", reinterpret_cast<void*>(&SockHostName)},
    {"gethostbyname", reinterpret_cast<void*>(&SockHostByName)},
    {"ntohl", reinterpret_cast<void*>(&SockNtohl)},
    {"htons", reinterpret_cast<void*>(&SockHtons)},
    {"getsockname", reinterpret_cast<void*>(&SockGetName)},
    {"select", reinterpret_cast<void*>(&SockSelect)},
    {"WSAAsyncSelect", reinterpret_cast<void*>(&SockAsyncSelect)},
};
}  // namespace

SockLibrary* SockLibraryOpen(const char* name) {
  std::lock_guard<std::mutex> guard(S().lock);
  if (!name || S().hooks.missing || strcasecmp(name, "wsock32.dll") != 0) return nullptr;
  return &TheLibrary;
}

// Call names must match in letter case, unlike the library's name.
void* SockLibrarySymbol(SockLibrary* library, const char* name) {
  if (library != &TheLibrary || !name) return nullptr;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    // The lock covers only the hook; the table is constant and is searched without it.
    if (S().hooks.missingSymbol && std::strcmp(S().hooks.missingSymbol, name) == 0) return nullptr;
  }
  for (const NamedCall& c : kCalls)
    if (std::strcmp(c.name, name) == 0) return c.call;
  return nullptr;
}

// Nothing to release: the library is a static object and calls looked up earlier keep working.
void SockLibraryClose(SockLibrary*) {}

void SockLibrarySetTestHooks(const SockLibraryTestHooks& hooks) {
  std::lock_guard<std::mutex> guard(S().lock);
  // Copies the pointer in `missingSymbol`, not its text, so the string must live as long as the
  // hook is set.
  S().hooks = hooks;
}

// ---- Calls ----

int SockStartup(uint16_t version, uint16_t* granted) {
  uint16_t have;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    have = S().hooks.version;
  }
  // Rank swaps the bytes so that the major number weighs more. With 0x0101 (1.1) available, a
  // request for 0x0002 (2.0) ranks 0x0200 against 0x0101 and is granted 0x0101, while 0x0001 (1.0)
  // ranks 0x0100 and is granted as asked.
  if (granted) {
    // The lower of the version asked for and the version the library has (major first).
    auto rank = [](uint16_t v) { return (v & 0xFF) << 8 | v >> 8; };
    *granted = rank(version) < rank(have) ? version : have;
  }
  S().startups++;
  return 0;
}

// Only lowers the count, and not below zero; sockets still open stay open.
int SockCleanup() {
  if (S().startups > 0) S().startups--;
  return 0;
}

int SockLastError() { return LastError; }

uint32_t SockInetAddr(const char* text) {
  in_addr a{};
  if (!text || inet_pton(AF_INET, text, &a) != 1) return 0xFFFFFFFFu;
  return a.s_addr;
}

// Both families end up as IPv4 sockets; the `ipx` flag in the record is what later switches the
// address form. An IPX stream needs protocol 1256 exactly, while IPX datagrams accept 1000 to
// 1255.
SockHandle SockOpen(int family, int type, int protocol) {
  SocketInfo info;
  int bsdType;
  if (family == kSockFamilyInet) {
    if (type == kSockStream && (protocol == 0 || protocol == kSockProtoTcp))
      bsdType = SOCK_STREAM;
    else if (type == kSockDatagram && (protocol == 0 || protocol == kSockProtoUdp))
      bsdType = SOCK_DGRAM;
    else
      return Fail(10043);
  } else if (family == kSockFamilyIpx) {
    info.ipx = true;
    if (type == kSockStream && protocol == kSockProtoSpx)
      bsdType = SOCK_STREAM;
    else if (type == kSockDatagram && protocol >= kSockProtoIpx && protocol <= kSockProtoIpx + 255)
      bsdType = SOCK_DGRAM;
    else
      return Fail(10043);
  } else {
    return Fail(10047);
  }
  info.datagram = bsdType == SOCK_DGRAM;
  // Close-on-exec keeps programs started from this one from inheriting the socket and holding its
  // port.
  int s = socket(AF_INET, bsdType | SOCK_CLOEXEC, 0);
  if (s < 0) return FailErrno();
  if (bsdType == SOCK_STREAM) {
    int one = 1;
    // Sends small messages at once; otherwise TCP may hold them back until earlier data is
    // acknowledged.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  std::lock_guard<std::mutex> guard(S().lock);
  // Assigns rather than inserts, because the kernel reuses descriptor numbers and an old record
  // must not survive.
  S().sockets[s] = info;
  return s;
}

int SockBind(SockHandle s, const void* address, int length) {
  SocketInfo info;
  if (!Lookup(s, &info)) return Fail(10038);
  sockaddr_in a;
  if (!ToInet(info, address, length, &a)) return Fail(10014);
  // "Any" becomes the configured local address. With none set BindAddress is 0, and the socket is
  // bound to every interface as asked.
  if (a.sin_addr.s_addr == 0) a.sin_addr.s_addr = htonl(BindAddress());
  if (!info.datagram) {
    // A listening port can be taken again at once after a game ends.
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return FailErrno();
  return 0;
}

int SockConnect(SockHandle s, const void* address, int length) {
  SocketInfo info;
  if (!Lookup(s, &info)) return Fail(10038);
  sockaddr_in a;
  if (!ToInet(info, address, length, &a)) return Fail(10014);
  // Has to come before connect, which would otherwise fix the local address itself.
  BindLocalIfUnbound(s);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    // Even a connect that finishes at once is marked, so that a caller waiting for the connect
    // notice still gets it.
    socklayer::MarkConnecting(s);
    return 0;
  }
  // Saved because MarkConnecting may change errno. On a non-blocking socket the usual outcome is
  // -1 with 10035, and the result follows as a notice.
  int e = errno;
  if (e == EINPROGRESS) socklayer::MarkConnecting(s);
  return Fail(socklayer::ErrorFromErrno(e));
}

int SockIoctl(SockHandle s, long command, uint32_t* argument) {
  if (!Lookup(s, nullptr)) return Fail(10038);
  if (command != kSockFionbio || !argument) return Fail(10022);
  int flags = fcntl(s, F_GETFL);
  if (flags < 0) return FailErrno();
  // Changes one bit of the flags read above, so the descriptor's other flags survive.
  flags = *argument ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  if (fcntl(s, F_SETFL, flags) != 0) return FailErrno();
  return 0;
}

int SockSetOption(SockHandle s, int level, int name, const void* value, int length) {
  if (!Lookup(s, nullptr)) return Fail(10038);
  if (level != kSockLevelSocket || !value) return Fail(10042);
  int v = 0;
  if (name == kSockOptLinger) {
    if (length < static_cast<int>(sizeof(SockLinger))) return Fail(10014);
    SockLinger l;
    std::memcpy(&l, value, sizeof l);
    // On with 0 seconds makes a later close reset the connection and drop unsent data.
    linger bsd{l.on ? 1 : 0, l.seconds};
    if (setsockopt(s, SOL_SOCKET, SO_LINGER, &bsd, sizeof bsd) != 0) return FailErrno();
    return 0;
  }
  if (length < static_cast<int>(sizeof v)) return Fail(10014);
  std::memcpy(&v, value, sizeof v);
  int bsdName;
  switch (name) {
    case kSockOptBroadcast: {
      std::lock_guard<std::mutex> guard(S().lock);
      // Kept here as well as in the kernel, because SockSendTo turns a loopback broadcast into
      // ordinary datagrams, for which the kernel would not ask for the option.
      S().sockets[s].broadcast = v != 0;
      bsdName = SO_BROADCAST;
      break;
    }
    case kSockOptSendBuffer: bsdName = SO_SNDBUF; break;
    case kSockOptReceiveBuffer: bsdName = SO_RCVBUF; break;
    case kSockOptIpxExtended: return 0;
    default: return Fail(10042);
  }
  if (setsockopt(s, SOL_SOCKET, bsdName, &v, sizeof v) != 0) return FailErrno();
  return 0;
}

int SockGetOption(SockHandle s, int level, int name, void* value, int* length) {
  if (!Lookup(s, nullptr)) return Fail(10038);
  if (level != kSockLevelSocket || !value || !length || *length < 4) return Fail(10014);
  int bsdName;
  switch (name) {
    case kSockOptSendBuffer: bsdName = SO_SNDBUF; break;
    case kSockOptReceiveBuffer: bsdName = SO_RCVBUF; break;
    case kSockOptBroadcast: bsdName = SO_BROADCAST; break;
    default: return Fail(10042);
  }
  int v = 0;
  socklen_t n = sizeof v;
  if (getsockopt(s, SOL_SOCKET, bsdName, &v, &n) != 0) return FailErrno();
  // The kernel answers twice the size set (its own bookkeeping): report the size set.
  if (bsdName != SO_BROADCAST) v /= 2;
  std::memcpy(value, &v, sizeof v);
  *length = sizeof v;
  return 0;
}

int SockClose(SockHandle s) {
  {
    std::lock_guard<std::mutex> guard(S().lock);
    // Erased before the descriptor closes. Once closed, its number can go to a new socket on
    // another thread, and a late erase would remove that socket's record.
    if (!S().sockets.erase(s)) return Fail(10038);
  }
  // Also before close, or the watcher could go on polling the number after it belongs to another
  // socket.
  socklayer::Forget(s);
  if (close(s) != 0) return FailErrno();
  return 0;
}

void SockCloseReset(SockHandle s, int delayMs) {
  {
    std::lock_guard<std::mutex> guard(S().lock);
    if (!S().sockets.erase(s)) return;
  }
  socklayer::Forget(s);
  // With linger at 0 seconds, the close that comes later sends a reset instead of the normal
  // ending.
  linger l{1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  // A listening or datagram socket has nothing on its way to a peer: it closes at once, and
  // its port is free again for the next session.
  int listening = 0, type = SOCK_STREAM;
  socklen_t n = sizeof listening, m = sizeof type;
  getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &listening, &n);
  getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &m);
  // If the queries fail, the starting values stand and the socket is treated as a connected
  // stream.
  if (listening || type != SOCK_STREAM) {
    close(s);
    return;
  }
  // From here the watcher owns the descriptor. It stays open until the delay is over, so the
  // kernel can't hand out its number in the meantime.
  socklayer::CloseLater(s, delayMs);
}

int SockRecv(SockHandle s, void* buffer, int length, int flags) {
  if (!Lookup(s, nullptr)) return Fail(10038);
  if (length < 0) return Fail(10022);
  ssize_t n = recv(s, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
  // Rearm may change errno, so it is saved first.
  int e = errno;
  // Follows the read, even a failed one: re-armed earlier, the watcher could post a notice for the
  // very data this call is taking. A result of 0 on a stream means the peer has closed.
  socklayer::Rearm(s, kSockEventRead);
  if (n < 0) return Fail(socklayer::ErrorFromErrno(e));
  return static_cast<int>(n);
}

int SockRecvFrom(SockHandle s, void* buffer, int length, int flags, void* from, int* fromLength) {
  SocketInfo info;
  if (!Lookup(s, &info)) return Fail(10038);
  if (length < 0) return Fail(10022);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  // For a datagram MSG_TRUNC returns its real length, not the part copied: 600 bytes read into a
  // buffer of 512 give 600. That is how the check below sees the cut; the buffer and `from` are
  // filled by then.
  ssize_t got = recvfrom(s, buffer, static_cast<size_t>(length), MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &n);
  int e = errno;
  socklayer::Rearm(s, kSockEventRead);
  if (got < 0) return Fail(socklayer::ErrorFromErrno(e));
  if (!FromInet(info, a, from, fromLength)) return Fail(10014);
  if (got > length) return Fail(10040);  // the datagram was cut: too big for the buffer
  return static_cast<int>(got);
}

int SockSend(SockHandle s, const void* buffer, int length, int flags) {
  if (!Lookup(s, nullptr)) return Fail(10038);
  if (length < 0) return Fail(10022);
  // Without MSG_NOSIGNAL, a send to a peer that has closed would raise SIGPIPE and by default end
  // the process; this way it fails with 10054.
  ssize_t n = send(s, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
  if (n < 0) {
    int e = errno;
    // Only a full send buffer asks for another write notice; after a send that worked none is due.
    if (e == EAGAIN || e == EWOULDBLOCK) socklayer::Rearm(s, kSockEventWrite);
    return Fail(socklayer::ErrorFromErrno(e));
  }
  return static_cast<int>(n);
}

int SockSendTo(SockHandle s, const void* buffer, int length, int flags, const void* to, int toLength) {
  SocketInfo info;
  if (!Lookup(s, &info)) return Fail(10038);
  if (length < 0) return Fail(10022);
  sockaddr_in a;
  if (!ToInet(info, to, toLength, &a)) return Fail(10014);
  BindLocalIfUnbound(s);
  // Read after the bind above, because the source address decides whether a broadcast stays on the
  // loopback network.
  uint32_t source = SourceOf(s);
  if (IsBroadcastTarget(info, to, toLength, source)) {
    // Refused here for both families, before anything is sent.
    if (!info.broadcast) return Fail(10013);
    if (IsLoopback(source)) {
      // The loopback network's broadcast domain: one datagram to each of its peers.
      int count = S().loopbackBroadcast;
      int result = length;
      for (int i = 1; i <= count; ++i) {
        a.sin_addr.s_addr = htonl(0x7F000000u | static_cast<uint32_t>(i));
        if (SendDatagram(s, buffer, length, a) < 0) {
          int e = SockLastError();
          // An address that is not available or can't be reached is just an absent peer. Any other
          // error makes the result -1, yet the loop still serves the remaining peers.
          if (e != 10049 && e != 10051 && e != 10065) result = -1;
        }
      }
      return result;
    }
    if (info.ipx) a.sin_addr.s_addr = htonl(source | 0xFFu);  // the local network's broadcast
  }
  return SendDatagram(s, buffer, length, a);
}

int SockListen(SockHandle s, int backlog) {
  if (!Lookup(s, nullptr)) return Fail(10038);
  BindLocalIfUnbound(s);
  if (listen(s, backlog) != 0) return FailErrno();
  return 0;
}

SockHandle SockAccept(SockHandle s, void* address, int* length) {
  SocketInfo info;
  if (!Lookup(s, &info)) return Fail(10038);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  // The new socket starts out blocking, whatever mode the listening one is in.
  int c = accept4(s, reinterpret_cast<sockaddr*>(&a), &n, SOCK_CLOEXEC);
  int e = errno;
  socklayer::Rearm(s, kSockEventAccept);
  if (c < 0) return Fail(socklayer::ErrorFromErrno(e));
  if (!FromInet(info, a, address, length)) {
    // The caller never learns of this connection, so it is closed here or its descriptor would
    // leak.
    close(c);
    return Fail(10014);
  }
  int one = 1;
  setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::lock_guard<std::mutex> guard(S().lock);
  // Takes over the listener's family, so that later address calls on it answer in the same form.
  S().sockets[c] = SocketInfo{info.ipx, false, false};
  return c;
}

int SockHostName(char* name, int length) {
  if (!name || length <= 0) return Fail(10014);
  if (gethostname(name, static_cast<size_t>(length)) != 0) return FailErrno();
  // A name cut to fit need not be terminated by gethostname.
  name[length - 1] = 0;
  return 0;
}

// Answers for this machine whatever `name` says, which is why MachineAddress can pass an empty
// one. The result points into shared state, so copy it before the next look-up.
const SockHostEntry* SockHostByName(const char* name) {
  SockHostEntry e{};
  if (uint32_t local = SockLocalAddress()) {
    e.count = 1;
    e.addresses[0] = htonl(local);
  } else {
    // The machine's name often stands for 127.0.1.1 in /etc/hosts, which no peer can reach:
    // answer the interfaces' own addresses, else 127.0.0.1.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
      for (ifaddrs* i = list; i && e.count < 4; i = i->ifa_next) {
        // An interface without an address has a null `ifa_addr`, so that test must come first.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        if (i->ifa_flags & IFF_LOOPBACK) continue;
        e.addresses[e.count++] = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
      }
      freeifaddrs(list);
    }
    if (e.count == 0) {
      e.count = 1;
      e.addresses[0] = htonl(INADDR_LOOPBACK);
    }
  }
  // Taken only for the copy, so the walk over the interfaces doesn't hold up other calls.
  std::lock_guard<std::mutex> guard(S().lock);
  S().hostEntry = e;
  return &S().hostEntry;
}

uint32_t SockNtohl(uint32_t value) { return ntohl(value); }
uint16_t SockHtons(uint16_t value) { return htons(value); }

int SockGetName(SockHandle s, void* address, int* length) {
  SocketInfo info;
  if (!Lookup(s, &info)) return Fail(10038);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) return FailErrno();
  if (!FromInet(info, a, address, length)) return Fail(10014);
  return 0;
}

// A timeout of 0 only looks and a negative one waits without limit. An error or hang-up also
// counts as ready, and the next receive or send then reports it.
int SockSelect(SockHandle s, int wantWrite, int timeoutMs) {
  if (!Lookup(s, nullptr)) return Fail(10038);
  pollfd p{s, static_cast<short>(wantWrite ? POLLOUT : POLLIN), 0};
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) return FailErrno();
  return r > 0 ? 1 : 0;
}

int SockPair(SockHandle out[2]) {
  int fds[2];
  // These are local sockets without an IPv4 address, registered with a default record so that the
  // send, receive and close calls accept them.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return FailErrno();
  std::lock_guard<std::mutex> guard(S().lock);
  for (int i = 0; i < 2; ++i) {
    S().sockets[fds[i]] = SocketInfo{};
    out[i] = fds[i];
  }
  return 0;
}

// ---- Settings ----

void SockSetLocalAddress(uint32_t address) {
  S().localAddress = address;
  S().localFromEnvironment = false;
}

uint32_t SockLocalAddress() {
  // Zero means "not set", so after SockSetLocalAddress(0) the environment decides again.
  if (uint32_t a = S().localAddress) return a;
  return EnvironmentAddress();
}

// Holds the count to 1 to 254, the host numbers of the last address byte: 0 becomes 1 and 300
// becomes 254.
void SockSetLoopbackBroadcast(int count) { S().loopbackBroadcast = count < 1 ? 1 : count > 254 ? 254 : count; }
// Takes effect in the next address conversion, but sockets already bound keep their ports: one
// bound to 5000 under base 0 reads as IPX socket 4900 once the base is 100.
void SockSetIpxPortBase(uint16_t base) { S().ipxPortBase = base; }
