// What the built plug-in files declare, read back as a host and the system read it: the version
// resource, the embedded type library, and the object bound through its virtual table.
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/com_ptr.h"
#include "base/guid_text.h"
#include "contract/driver_interface.h"
#include "contract/member_table.h"
#include "platform/win32/wide_text.h"
#include "tests/support/win32/plugin_files.h"

namespace dmx::test {
namespace {

// Checks each built plug-in file from three sides. The version resource is read with the version
// API, the type library is loaded out of the file without registering it, and live objects are
// made through the file's own class factory. Every test runs once for each entry of kPluginFiles,
// which supplies the values that differ between files. Tests that need an object hold a
// LoadedPlugin first and the object after it, because the object's code lives in the loaded
// module. Failures are provoked on purpose, to see whether they arrive as thread error information
// or in the exception report.
std::string Text(BSTR text) {
  // SysStringLen gives the stored length, so a zero inside the text does not cut it short; a null
  // BSTR counts as empty text.
  return text == nullptr ? std::string()
                         : win32::Narrow(std::wstring_view(text, SysStringLen(text)));
}

// What a failing call through the virtual table left as the thread's error information.
std::string ThreadError() {
  base::ComPtr<IErrorInfo> error;
  if (GetErrorInfo(0, &error) != S_OK || !error) return "no error information";
  BSTR description = nullptr;
  error->GetDescription(&description);
  std::string text = Text(description);
  SysFreeString(description);
  return text;
}

// The test body's locals are gone before TearDown runs, so interface pointers held there are
// released while COM is still initialised. SUCCEEDED also accepts S_FALSE, for a thread already
// initialised, which needs its matching CoUninitialize just the same.
class PluginFileTest : public ::testing::TestWithParam<PluginFile> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  std::wstring Path() const { return InBinFolder(GetParam().fileName); }
};

// --- version resource -----------------------------------------------------------------------

std::string VersionString(const std::vector<BYTE>& block, const std::wstring& name) {
  // After the query this points into `block`, so it is not freed and is valid only as long as the
  // block is.
  void* value = nullptr;
  UINT length = 0;
  // The key is the language and the code page in hex: 0407 is German and 04B0 is 1200, the same
  // pair the Translation entry must hold.
  std::wstring query = L"\\StringFileInfo\\040704B0\\" + name;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length)) return "<missing>";
  // The length counts the closing zero, so a four-character version comes back as 5 and is cut to
  // 4. A length of 0 is kept apart because the unsigned subtraction would wrap.
  return win32::Narrow(
      std::wstring_view(static_cast<const wchar_t*>(value), length > 0 ? length - 1 : 0));
}

TEST_P(PluginFileTest, VersionResourceIsGermanWithTheProductsNamesAndVersions) {
  const PluginFile& file = GetParam();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(Path().c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(Path().c_str(), 0, size, block.data()));

  // Matches the layout of one Translation entry, two 16-bit words, so the query's result can be
  // read in place.
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // The length is in bytes here. A longer entry would hold further pairs; only the first is
  // checked.
  ASSERT_GE(length, sizeof(Translation));
  EXPECT_EQ(translation->language, 0x0407);
  EXPECT_EQ(translation->codePage, 1200);

  EXPECT_EQ(VersionString(block, L"ProductName"), file.productName);
  EXPECT_EQ(VersionString(block, L"FileVersion"), file.version);
  EXPECT_EQ(VersionString(block, L"ProductVersion"), file.version);
  EXPECT_EQ(VersionString(block, L"InternalName"), file.internalName);
  // Only the presence of this string matters, since it marks a file that can register itself; its
  // value is not compared.
  EXPECT_NE(VersionString(block, L"OLESelfRegister"), "<missing>");

  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The high word is the major version and the low word the minor one, so 0x00010000 is 1.0. The
  // LS half below carries the last two parts.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, file.build);
  EXPECT_EQ(fixed->dwProductVersionLS, file.build);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

// --- embedded type library ------------------------------------------------------------------

struct MemberExpectation {
  MEMBERID id;
  const wchar_t* name;
  std::vector<VARTYPE> parameters;  // each by reference: VT_PTR to this type
  VARTYPE result;                   // through [out, retval]
};

std::vector<MemberExpectation> ExpectedMembers(const PluginFile& file) {
  return {{contract::member::kDisable, L"Disable", {}, VT_BOOL},
          {contract::member::kEnable, L"Enable", {}, VT_BOOL},
          {contract::member::kPluginName, L"PluginName", {}, VT_BSTR},
          {contract::member::kSetChannel, L"SetChannel", {VT_I4, VT_I4}, VT_BOOL},
          {contract::member::kConfigure, L"Configure", {}, VT_BOOL},
          {contract::member::kInit, L"Init", {VT_BSTR, VT_BSTR}, VT_BOOL},
          {contract::member::kTerm, L"Term", {}, VT_BOOL}};
  (void)file;
}

TEST_P(PluginFileTest, EmbeddedTypeLibraryDescribesTheDualInterfaceAndTheClass) {
  const PluginFile& file = GetParam();
  const contract::ServerIdentity& identity = *file.identity;
  base::ComPtr<ITypeLib> library;
  ASSERT_EQ(LoadTypeLibEx(Path().c_str(), REGKIND_NONE, &library), S_OK);

  TLIBATTR* libraryAttributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&libraryAttributes), S_OK);
  EXPECT_EQ(base::GuidText(libraryAttributes->guid), base::GuidText(identity.libraryId));
  EXPECT_EQ(libraryAttributes->wMajorVerNum, 1);
  EXPECT_EQ(libraryAttributes->wMinorVerNum, 0);
  EXPECT_EQ(libraryAttributes->lcid, 0x409u);
  EXPECT_EQ(libraryAttributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
  library->ReleaseTLibAttr(libraryAttributes);
  BSTR name = nullptr;
  ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), std::string(identity.typeLibraryName));
  SysFreeString(name);

  // The dispatch side of the dual interface, then its virtual-table side.
  base::ComPtr<ITypeInfo> dispatch;
  ASSERT_EQ(library->GetTypeInfoOfGuid(identity.interfaceId, &dispatch), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(dispatch->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  const WORD flags =
      TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
  EXPECT_EQ(attributes->wTypeFlags & flags, flags);
  dispatch->ReleaseTypeAttr(attributes);
  HREFTYPE vtableSide = 0;
  ASSERT_EQ(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtableSide), S_OK);
  base::ComPtr<ITypeInfo> vtable;
  ASSERT_EQ(dispatch->GetRefTypeInfo(vtableSide, &vtable), S_OK);
  ASSERT_EQ(vtable->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
  EXPECT_EQ(attributes->wTypeFlags & (flags | TYPEFLAG_FOLEAUTOMATION),
            flags | TYPEFLAG_FOLEAUTOMATION);
  ASSERT_EQ(attributes->cFuncs, 7);
  EXPECT_EQ(attributes->cbSizeVft, 14 * sizeof(void*));  // IDispatch's seven, then ours
  vtable->ReleaseTypeAttr(attributes);

  const auto expected = ExpectedMembers(file);
  for (UINT i = 0; i < expected.size(); ++i) {
    const MemberExpectation& want = expected[i];
    FUNCDESC* function = nullptr;
    ASSERT_EQ(vtable->GetFuncDesc(i, &function), S_OK);
    EXPECT_EQ(function->memid, want.id) << i;
    EXPECT_EQ(function->oVft, static_cast<SHORT>((7 + i) * sizeof(void*))) << i;
    EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT) << i;
    ASSERT_EQ(function->cParams, static_cast<SHORT>(want.parameters.size() + 1)) << i;
    for (SHORT p = 0; p < function->cParams; ++p) {
      const ELEMDESC& parameter = function->lprgelemdescParam[p];
      ASSERT_EQ(parameter.tdesc.vt, VT_PTR) << i << "/" << p;
      const USHORT passing = parameter.paramdesc.wParamFlags;
      if (p + 1 < function->cParams) {
        EXPECT_EQ(parameter.tdesc.lptdesc->vt, want.parameters[static_cast<std::size_t>(p)]);
        EXPECT_EQ(passing & (PARAMFLAG_FIN | PARAMFLAG_FOUT), PARAMFLAG_FIN | PARAMFLAG_FOUT);
      } else {
        EXPECT_EQ(parameter.tdesc.lptdesc->vt, want.result) << i;
        EXPECT_EQ(passing & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL),
                  PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
      }
    }
    BSTR names[4] = {};
    UINT count = 0;
    ASSERT_EQ(vtable->GetNames(function->memid, names, 4, &count), S_OK);
    EXPECT_EQ(win32::Widen(Text(names[0])), want.name);
    if (want.id == contract::member::kSetChannel) {
      ASSERT_GE(count, 3u);
      EXPECT_EQ(win32::Widen(Text(names[1])), file.channelName);
      EXPECT_EQ(win32::Widen(Text(names[2])), file.valueName);
    }
    if (want.id == contract::member::kInit) {
      ASSERT_GE(count, 3u);
      EXPECT_EQ(Text(names[1]), "CallingAppTitle");
      EXPECT_EQ(Text(names[2]), "MyFilename");
    }
    for (BSTR n : names) SysFreeString(n);
    vtable->ReleaseFuncDesc(function);
  }

  base::ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(library->GetTypeInfoOfGuid(identity.classId, &coclass), S_OK);
  ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
  EXPECT_EQ(attributes->cImplTypes, 1);
  coclass->ReleaseTypeAttr(attributes);
  INT implementationFlags = 0;
  ASSERT_EQ(coclass->GetImplTypeFlags(0, &implementationFlags), S_OK);
  EXPECT_TRUE(implementationFlags & IMPLTYPEFLAG_FDEFAULT);
  ASSERT_EQ(coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), "clsOutputDriver");
  SysFreeString(name);
}

// --- the object through its virtual table ---------------------------------------------------

// The plug-in loaded as the system loads an in-process server, its class object asked directly.
class LoadedPlugin {
 public:
  // The altered search path makes the loader look for the file's dependencies beside the file
  // itself. A failed load leaves a null module, which Create reports.
  explicit LoadedPlugin(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}
  ~LoadedPlugin() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // Each object owns one load of the module; a copy would free it a second time.
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  HRESULT Create(const contract::ServerIdentity& identity, REFIID interfaceId, void** object) {
    if (module_ == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto entry = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    if (entry == nullptr) return E_NOINTERFACE;
    base::ComPtr<IClassFactory> factory;
    HRESULT hr = entry(identity.classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, interfaceId, object);
  }

 private:
  HMODULE module_;
};

TEST_P(PluginFileTest, VirtualTableCallsWorkAndFailuresLeaveTheThreadsErrorInformation) {
  const PluginFile& file = GetParam();
  LoadedPlugin plugin(Path());
  // Declared after the library, so released before it is freed.
  base::ComPtr<contract::_clsOutputDriver> object;
  ASSERT_EQ(
      plugin.Create(*file.identity, file.identity->interfaceId, reinterpret_cast<void**>(&object)),
      S_OK);

  BSTR name = nullptr;
  ASSERT_EQ(object->PluginName(&name), S_OK);
  EXPECT_EQ(Text(name), file.displayName);
  SysFreeString(name);

  UINT count = 0;
  ASSERT_EQ(object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  base::ComPtr<ITypeInfo> typeInfo;
  ASSERT_EQ(object->GetTypeInfo(0, 0, &typeInfo), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(typeInfo->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(base::GuidText(attributes->guid), base::GuidText(file.identity->interfaceId));
  typeInfo->ReleaseTypeAttr(attributes);
  EXPECT_EQ(object->GetTypeInfo(1, 0, &typeInfo), DISP_E_BADINDEX);

  base::ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)),
            S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(file.identity->interfaceId), S_OK);

  // A value outside 0..255 fails with overflow, 6, in both plug-ins.
  LONG channel = 1;
  LONG value = 300;
  VARIANT_BOOL result = VARIANT_TRUE;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(object->SetChannel(&channel, &value, &result)), 0x800A0006u);
  base::ComPtr<IErrorInfo> error;
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  ASSERT_TRUE(error);
  BSTR description = nullptr;
  BSTR source = nullptr;
  GUID interfaceId{};
  EXPECT_EQ(error->GetDescription(&description), S_OK);
  EXPECT_EQ(error->GetSource(&source), S_OK);
  EXPECT_EQ(error->GetGUID(&interfaceId), S_OK);
  EXPECT_EQ(Text(description), "Overflow");
  EXPECT_EQ(Text(source), std::string(file.identity->typeLibraryName));
  EXPECT_EQ(base::GuidText(interfaceId), base::GuidText(file.identity->interfaceId));
  SysFreeString(description);
  SysFreeString(source);

  // By-reference arguments are never written.
  EXPECT_EQ(channel, 1);
  EXPECT_EQ(value, 300);
}

// A call by name reports its failure in the exception report alone: the thread's error
// information stays as it was, empty, so the host's next failure is not taken for this one.
TEST_P(PluginFileTest, CallsByNameLeaveNoErrorInformationBehind) {
  const PluginFile& file = GetParam();
  LoadedPlugin plugin(Path());
  base::ComPtr<IDispatch> object;
  ASSERT_EQ(plugin.Create(*file.identity, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
  base::ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)),
            S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

  wchar_t member[] = L"SetChannel";
  LPOLESTR names[] = {member};
  DISPID id = 0;
  ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  VARIANT arguments[2];  // in reverse order: the value, then the channel
  arguments[0].vt = VT_I4;
  arguments[0].lVal = 256;
  arguments[1].vt = VT_I4;
  arguments[1].lVal = 1;
  DISPPARAMS parameters{arguments, nullptr, 2, 0};
  SetErrorInfo(0, nullptr);
  for (WORD flags : {WORD{DISPATCH_METHOD}, WORD{DISPATCH_METHOD | DISPATCH_PROPERTYGET}}) {
    EXCEPINFO report{};
    VARIANT result;
    VariantInit(&result);
    UINT argumentError = 0;
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, flags, &parameters, &result, &report, &argumentError),
              DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<std::uint32_t>(report.scode), 0x800A0006u);
    EXPECT_EQ(Text(report.bstrDescription), "Overflow");
    EXPECT_EQ(Text(report.bstrSource), std::string(file.identity->typeLibraryName));
    SysFreeString(report.bstrSource);
    SysFreeString(report.bstrDescription);
    SysFreeString(report.bstrHelpFile);
    base::ComPtr<IErrorInfo> error;
    EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE);
    EXPECT_FALSE(error);
  }
}

// Host titles that differ only in a lone surrogate keep settings of their own, under keys named
// with the title's own UTF-16, and none of them under the replacement character.
TEST_P(PluginFileTest, TitlesWithLoneSurrogatesKeepTheirOwnSettings) {
  const PluginFile& file = GetParam();
  LoadedPlugin plugin(Path());
  // Declared after the library, so released before it is freed.
  base::ComPtr<contract::_clsOutputDriver> object;
  ASSERT_EQ(
      plugin.Create(*file.identity, file.identity->interfaceId, reinterpret_cast<void**>(&object)),
      S_OK);
  const std::wstring branch = L"Software\\VB and VBA Program Settings\\";
  const std::wstring base = L"dmx surrogate test " + std::to_wstring(GetCurrentProcessId()) + L" " +
                            file.fileName + L"\\HostileJ";
  BSTR name = SysAllocString(file.fileName);
  for (const wchar_t* last : {L"\xD800", L"\xDFFF"}) {
    const std::wstring title = base + last;
    BSTR text = SysAllocStringLen(title.data(), static_cast<UINT>(title.size()));
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(object->Init(&text, &name, &result), S_OK) << ThreadError();
    EXPECT_EQ(object->Term(&result), S_OK) << ThreadError();
    SysFreeString(text);
  }
  SysFreeString(name);
  object.Reset();
  auto exists = [&](const std::wstring& title) {
    HKEY key = nullptr;
    const std::wstring path = branch + title + L"\\Plugins\\" + file.fileName;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  };
  EXPECT_TRUE(exists(base + L"\xD800"));
  EXPECT_TRUE(exists(base + L"\xDFFF"));
  EXPECT_FALSE(exists(base + L"\xFFFD"));
  const std::wstring top = base.substr(0, base.find(L'\\'));
  RegDeleteTreeW(HKEY_CURRENT_USER, (branch + top).c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, PluginFileTest, ::testing::ValuesIn(kPluginFiles),
                         [](const auto& param) {
                           // Test names must be unique within the suite and hold only letters,
                           // digits and underscores, so the library name has to meet that for each
                           // file.
                           return std::string(param.param.identity->typeLibraryName);
                         });

}  // namespace
}  // namespace dmx::test
