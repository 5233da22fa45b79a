// A network namespace of the test process's own, with loopback alone, for servers that would
// otherwise send to the machine's networks (olad's network plug-ins) and for ports that would
// collide with other tests (olad's fixed ones, the receiver's 3333 on every address). Children
// started afterwards live in it too.
#pragma once

#include <string>

namespace dmx::test {

// Enters the namespace once per process. Empty when the process is in it, otherwise why it
// cannot be made. As root a plain network namespace; otherwise one owned by a new user
// namespace in which the user keeps their own identity (so olad, which refuses to run as root,
// runs as them).
std::string EnterPrivateNetwork();

}  // namespace dmx::test
