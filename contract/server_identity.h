// Who a plug-in is to the system: its identifiers and names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/com.h"
#include "contract/member_table.h"

namespace dmx::contract {

struct ServerIdentity {
  CLSID classId;
  IID interfaceId;
  GUID libraryId;
  std::string_view typeLibraryName;  // also the source of the errors the plug-in raises
  ChannelParameterNames parameterNames;
  std::string_view className = "clsOutputDriver";
  std::string_view interfaceName = "_clsOutputDriver";
  std::uint16_t majorVersion = 1;
  std::uint16_t minorVersion = 0;

  // The type library's name, a full stop and the class name.
  std::string ProgId() const { return std::string(typeLibraryName) + "." + std::string(className); }
};

}  // namespace dmx::contract
