#include "contract/registration.h"

#include <filesystem>

#include "base/guid_text.h"

namespace dmx::contract {
namespace {

// Interfaces described by a type library are marshalled by the platform's automation marshaler.
constexpr const char* kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";

// The type library registers in the locale it was written for, US English.
constexpr const char* kTypeLibraryLocale = "409";

// The folder by the rules of the system the server runs on: "C:\x\y.dll" is in "C:\x" on
// Windows and a file name without a folder on Linux, where a backslash is an ordinary
// character. The path is UTF-8 whatever the system's narrow encoding, hence char8_t.
std::string Folder(const std::string& path) {
  const std::u8string folder =
      std::filesystem::path(std::u8string(path.begin(), path.end())).parent_path().u8string();
  return std::string(folder.begin(), folder.end());
}

std::string VersionText(const ServerIdentity& identity) {
  return std::to_string(identity.majorVersion) + "." + std::to_string(identity.minorVersion);
}

}  // namespace

std::vector<platform::RegistryEntry> RegistrationEntries(const ServerIdentity& identity,
                                                         const std::string& modulePath,
                                                         const std::string& typeLibraryPlatform) {
  const std::string progId = identity.ProgId();
  const std::string classKey = "CLSID\\" + base::GuidText(identity.classId);
  const std::string interfaceKey = InterfaceKey(identity);
  const std::string library = base::GuidText(identity.libraryId);
  const std::string libraryKey = "TypeLib\\" + library + "\\" + VersionText(identity);
  return {
      {classKey, "", progId},
      {classKey + "\\InprocServer32", "", modulePath},
      {classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {classKey + "\\ProgID", "", progId},
      {classKey + "\\VERSION", "", VersionText(identity)},
      {classKey + "\\TypeLib", "", library},
      {classKey + "\\Programmable", "", ""},
      {progId, "", progId},
      {progId + "\\Clsid", "", base::GuidText(identity.classId)},
      {interfaceKey, "", std::string(identity.interfaceName)},
      {interfaceKey + "\\ProxyStubClsid", "", kAutomationMarshaler},
      {interfaceKey + "\\ProxyStubClsid32", "", kAutomationMarshaler},
      {interfaceKey + "\\TypeLib", "", library},
      {interfaceKey + "\\TypeLib", "Version", VersionText(identity)},
      {libraryKey, "", std::string(identity.typeLibraryName)},
      {libraryKey + "\\" + kTypeLibraryLocale + "\\" + typeLibraryPlatform, "", modulePath},
      {libraryKey + "\\FLAGS", "", "0"},
      {libraryKey + "\\HELPDIR", "", Folder(modulePath)},
  };
}

std::string ClassKey(const ServerIdentity& identity) {
  return "CLSID\\" + base::GuidText(identity.classId);
}

std::vector<std::string> RegistrationKeys(const ServerIdentity& identity) {
  return {ClassKey(identity), identity.ProgId(), InterfaceKey(identity),
          "TypeLib\\" + base::GuidText(identity.libraryId)};
}

std::string InterfaceKey(const ServerIdentity& identity) {
  return "Interface\\" + base::GuidText(identity.interfaceId);
}

std::vector<std::string> UnregistrationKeys(const ServerIdentity& identity,
                                            const std::string& typeLibraryPlatform,
                                            bool otherBitnessHasTheClass) {
  if (!otherBitnessHasTheClass) return RegistrationKeys(identity);
  return {ClassKey(identity), InterfaceKey(identity),
          "TypeLib\\" + base::GuidText(identity.libraryId) + "\\" + VersionText(identity) + "\\" +
              kTypeLibraryLocale + "\\" + typeLibraryPlatform};
}

}  // namespace dmx::contract
