# Cross build for 64-bit ARM Linux (a Raspberry Pi as the receiving computer) with Debian's cross
# compiler (crossbuild-essential-arm64) and the :arm64 development packages, which
# script/bootstrap-arm64 installs:
#
#   cmake -S . -B build/arm64 -G Ninja --toolchain cmake/toolchains/aarch64-linux-gnu.cmake \
#         -DDMX_BUILD_TESTS=OFF
#
# The target's libraries are where Debian's multiarch puts them (/usr/lib/aarch64-linux-gnu), so
# the search keeps the build machine's root, and pkg-config is the target's (Debian's wrapper
# reads only the arm64 packages' files).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DMX_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${DMX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DMX_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${DMX_CROSS_TRIPLE})
set(PKG_CONFIG_EXECUTABLE ${DMX_CROSS_TRIPLE}-pkg-config CACHE FILEPATH "The target's pkg-config")

# OLA's development package cannot be installed for arm64 beside the build machine's (it depends
# on OLA's programs, which are not multi-arch); script/bootstrap-arm64 unpacks its files into
# this folder, and its libraries (libola1:arm64) are installed as usual.
set(DMX_ARM64_OLA_DIR ${CMAKE_CURRENT_LIST_DIR}/../../build/arm64-ola
    CACHE PATH "OLA's development files for arm64, unpacked")
if(EXISTS ${DMX_ARM64_OLA_DIR}/usr/lib/${DMX_CROSS_TRIPLE}/pkgconfig/libola.pc)
  set(dmx_ola_pc ${DMX_ARM64_OLA_DIR}/usr/lib/${DMX_CROSS_TRIPLE}/pkgconfig)
  if(NOT "$ENV{PKG_CONFIG_PATH}" STREQUAL "")
    string(APPEND dmx_ola_pc ":$ENV{PKG_CONFIG_PATH}")
  endif()
  set(ENV{PKG_CONFIG_PATH} "${dmx_ola_pc}")
endif()

# Programs of the target run under qemu's user-mode emulation where it is installed (qemu-user).
find_program(DMX_QEMU_AARCH64 qemu-aarch64)
if(DMX_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DMX_QEMU_AARCH64} -L /usr/${DMX_CROSS_TRIPLE})
endif()
