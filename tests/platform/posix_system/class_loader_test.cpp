// The network plug-in as a host meets it: a shared library registered through its own entry
// point, found by programmatic identifier and created through the class registry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/com.h"
#include "base/com_ptr.h"
#include "base/guid_text.h"
#include "base/utf.h"
#include "contract/member_table.h"
#include "netout/identity.h"
#include "platform/automation_functions.h"
#include "platform/posix_system/registry_file.h"
#include "tests/platform/posix_system/elf_exports.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

// Joins the file name to DMX_BIN_DIR, or to the current directory when that is unset. canonical
// makes the path absolute and resolves links, so the registration test can compare it with the
// path the registry holds. It fails for a file that does not exist; the joined path is then
// returned unresolved.
std::string PluginPath(const std::string& file = "Scenara.out.so") {
  const char* folder = std::getenv("DMX_BIN_DIR");
  std::string path = std::string(folder != nullptr ? folder : ".") + "/" + file;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::canonical(path, error);
  return error ? path : absolute.string();
}

// The plug-in loaded as the registration tool loads it, with its four entry points.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails this
    // load and not a call in mid-test. RTLD_LOCAL keeps its symbols from libraries loaded later.
    library = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // library for null.
    ASSERT_NE(library, nullptr) << dlerror();
    registerServer = Bind<DllRegisterServerFn>("DllRegisterServer");
    unregisterServer = Bind<DllUnregisterServerFn>("DllUnregisterServer");
    getClassObject = Bind<DllGetClassObjectFn>("DllGetClassObject");
    canUnloadNow = Bind<DllCanUnloadNowFn>("DllCanUnloadNow");
  }
  // By now the test body's ComPtr locals have released their objects; a release after dlclose
  // could call code that is no longer mapped.
  void TearDown() override {
    if (library != nullptr) dlclose(library);
  }

  template <typename Function>
  Function Bind(const char* name) {
    auto function = reinterpret_cast<Function>(dlsym(library, name));
    // EXPECT, since the ASSERT macros work only in functions returning void; a missing entry point
    // is reported and null is returned.
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  // Calls a member without arguments by name; the result or the status.
  static HRESULT CallByName(IDispatch* object, const char16_t* name, VARIANT& result) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Both flags are passed so that the name may belong to a method or to a readable property.
    return object->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                          &result, nullptr, nullptr);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it is there as long as
  // the library is loaded.
  TempHome folder;
  void* library = nullptr;
  DllRegisterServerFn registerServer = nullptr;
  DllUnregisterServerFn unregisterServer = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
};

// Each plug-in file, read as a file: what the loader could find in it.
struct PluginFile {
  // Becomes the last part of the test's name, so it must be unique in the suite and made of
  // letters and digits.
  const char* name;
  const char* file;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct's
// bytes.
void PrintTo(const PluginFile& plugin, std::ostream* out) {
  *out << plugin.name;
}

class PluginFileTest : public ::testing::TestWithParam<PluginFile> {};

TEST_P(PluginFileTest, ExportsExactlyTheFourEntryPoints) {
  // Comparing whole sets makes an extra export fail as well as a missing one.
  EXPECT_EQ(DefinedDynamicSymbols(PluginPath(GetParam().file)),
            (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                   "DllUnregisterServer"}));
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginFileTest,
                         ::testing::Values(PluginFile{"Network", "Scenara.out.so"},
                                           PluginFile{"Card", "Veltrano.out.so"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PluginTest, RegisteredPluginIsCreatedByProgrammaticIdentifier) {
  ASSERT_EQ(registerServer(), S_OK) << DmxLastErrorText();
  EXPECT_EQ(posix_system::RegistryValue(
                "CLSID\\" + base::GuidText(netout::kIdentity.classId) + "\\InprocServer32", ""),
            PluginPath());

  CLSID classId{};
  ASSERT_EQ(CLSIDFromProgID(u"Scenara.clsOutputDriver", &classId), S_OK) << DmxLastErrorText();
  EXPECT_EQ(classId, netout::kIdentity.classId);
  CLSID sameClass{};
  ASSERT_EQ(CLSIDFromProgID(u"scenara.CLSOUTPUTDRIVER", &sameClass), S_OK);
  EXPECT_EQ(sameClass, classId);

  base::ComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            S_OK)
      << DmxLastErrorText();
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(CallByName(object.Get(), u"pluginname", result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(base::Utf16ToUtf8(result.bstrVal), "Scenara Interface");
  VariantClear(&result);

  // An error raised inside the plug-in names the plug-in's type library as its source.
  VARIANT arguments[2];
  VariantInit(&arguments[0]);
  VariantInit(&arguments[1]);
  arguments[0].vt = VT_I4;  // value
  arguments[1].vt = VT_I4;  // channel
  arguments[1].lVal = 600;
  DISPPARAMS params{arguments, nullptr, 2, 0};
  EXCEPINFO exception{};
  EXPECT_EQ(object->Invoke(contract::member::kSetChannel, IID_NULL, 0x409, DISPATCH_METHOD, &params,
                           &result, &exception, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<std::uint32_t>(exception.scode), 0x800A0009u);
  EXPECT_EQ(base::Utf16ToUtf8(exception.bstrSource), "Scenara");
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  object.Reset();

  ASSERT_EQ(unregisterServer(), S_OK) << DmxLastErrorText();
  EXPECT_EQ(CLSIDFromProgID(u"Scenara.clsOutputDriver", &classId), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(netout::kIdentity.classId, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IDispatch, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
}

TEST_F(PluginTest, UnknownOrServerlessClassesAreNotCreated) {
  CLSID classId{};
  EXPECT_EQ(CLSIDFromProgID(u"Nobody.clsOutputDriver", &classId), CO_E_CLASSSTRING);

  // A programmatic identifier whose class names no server.
  const std::string orphan = "{12345678-0000-0000-0000-000000000000}";
  ASSERT_EQ(DmxRegistrySetValue("Orphan.clsOutputDriver\\Clsid", "", orphan.c_str()), 0);
  ASSERT_EQ(DmxRegistrySetValue(("CLSID\\" + orphan).c_str(), "", "Orphan.clsOutputDriver"), 0);
  ASSERT_EQ(CLSIDFromProgID(u"Orphan.clsOutputDriver", &classId), S_OK);
  base::ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);

  ASSERT_EQ(DmxRegistrySetValue("Broken.clsOutputDriver\\Clsid", "", "not an identifier"), 0);
  EXPECT_EQ(CLSIDFromProgID(u"Broken.clsOutputDriver", &classId), CO_E_CLASSSTRING);
}

TEST_F(PluginTest, UnloadingIsAllowedOnlyWithoutObjectsAndLocks) {
  ASSERT_EQ(canUnloadNow(), S_OK);
  base::ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(netout::kIdentity.classId, IID_IClassFactory,
                           reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // a held factory keeps the server

  base::ComPtr<IDispatch> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
  ASSERT_EQ(factory->LockServer(1), S_OK);
  factory.Reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // an object and a lock

  object.Reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // the lock alone

  ASSERT_EQ(getClassObject(netout::kIdentity.classId, IID_IClassFactory,
                           reinterpret_cast<void**>(&factory)),
            S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
  ASSERT_EQ(factory->LockServer(0), S_OK);
  factory.Reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // the object alone

  object.Reset();
  EXPECT_EQ(canUnloadNow(), S_OK);

  void* other = &other;
  EXPECT_EQ(getClassObject(netout::kIdentity.interfaceId, IID_IClassFactory, &other),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
}  // namespace dmx::test
