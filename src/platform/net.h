// The platform socket library: BSD sockets behind calls shaped as the network code expects
// of its socket library (error numbers in the 10000 range, a socket reporting its readiness
// as a window message), and IPX/SPX emulated over IPv4.
//
// Error numbers: every failing call returns -1 (or kSockInvalid) and leaves its error number
// for SockLastError (per thread): 10035 would block, 10048 address in use, 10061 refused...
//
// Readiness notices (SockAsyncSelect): a watcher thread polls the registered sockets and
// posts `message` to the window with wParam = the socket and lParam = event | error << 16.
// Events: 1 read, 2 write, 8 accept, 16 connect, 32 close. As with the library the code was
// written for, a read notice is not repeated until the socket has been read again (SockRecv,
// SockRecvFrom, SockAccept re-arm it), and a write notice comes once after connecting and
// again only after a send was refused with 10035.
//
// IPX/SPX (family 6): an IPX address is a 4-byte network number and a 6-byte node. The node
// is the IPv4 address (4 bytes, network order) and a 2-byte port base; the IPX socket number
// plus the port base is the TCP (SPX, protocol 1256) or UDP (IPX datagrams, protocol 1000)
// port. The network number is the IPv4 address with its last byte 0. A datagram sent to the
// node FF FF FF FF FF FF is a broadcast (below).
//
// Local address: a socket bound to "any" address is bound to the local address when one is
// set (SockSetLocalAddress, or the environment variable KQ7_NET_ADDRESS, a dotted IPv4
// address), so several programs can share a port on 127.0.0.1, 127.0.0.2... The host-name
// look-up answers that address, and without it never a 127.x.x.x address other than
// 127.0.0.1 (the name of the machine in /etc/hosts is often 127.0.1.1): the first IPv4
// address of an interface that is up, else 127.0.0.1.
//
// Broadcasts from a socket whose local address is on the loopback network (127.0.0.0/8)
// stay there: they go to 127.0.0.1 .. 127.0.0.N (N = SockSetLoopbackBroadcast, 8 by
// default), one datagram each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window.h"

using SockHandle = int;
constexpr SockHandle kSockInvalid = -1;

// Address families, socket types and protocols, as the network code names them.
enum : int {
  kSockFamilyInet = 2,
  kSockFamilyIpx = 6,
  kSockStream = 1,
  kSockDatagram = 2,
  kSockProtoTcp = 6,
  kSockProtoUdp = 17,
  kSockProtoIpx = 1000,
  kSockProtoSpx = 1256,
};

// Socket options (level kSockLevelSocket).
enum : int {
  kSockLevelSocket = 0xFFFF,
  kSockOptBroadcast = 0x0020,
  kSockOptLinger = 0x0080,
  kSockOptSendBuffer = 0x1001,
  kSockOptReceiveBuffer = 0x1002,
  kSockOptIpxExtended = 0x400F,  // accepted and ignored
};
constexpr long kSockFionbio = 0x8004667E;

// Events of the readiness notices.
enum : uint32_t {
  kSockEventRead = 1,
  kSockEventWrite = 2,
  kSockEventAccept = 8,
  kSockEventConnect = 16,
  kSockEventClose = 32,
};

// Error numbers.
enum : int {
  kSockErrInterrupted = 10004,
  kSockErrBadHandle = 10009,
  kSockErrInvalid = 10022,
  kSockErrWouldBlock = 10035,
  kSockErrNotSocket = 10038,
  kSockErrMessageSize = 10040,
  kSockErrNoProtocol = 10043,
  kSockErrAddressInUse = 10048,
  kSockErrAddressNotAvailable = 10049,
  kSockErrConnReset = 10054,
  kSockErrNotConnected = 10057,
  kSockErrTimedOut = 10060,
  kSockErrRefused = 10061,
  kSockErrNotInitialised = 10093,
  kSockErrHostNotFound = 11001,
};

// Socket addresses, in the layouts the network code fills (all fields in network order).
struct SockAddrInet {
  uint16_t family;  // kSockFamilyInet
  uint16_t port;
  uint32_t address;
  uint8_t zero[8];
};
struct SockAddrIpx {
  uint16_t family;  // kSockFamilyIpx
  uint8_t network[4];
  uint8_t node[6];
  uint16_t socket;
};
static_assert(sizeof(SockAddrInet) == 16 && sizeof(SockAddrIpx) == 14);

struct SockLinger {
  uint16_t on;
  uint16_t seconds;
};

// The answer of the host-name look-up: up to 4 IPv4 addresses in network order.
struct SockHostEntry {
  int count;
  uint32_t addresses[4];
};

// ---- The library table ----
// The calls, one function each. SockLibraryOpen("wsock32.dll") (any letter case) gives the
// library; SockLibrarySymbol takes a call by its name in the table below.
//   "WSAStartup" SockStartup, "WSACleanup" SockCleanup, "WSAGetLastError" SockLastError,
//   "inet_addr" SockInetAddr, "socket" SockOpen, "bind" SockBind, "connect" SockConnect,
//   "ioctlsocket" SockIoctl, "setsockopt" SockSetOption, "getsockopt" SockGetOption,
//   "closesocket" SockClose, "recv" SockRecv, "recvfrom" SockRecvFrom, "send" SockSend,
//   "sendto" SockSendTo, "listen" SockListen, "accept" SockAccept, "gethostname"
//   SockHostName, "gethostbyname" SockHostByName, "ntohl" SockNtohl, "htons" SockHtons,
//   "getsockname" SockGetName, "select" SockSelect, "WSAAsyncSelect" SockAsyncSelect.
struct SockLibrary;
SockLibrary* SockLibraryOpen(const char* name);  // null when there is no such library
void* SockLibrarySymbol(SockLibrary* library, const char* name);  // null when missing
void SockLibraryClose(SockLibrary* library);

// Test hooks of the library: a missing library, a missing call, an older version.
struct SockLibraryTestHooks {
  bool missing = false;
  const char* missingSymbol = nullptr;
  uint16_t version = 0x0101;  // the version granted: low byte major, high byte minor
};
void SockLibrarySetTestHooks(const SockLibraryTestHooks& hooks);

// version: low byte major, high byte minor. 0, or an error number.
int SockStartup(uint16_t version, uint16_t* granted);
int SockCleanup();
int SockLastError();
uint32_t SockInetAddr(const char* text);  // network order; 0xFFFFFFFF when not an address
SockHandle SockOpen(int family, int type, int protocol);
int SockBind(SockHandle s, const void* address, int length);
int SockConnect(SockHandle s, const void* address, int length);
int SockIoctl(SockHandle s, long command, uint32_t* argument);
int SockSetOption(SockHandle s, int level, int name, const void* value, int length);
int SockGetOption(SockHandle s, int level, int name, void* value, int* length);
// Closes at once. With linger on and 0 seconds the connection is reset, not drained.
int SockClose(SockHandle s);
int SockRecv(SockHandle s, void* buffer, int length, int flags);
int SockRecvFrom(SockHandle s, void* buffer, int length, int flags, void* from, int* fromLength);
int SockSend(SockHandle s, const void* buffer, int length, int flags);
int SockSendTo(SockHandle s, const void* buffer, int length, int flags, const void* to, int toLength);
int SockListen(SockHandle s, int backlog);
SockHandle SockAccept(SockHandle s, void* address, int* length);
int SockHostName(char* name, int length);
const SockHostEntry* SockHostByName(const char* name);  // null when unknown
uint32_t SockNtohl(uint32_t value);
uint16_t SockHtons(uint16_t value);
int SockGetName(SockHandle s, void* address, int* length);
// Waits up to timeoutMs for the socket to become readable (or writable with wantWrite):
// 1 ready, 0 not, -1 error.
int SockSelect(SockHandle s, int wantWrite, int timeoutMs);
// Registers the socket's readiness notices (mask of events; 0 stops them). The socket
// becomes non-blocking.
int SockAsyncSelect(SockHandle s, WindowHandle window, uint32_t message, uint32_t mask);

// Resets the connection without waiting: linger 0, and the descriptor closed `delayMs` later
// by the watcher (so what was sent just before still reaches the peer first), never
// sleeping the caller.
void SockCloseReset(SockHandle s, int delayMs);

// A connected pair of stream sockets on this machine (tests). 0, or -1.
int SockPair(SockHandle out[2]);

// ---- Settings ----
// The local IPv4 address (host order); 0 clears it (the environment's, or none).
void SockSetLocalAddress(uint32_t address);
uint32_t SockLocalAddress();  // what binds and the host-name look-up use (host order), 0 = none
void SockSetLoopbackBroadcast(int count);
// The port base of emulated IPX addresses made here (default 0).
void SockSetIpxPortBase(uint16_t base);

// Number of sockets with readiness notices and of resets waiting to close (tests).
int SockWatchedCount();
int SockPendingResets();
