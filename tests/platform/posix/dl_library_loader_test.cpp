// Outside libraries on Linux: where each is looked for, what ends the search, and the trace of
// the folder a library was taken from.
#include "platform/posix/dl_library_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

namespace fs = std::filesystem;

class DlLibraryLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(plugin_);
    for (const char* file : {"libdlportio.so", "libdmxsim.so"}) {
      fs::copy_file(fs::path(test::SimDir()) / file, plugin_ / file);
    }
    test::TempHome::Write(plugin_ / "libbroken.so", "not a library");
  }

  test::TempHome home_;
  fs::path plugin_ = home_.Root() / "plugin";
  std::vector<std::string> traces_;
  posix::DlLibraryLoader loader_{plugin_.string(),
                                 [this](const std::string& text) { traces_.push_back(text); }};
};

TEST_F(DlLibraryLoaderTest, TheTraceNamesTheFolderALibraryWasTakenFrom) {
  auto library = loader_.TryLoad("dlportio", platform::LibrarySearch::kPluginFolderOnly);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->FileName(), "libdlportio.so");
  EXPECT_NE(library->TryBind("DlPortReadPortUchar"), nullptr);
  EXPECT_EQ(library->TryBind("IsInpOutDriverOpen"), nullptr);
  EXPECT_EQ(traces_,
            std::vector<std::string>{"library libdlportio.so taken from " + plugin_.string()});
}

// Not there is no error: the caller may have another library to try. A copy that is there but
// cannot be loaded is, and nothing else is looked for.
TEST_F(DlLibraryLoaderTest, AMissingLibraryIsNoneAndABrokenOneAnError) {
  EXPECT_EQ(loader_.TryLoad("dmx-not-there", platform::LibrarySearch::kPluginFolderOnly), nullptr);
  ASSERT_EQ(traces_.size(), 1u);
  EXPECT_EQ(traces_[0].find("dlopen " + (plugin_ / "libdmx-not-there.so").string() + ": "), 0u)
      << traces_[0];
  EXPECT_EQ(traces_[0].find(';'), std::string::npos) << "looked for nowhere else";

  EXPECT_EQ(loader_.TryLoad("dmx-not-there", platform::LibrarySearch::kPluginFolderThenSystem),
            nullptr);
  EXPECT_NE(traces_.back().find("; libdmx-not-there.so: "), std::string::npos) << traces_.back();

  try {
    loader_.TryLoad("broken", platform::LibrarySearch::kPluginFolderThenSystem);
    ADD_FAILURE() << "loaded";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 48);
  }
  EXPECT_EQ(traces_.back().find(';'), std::string::npos) << traces_.back();
}

}  // namespace
}  // namespace dmx::test
