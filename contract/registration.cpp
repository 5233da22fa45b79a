#include "contract/registration.h"

#include "base/guid_text.h"

namespace dmx {
namespace {

// Interfaces described by a type library are marshalled by the platform's automation marshaler.
constexpr const char* kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";

std::string Folder(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string VersionText(const ServerIdentity& identity) {
  return std::to_string(identity.majorVersion) + "." + std::to_string(identity.minorVersion);
}

}  // namespace

std::vector<RegistryEntry> RegistrationEntries(const ServerIdentity& identity,
                                               const std::string& modulePath,
                                               const std::string& typeLibraryPlatform) {
  const std::string progId = identity.ProgId();
  const std::string classKey = "CLSID\\" + GuidText(identity.classId);
  const std::string interfaceKey = "Interface\\" + GuidText(identity.interfaceId);
  const std::string library = GuidText(identity.libraryId);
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
      {progId + "\\Clsid", "", GuidText(identity.classId)},
      {interfaceKey, "", std::string(identity.interfaceName)},
      {interfaceKey + "\\ProxyStubClsid", "", kAutomationMarshaler},
      {interfaceKey + "\\ProxyStubClsid32", "", kAutomationMarshaler},
      {interfaceKey + "\\TypeLib", "", library},
      {interfaceKey + "\\TypeLib", "Version", VersionText(identity)},
      {libraryKey, "", std::string(identity.typeLibraryName)},
      {libraryKey + "\\0\\" + typeLibraryPlatform, "", modulePath},
      {libraryKey + "\\FLAGS", "", "0"},
      {libraryKey + "\\HELPDIR", "", Folder(modulePath)},
  };
}

std::vector<std::string> RegistrationKeys(const ServerIdentity& identity) {
  return {"CLSID\\" + GuidText(identity.classId), identity.ProgId(),
          "Interface\\" + GuidText(identity.interfaceId),
          "TypeLib\\" + GuidText(identity.libraryId)};
}

}  // namespace dmx
