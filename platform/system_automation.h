// What the system's own automation adds to an object on Windows: the type information of the
// type library embedded in the plug-in file, and the thread's error information for hosts that
// call through the virtual table. Our own automation layer on Linux has neither.
#pragma once

#include "base/com.h"

namespace dmx::platform {

// Whether the system gives type and error information at all.
bool SystemHasTypeInformation();

// The type information of `interfaceId` from the type library embedded in the module that
// holds this code (loaded, not registered). The caller owns the reference; on failure the
// system's status and nullptr.
HRESULT LoadEmbeddedTypeInfo(REFIID interfaceId, ITypeInfo** typeInfo);

// Records the failure `report` of a call on `interfaceId` as the thread's error information.
void SetThreadErrorInfo(REFIID interfaceId, const EXCEPINFO& report);

}  // namespace dmx::platform
