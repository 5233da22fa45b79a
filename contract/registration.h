// What self-registration records: the class with its server file and threading model, the
// programmatic identifier, the interface and the type library.
#pragma once

#include <string>
#include <vector>

#include "contract/server_identity.h"
#include "platform/class_registry.h"

namespace dmx {

std::vector<RegistryEntry> RegistrationEntries(const ServerIdentity& identity,
                                               const std::string& modulePath,
                                               const std::string& typeLibraryPlatform);

// The top keys registration creates; removing them removes everything it recorded.
std::vector<std::string> RegistrationKeys(const ServerIdentity& identity);

}  // namespace dmx
