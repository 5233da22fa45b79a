// What self-registration records: the class with its server file and threading model, the
// programmatic identifier, the interface and the type library.
#pragma once

#include <string>
#include <vector>

#include "contract/server_identity.h"
#include "platform/class_registry.h"

namespace dmx::contract {

std::vector<platform::RegistryEntry> RegistrationEntries(const ServerIdentity& identity,
                                                         const std::string& modulePath,
                                                         const std::string& typeLibraryPlatform);

// The top keys registration creates; removing them removes everything it recorded.
std::vector<std::string> RegistrationKeys(const ServerIdentity& identity);

// The keys unregistration removes. While the system's other bitness still has the class (its
// class key), the keys both bitnesses share stay, the programmatic identifier and the type
// library, but for this bitness's entry of the library's file.
std::vector<std::string> UnregistrationKeys(const ServerIdentity& identity,
                                            const std::string& typeLibraryPlatform,
                                            bool otherBitnessHasTheClass);

// The class key, which each bitness of the system has for itself.
std::string ClassKey(const ServerIdentity& identity);

// The interface key.
std::string InterfaceKey(const ServerIdentity& identity);

}  // namespace dmx::contract
