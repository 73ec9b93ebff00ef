#pragma once
// Loopback peers for the tests that reach a server of ours over the network:
// a free port to give it, a discovery query, a raw connection, and a wait on
// a condition with a generous bound.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zarvik::testing {

// A loopback port nothing was bound to a moment ago (SOCK_STREAM or
// SOCK_DGRAM), for a server that is given its port rather than choosing one.
int FreeLoopbackPort(int type);

// One discovery query to the loopback port: the answer, or "" when none came
// within the wait.
std::string Discover(int port, std::chrono::milliseconds wait);

// A connection of our own to the loopback port, from the source address when
// one is given, with bytes sent once connected: the socket (the caller
// closes it), or -1 when the connection was refused.
int OpenLoopbackConnection(int port, const char* source = nullptr, std::string_view bytes = {});

// Polls done every 20 ms until it holds (true) or the limit has passed (false).
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace zarvik::testing
