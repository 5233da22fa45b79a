// Winsock failures as the socket's runtime errors: the same numbers and texts as on Linux, so
// a host sees one error whichever system the plug-in runs on.
#pragma once

#include <string>

#include "base/runtime_error.h"

namespace dmx::win32 {

// `what` followed by ": " and the condition's text ("Cannot send to 'x': Network is
// unreachable"), numbered as the platform's socket control numbers it.
base::RuntimeError SocketError(const std::string& what, int code);

// The text of a resolver failure (getaddrinfo's result).
std::string ResolverErrorText(int code);

}  // namespace dmx::win32
