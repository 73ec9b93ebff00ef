#pragma once
// A TCP connection opened within a time limit, so an unreachable peer costs
// that limit and not the system's minutes of connection retries.
#include <netinet/in.h>

namespace platform {

// Connects a new socket (close-on-exec, left non-blocking) to `address`.
// Returns the socket, or -1 with `error` set to the errno value of the failure
// (ETIMEDOUT when the time limit passed).
int connectTcpWithin(const sockaddr_in& address, int timeoutMs, int& error);

}  // namespace platform
