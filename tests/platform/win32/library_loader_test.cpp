#include "platform/win32/win32_library_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "platform/win32/wide_text.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;
using test::ProgramFolder;
using test::TemporaryFolder;

constexpr char kProbe[] = "dmx_module_probe.dll";

std::int32_t LoadError(win32::Win32LibraryLoader& loader, const std::string& name) {
  try {
    loader.Load(name);
  } catch (const base::RuntimeError& error) {
    return error.Number();
  }
  return 0;
}

// The plug-in's folder and a current directory elsewhere, each with libraries of its own.
class LibraryLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(plugin_);
    fs::create_directories(current_);
    fs::copy_file(ProgramFolder() / kProbe, plugin_ / "dmxprobe.dll");
    fs::copy_file(ProgramFolder() / kProbe, current_ / "dmxcwdonly.dll");
    // The file exists but is no PE image, so finding it works and loading it fails. The valid DLL
    // of the same name in the current directory would load if the search went on after that
    // failure.
    std::ofstream(plugin_ / "dmxbroken.dll") << "not a library";
    fs::copy_file(ProgramFolder() / kProbe, current_ / "dmxbroken.dll");
    // The current directory belongs to the whole process, so it is kept for TearDown; otherwise
    // later tests would run in this test's folder.
    GetCurrentDirectoryW(MAX_PATH, previous_);
    ASSERT_TRUE(SetCurrentDirectoryW(current_.c_str()));
  }
  void TearDown() override { SetCurrentDirectoryW(previous_); }

  // One per test: the libraries a test loads stay loaded, and their files with them.
  TemporaryFolder root_{L"library-search-" + std::to_wstring(++folders_)};
  fs::path plugin_ = root_.Path() / L"plug-in ä";
  fs::path current_ = root_.Path() / L"current";
  wchar_t previous_[MAX_PATH] = {};
  static inline int folders_ = 0;
  std::vector<std::string> traces_;
  win32::Win32LibraryLoader loader_{plugin_.wstring(),
                                    [this](const std::string& text) { traces_.push_back(text); }};
};

TEST_F(LibraryLoaderTest, ALibraryInThePluginsFolderIsLoadedByItsBaseName) {
  auto library = loader_.Load("dmxprobe");
  auto answer = reinterpret_cast<int (*)()>(library->Bind("ProbeAnswer"));
  EXPECT_EQ(answer(), 42);
  try {
    library->Bind("DasHardCommand");
    ADD_FAILURE() << "bound";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 453);
    EXPECT_EQ(error.Text(), "Can't find DLL entry point DasHardCommand in dmxprobe.dll");
  }
}

TEST_F(LibraryLoaderTest, ALibraryInTheCurrentDirectoryIsNeverLoaded) {
  // The file is a loadable DLL, so only the choice of searched folders can make this fail.
  EXPECT_EQ(LoadError(loader_, "dmxcwdonly"), 48);
  ASSERT_FALSE(traces_.empty());
  EXPECT_THAT(traces_.back(), HasSubstr("dmxcwdonly.dll"));
}

// The plug-in's own copy that cannot be loaded is not replaced by one found elsewhere.
TEST_F(LibraryLoaderTest, ABrokenCopyInThePluginsFolderIsAnError) {
  EXPECT_EQ(LoadError(loader_, "dmxbroken"), 48);
  // The system's message names the file where its text has an insert for it.
  ASSERT_FALSE(traces_.empty());
  const std::string path = win32::Narrow((plugin_ / L"dmxbroken.dll").wstring());
  EXPECT_EQ(traces_.back().find('%'), std::string::npos) << traces_.back();
  EXPECT_TRUE(traces_.back().starts_with("LoadLibraryExW " + path + ": ")) << traces_.back();
}

TEST(SystemMessageTest, InsertsNameTheSubject) {
  const struct {
    const char* text;
    const char* subject;
    const char* expanded;
  } cases[] = {
      {"Bad EXE format for %1", "C:\\p\\a.dll", "Bad EXE format for C:\\p\\a.dll"},
      {"%1 is not a valid application", "", "(not named) is not a valid application"},
      {"%1!s! and %2 and %12", "x", "x and x and x"},
      {"100% done, %0", "x", "100% done, %0"},
      {"ends with %", "x", "ends with %"},
      {"", "x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::ExpandMessageInserts(c.text, c.subject), c.expanded) << c.text;
  }
  EXPECT_EQ(win32::SystemMessage(ERROR_BAD_EXE_FORMAT, "a.dll").find('%'), std::string::npos);
}

TEST_F(LibraryLoaderTest, SystemLibrariesAreFoundByTheSafeSearch) {
  auto library = loader_.Load("kernel32");
  EXPECT_NE(library->Bind("GetTickCount"), nullptr);
  EXPECT_EQ(LoadError(loader_, "dmx-no-such-library"), 48);
}

// A library that may come from the plug-in's folder alone is not taken from System32.
TEST_F(LibraryLoaderTest, APluginFolderOnlyLibraryIsLookedForNowhereElse) {
  EXPECT_EQ(loader_.TryLoad("kernel32", platform::LibrarySearch::kPluginFolderOnly), nullptr);
  EXPECT_EQ(LoadError(loader_, "dmxbroken"), 48);
  auto library = loader_.TryLoad("dmxprobe", platform::LibrarySearch::kPluginFolderOnly);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->FileName(), "dmxprobe.dll");
  EXPECT_NE(library->TryBind("ProbeAnswer"), nullptr);
  EXPECT_EQ(library->TryBind("IsInpOutDriverOpen"), nullptr);
}

TEST_F(LibraryLoaderTest, TheTraceNamesTheFolderALibraryWasTakenFrom) {
  loader_.Load("dmxprobe");
  ASSERT_FALSE(traces_.empty());
  EXPECT_EQ(traces_.back(), "library dmxprobe.dll taken from " + win32::Narrow(plugin_.wstring()));
  loader_.Load("kernel32");
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(
      CompareStringOrdinal(
          win32::Widen(traces_.back()).c_str(), -1,
          (L"library kernel32.dll taken from " + std::wstring(system, length)).c_str(), -1, TRUE),
      CSTR_EQUAL)
      << traces_.back();
}

TEST(LibraryFileNameTest, ABaseNameGetsTheSystemsSuffix) {
  EXPECT_EQ(win32::LibraryFileName("dlportio"), "dlportio.dll");
  EXPECT_EQ(win32::LibraryFileName("USBDMXVB"), "USBDMXVB.dll");
  EXPECT_EQ(win32::LibraryFileName("USBDMXVB.DLL"), "USBDMXVB.DLL");
}

}  // namespace
}  // namespace dmx::test
