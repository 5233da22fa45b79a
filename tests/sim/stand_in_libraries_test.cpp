// The stand-in libraries as the card plug-in uses them: loaded by file name from the binaries'
// folder, functions bound by name, and all of them on this process's one machine.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

// sim-bin/, beside the build's bin/.
std::string SimFolder() {
  // Without DMX_BIN_DIR the folder is taken relative to the current directory, so the tests must
  // then be started from a directory beside sim-bin.
  const char* folder = std::getenv("DMX_BIN_DIR");
  return std::string(folder != nullptr ? folder : ".") + "/../sim-bin";
}

// Owns one dlopen handle and closes it at the end of the scope. Copying is ruled out because two
// owners would close the same handle twice. Functions obtained from Bind should be used only while
// the object lives.
class Library {
 public:
  // RTLD_NOW resolves the library's functions at load, so an unresolved one shows up here as a
  // null handle rather than at a later call.
  explicit Library(const std::string& name)
      : handle_(dlopen((SimFolder() + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  template <typename Function>
  Function Bind(const char* name) const {
    // The type is taken on the caller's word, so the signature given must match the exported
    // function exactly. An unknown name gives null. Check Loaded() first: with glibc a null handle
    // makes dlsym search the global scope instead of failing.
    return reinterpret_cast<Function>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

using StandInLibrariesTest = SimTest;

TEST_F(StandInLibrariesTest, PortIoLibraryReachesTheCards) {
  Library library("libdlportio.so");
  ASSERT_TRUE(library.Loaded()) << dlerror();
  auto read = library.Bind<std::uint8_t (*)(std::uint32_t)>("DlPortReadPortUchar");
  auto write = library.Bind<void (*)(std::uint32_t, std::uint8_t)>("DlPortWritePortUchar");
  ASSERT_NE(read, nullptr);
  ASSERT_NE(write, nullptr);

  ASSERT_EQ(DmxSimAddIsaCard(320, DMXSIM_MODEL_1512C), 0);
  // The same register window as WriteCardMemory, through the library: 255 and 3 select address
  // 1023, then 170 is stored and read back.
  write(320, 255);
  write(321, 3);
  write(322, 170);
  EXPECT_EQ(read(322), 170);
  EXPECT_EQ(read(256), 0xFF);
  // Three writes and two reads; the read at 256, where no card was added, counts as well.
  EXPECT_EQ(DmxSimGetRecordCount(), 5);
}

TEST_F(StandInLibrariesTest, UsbLibraryReachesTheInterface) {
  Library library("libUSBDMXVB.so");
  ASSERT_TRUE(library.Loaded()) << dlerror();
  auto command =
      library.Bind<std::int32_t (*)(std::int32_t, std::int32_t, std::uint8_t*)>("DasHardCommand");
  ASSERT_NE(command, nullptr);

  // Set by a direct call but answered through the loaded library, which works only if both reach
  // the same machine.
  DmxSimSetUsbIdentification(1);
  std::uint8_t zero = 0;
  EXPECT_EQ(command(1, 0, &zero), 1);
  std::array<std::uint8_t, 512> frame{};
  // The last byte is the marker, so a frame cut anywhere short of 512 would be noticed.
  frame[511] = 42;
  command(4, 512, frame.data());
  DmxSimUsbState state{};
  DmxSimGetUsbState(&state);
  EXPECT_EQ(state.lastFrame[511], 42);
}

TEST_F(StandInLibrariesTest, CardLibraryTakesArgumentsByReference) {
  Library library("libdmxcrd32.so");
  ASSERT_TRUE(library.Loaded()) << dlerror();
  using Call = void (*)(std::int32_t*, std::int32_t*, std::int32_t*);
  auto init = library.Bind<Call>("DMXINIT");
  auto drive = library.Bind<Call>("DMXDRIVE");
  auto drive2 = library.Bind<Call>("DMXDRIVE2");
  auto send = library.Bind<void (*)(std::int32_t*, std::int32_t*)>("DMXSEND");
  ASSERT_TRUE(init && drive && drive2 && send);

  std::int32_t address = 8, size = 512, zero = 0, one = 1;
  init(&address, &size, &zero);
  drive(&address, &zero, &one);
  // A null argument appears as 0 in the record line.
  drive2(&address, nullptr, &zero);
  std::array<std::int32_t, 512> levels{};
  levels[0] = 255;
  // The line shows just the first two levels, so the frame itself is checked through the library
  // state.
  send(&address, levels.data());

  EXPECT_EQ(RecordLines(),
            (std::vector<std::string>{"DMXINIT(8, 512, 0)", "DMXDRIVE(8, 0, 1)",
                                      "DMXDRIVE2(8, 0, 0)", "DMXSEND(8, levels 255 0 ...)"}));
  DmxSimLibraryState state{};
  DmxSimGetLibraryState(&state);
  EXPECT_EQ(state.lastFrame[0], 255);
}

// A file that can't be opened yields an empty vector, which then fails the comparison with the
// expected image.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(StandInLibrariesTest, FirmwareFilesLieBesideTheLibrariesAndStartTheirCards) {
  const struct {
    const char* file;
    std::int32_t image;
    std::int32_t model;
    std::int32_t id;
  } cases[] = {{"VTHDMX12.BIN", 12, DMXSIM_MODEL_1512A, 128},
               {"VTHDMX16.BIN", 16, DMXSIM_MODEL_1512B, 1},
               {"VTHDMX17.BIN", 17, DMXSIM_MODEL_1512C, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto bytes = ReadFile(std::filesystem::path(SimFolder()) / c.file);
    EXPECT_EQ(bytes, FirmwareImage(c.image));
    // Each round needs an empty machine, as every model is placed at the same base address, 256.
    DmxSimReset();
    ASSERT_EQ(DmxSimAddIsaCard(256, c.model), 0);
    Upload(256, bytes);
    // Port 259 is base + 3. The 1512C is started by writing to it, the other two models by reading
    // it.
    if (c.model == DMXSIM_MODEL_1512C) {
      DmxSimWritePort(259, 0);
    } else {
      DmxSimReadPort(259);
    }
    // The id is looked up at card address 1017 after the start; it differs per model, so a
    // mixed-up image or model shows.
    EXPECT_EQ(ReadCardMemory(256, 1017), c.id);
  }
}

TEST_F(StandInLibrariesTest, FirmwareFilesAreWrittenOnRequest) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("dmxsim-firmware-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ASSERT_EQ(DmxSimWriteFirmwareFiles(folder.c_str()), 0) << LastError();
  EXPECT_EQ(ReadFile(folder / "VTHDMX17.BIN"), FirmwareImage(17));
  std::filesystem::remove_all(folder);
  // With the folder removed the call must fail, which also shows that it doesn't create the folder
  // itself.
  EXPECT_EQ(DmxSimWriteFirmwareFiles(folder.c_str()), -1);
  EXPECT_EQ(DmxSimMakeFirmwareImage(13, nullptr, 0), -1);
}

}  // namespace
}  // namespace dmx::test
