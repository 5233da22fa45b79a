// Creating an automation object in process, as a client does, owned from the start.
#pragma once

#include <string_view>

#include "base/com.h"
#include "base/com_ptr.h"

namespace dmx::client {

// An instance of the class, asked for its IDispatch.
HRESULT CreateObject(const CLSID& classId, base::ComPtr<IDispatch>& object);

// The class looked up by programmatic identifier first; `classId` receives it. An identifier
// holding a zero character is not a class string (CO_E_CLASSSTRING).
HRESULT CreateObject(std::string_view progId, CLSID& classId, base::ComPtr<IDispatch>& object);

}  // namespace dmx::client
