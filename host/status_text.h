// What a status means, in words, the same on both systems: the statuses a host meets creating,
// registering and calling an automation server, from one table.
#pragma once

#include <cstdint>
#include <string>

namespace dmx::host {

// "0xHHHHHHHH (meaning)"; a system error without an entry of its own reads "system error N",
// anything else "no description".
std::string DescribeStatus(std::int32_t status);

// The status says the class or its programmatic identifier is not registered (for this
// host's bitness).
bool IsNotRegistered(std::int32_t status);

// What to do then: register the plug-in, for a host of this bitness.
std::string NotRegisteredHint();

}  // namespace dmx::host
