#include "platform/win32/win32_module_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/runtime_error.h"
#include "platform/module_files.h"
#include "platform/win32/wide_text.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

namespace fs = std::filesystem;
using test::ProgramFolder;
using test::TemporaryFolder;

// A plug-in's folder is that of its own DLL, wherever the host program is.
TEST(ModuleFilesTest, TheFolderIsThatOfTheDllTheCodeIsIn) {
  TemporaryFolder root(L"module-folder");
  const fs::path plugin = root.Path() / L"Plug-ins Ünter";
  fs::create_directories(plugin);
  fs::copy_file(ProgramFolder() / "dmx_module_probe.dll", plugin / "probe.out.dll");
  HMODULE module = LoadLibraryW((plugin / "probe.out.dll").c_str());
  ASSERT_NE(module, nullptr);
  auto wideFolder = reinterpret_cast<int (*)(wchar_t*, int)>(
      reinterpret_cast<void*>(GetProcAddress(module, "ProbeModuleFolder")));
  auto filesFolder = reinterpret_cast<int (*)(char*, int)>(
      reinterpret_cast<void*>(GetProcAddress(module, "ProbeFilesFolder")));
  ASSERT_NE(wideFolder, nullptr);
  ASSERT_NE(filesFolder, nullptr);
  wchar_t wide[1024] = {};
  char narrow[1024] = {};
  ASSERT_GT(wideFolder(wide, 1024), 0);
  ASSERT_GT(filesFolder(narrow, 1024), 0);
  FreeLibrary(module);
  EXPECT_TRUE(fs::equivalent(fs::path(wide), plugin)) << win32::Narrow(wide);
  EXPECT_EQ(std::string(narrow), win32::Narrow(wide));

  // And this test program's code is in the program.
  EXPECT_TRUE(
      fs::equivalent(fs::path(win32::Widen(win32::Win32ModuleFiles().Folder())), ProgramFolder()));
  EXPECT_TRUE(fs::equivalent(fs::path(win32::Widen(platform::ThisModulePath())).parent_path(),
                             ProgramFolder()));
}

TEST(ModuleFilesTest, FilesAreFoundAndReadWhole) {
  TemporaryFolder root(L"module-files");
  win32::Win32ModuleFiles files;
  const std::string folder = win32::Narrow(root.Path().wstring());
  const std::string path = files.Join(folder, "VTHDMX12.BIN");
  {
    std::ofstream out(root.Path() / "VTHDMX12.BIN", std::ios::binary);
    for (int i = 0; i < 70000; ++i) out.put(static_cast<char>(i * 7));
  }
  EXPECT_TRUE(files.Exists(path));
  EXPECT_FALSE(files.Exists(files.Join(folder, "VTHDMX16.BIN")));
  EXPECT_FALSE(files.Exists(folder)) << "a folder is not a file";
  const std::vector<std::uint8_t> data = files.Read(path);
  ASSERT_EQ(data.size(), 70000u);
  EXPECT_EQ(data[69999], static_cast<std::uint8_t>(69999 * 7));

  const std::string missing = files.Join(folder, "VTHDMX16.BIN");
  try {
    files.Read(missing);
    ADD_FAILURE() << "read";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 75);
    EXPECT_EQ(error.Text().rfind("Path/File access error: '" + missing + "': ", 0), 0u)
        << error.Text();
  }
}

}  // namespace
}  // namespace dmx::test
