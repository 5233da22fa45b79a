// Our automation layer has no type libraries and no thread error information: the exception
// report of a call by name carries the error.
#include "platform/system_automation.h"

namespace dmx::platform {

bool SystemHasTypeInformation() {
  return false;
}

HRESULT LoadEmbeddedTypeInfo(REFIID, ITypeInfo** typeInfo) {
  if (typeInfo != nullptr) *typeInfo = nullptr;
  return DISP_E_BADINDEX;
}

void SetThreadErrorInfo(REFIID, const EXCEPINFO&) {}

}  // namespace dmx::platform
