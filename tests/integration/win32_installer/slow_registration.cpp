// dmx_slow_registration.dll: a plug-in whose registration does not end by itself, so that a
// test can stop a setup while it registers. DllRegisterServer and DllInstall create the file
// DMX_REGISTERING names and return once the file DMX_REGISTERED names appears (or after two
// minutes); unregistering succeeds at once.
#include <windows.h>

namespace {

HRESULT Register() {
  wchar_t registering[MAX_PATH * 2];
  wchar_t registered[MAX_PATH * 2];
  if (GetEnvironmentVariableW(L"DMX_REGISTERING", registering, MAX_PATH * 2) == 0 ||
      GetEnvironmentVariableW(L"DMX_REGISTERED", registered, MAX_PATH * 2) == 0) {
    return E_FAIL;
  }
  HANDLE file = CreateFileW(registering, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  const ULONGLONG deadline = GetTickCount64() + 120000;
  while (GetFileAttributesW(registered) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline) {
    Sleep(50);
  }
  return S_OK;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
  return Register();
}
extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() {
  return S_OK;
}
extern "C" __declspec(dllexport) HRESULT __stdcall DllInstall(BOOL install, LPCWSTR) {
  return install ? Register() : S_OK;
}
