// Shared between the socket calls and the readiness watcher; not a public header.
#pragma once

#include <cstdint>

#include "platform/net.h"

namespace socklayer {

// The socket may produce these events again (a read, accept or refused send happened).
void Rearm(SockHandle s, uint32_t events);
// A connect is under way: the watcher reports its end as the connect event.
void MarkConnecting(SockHandle s);
// Stops the socket's notices (before it closes).
void Forget(SockHandle s);
// Hands the descriptor to the watcher, which closes it after delayMs.
void CloseLater(SockHandle s, int delayMs);

// errno to the library's error numbers, and the calling thread's last error.
int ErrorFromErrno(int error);
void SetError(int error);

}  // namespace socklayer
