// The object a host holds: its interfaces, its factory and calls through the virtual table.
#include "contract/automation_object.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "base/com_ptr.h"
#include "base/ole_text.h"
#include "base/utf.h"
#include "contract/in_process_server.h"
#include "platform/bstr_text.h"
#include "platform/system_automation.h"
#include "tests/contract/recording_driver.h"

namespace dmx::test {
namespace {

constexpr contract::ServerIdentity kIdentity{
    .classId = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}},
    .interfaceId = {0x66666666, 0x7777, 0x8888, {0x99, 0x99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
    .libraryId = {0xBBBBBBBB, 0xCCCC, 0xDDDD, {0xEE, 0xEE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    .typeLibraryName = "Veltrano",
    .parameterNames = contract::ChannelParameterNames::kChannelVALUE,
};

class AutomationObjectTest : public ::testing::Test {
 protected:
  AutomationObjectTest() {
    base::ComPtr<IClassFactory> factory;
    EXPECT_EQ(server.GetClassObject(kIdentity.classId, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(
        factory->CreateInstance(nullptr, kIdentity.interfaceId, reinterpret_cast<void**>(&object)),
        S_OK);
  }

  contract::InProcessServer server{kIdentity,
                                   [this](contract::SelfReference) {
                                     auto made = std::make_unique<RecordingDriver>();
                                     driver = made.get();
                                     return made;
                                   },
                                   [] { return base::NumberFormat{}; }};
  RecordingDriver* driver = nullptr;
  base::ComPtr<contract::_clsOutputDriver> object;
};

TEST_F(AutomationObjectTest, FactoryMakesObjectsOfItsClassOnly) {
  void* result = &result;
  EXPECT_EQ(server.GetClassObject(kIdentity.interfaceId, IID_IClassFactory, &result),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(result, nullptr);

  base::ComPtr<IClassFactory> factory;
  ASSERT_EQ(server.GetClassObject(kIdentity.classId, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->CreateInstance(object.Get(), IID_IDispatch, &result), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &result), E_NOINTERFACE);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(server.Objects(), 1);  // the refused ones are gone again
}

TEST_F(AutomationObjectTest, OneObjectAnswersForEachOfItsInterfaces) {
  for (const IID& iid : {IID_IUnknown, IID_IDispatch, kIdentity.interfaceId}) {
    base::ComPtr<IUnknown> asked;
    ASSERT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(static_cast<void*>(asked.Get()), static_cast<void*>(object.Get()));
  }
  void* asked = &asked;
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
}

// A host that finds the error interface asks the system for the error, so it is offered only
// where the system keeps one.
TEST_F(AutomationObjectTest, ErrorInterfaceOnlyWhereTheSystemKeepsErrors) {
  void* asked = &asked;
  const HRESULT hr = object->QueryInterface(IID_ISupportErrorInfo, &asked);
  if (!platform::SystemHasTypeInformation()) {
    EXPECT_EQ(hr, E_NOINTERFACE);
    EXPECT_EQ(asked, nullptr);
    return;
  }
  ASSERT_EQ(hr, S_OK);
  auto* support = static_cast<ISupportErrorInfo*>(asked);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(kIdentity.interfaceId), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IClassFactory), S_FALSE);
  support->Release();
}

TEST_F(AutomationObjectTest, VirtualTableCallsReachTheDriver) {
  LONG channel = 12;
  LONG value = 255;
  VARIANT_BOOL result = 7;
  ASSERT_EQ(object->SetChannel(&channel, &value, &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(driver->channel, 12);
  EXPECT_EQ(driver->value, 255);
  ASSERT_EQ(object->Disable(&result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);

  // A zero and a surrogate pair inside.
  const std::u16string_view titleUnits(u"Show\0 \xD83D\xDE00", 8);
  const base::OleString titleText(titleUnits.begin(), titleUnits.end());
  BSTR title = SysAllocStringLen(titleText.data(), 8);
  BSTR file = SysAllocString(base::Utf8ToOle("Veltrano.out").c_str());
  BSTR titleBefore = title;
  ASSERT_EQ(object->Init(&title, &file, &result), S_OK);
  EXPECT_EQ(title, titleBefore);
  EXPECT_EQ(driver->title, std::string("Show\0 \xF0\x9F\x98\x80", 10));
  EXPECT_EQ(driver->filename, "Veltrano.out");
  SysFreeString(title);
  SysFreeString(file);

  BSTR name = nullptr;
  ASSERT_EQ(object->PluginName(&name), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(name), driver->name);
  SysFreeString(name);

  EXPECT_EQ(object->Term(nullptr), E_POINTER);
  EXPECT_EQ(object->SetChannel(nullptr, &value, &result), E_POINTER);
}

TEST_F(AutomationObjectTest, VirtualTableFailuresCarryTheErrorNumber) {
  VARIANT_BOOL result = 0;
  LONG channel = 600;
  LONG value = 300;
  driver->raise = [] { throw base::SubscriptOutOfRange(); };
  EXPECT_EQ(static_cast<std::uint32_t>(object->SetChannel(&channel, &value, &result)), 0x800A0009u);
  driver->raise = [] { throw std::bad_alloc(); };
  EXPECT_EQ(object->Enable(&result), E_OUTOFMEMORY);
  driver->raise = [] { throw std::logic_error("broken"); };
  EXPECT_TRUE(FAILED(object->Configure(&result)));
  BSTR name = nullptr;
  EXPECT_TRUE(FAILED(object->PluginName(&name)));
  EXPECT_EQ(name, nullptr);
}

TEST_F(AutomationObjectTest, CallsByNameReportTheTypeLibraryAsSource) {
  driver->raise = [] { throw base::TypeMismatch(); };
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO exception{};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(object->Invoke(contract::member::kTerm, IID_NULL, 0x409, DISPATCH_METHOD, &none,
                           &result, &exception, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<std::uint32_t>(exception.scode), 0x800A000Du);
  EXPECT_EQ(base::OleToUtf8(exception.bstrSource), "Veltrano");
  EXPECT_EQ(base::OleToUtf8(exception.bstrDescription), "Type mismatch");
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
}

}  // namespace
}  // namespace dmx::test
