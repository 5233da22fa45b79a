# Cross build for 32-bit Windows with Debian's MinGW-w64.
#
# The -posix compilers, because only their C++ runtime has std::thread and std::mutex (GoogleTest
# needs them). The C++ runtime, libgcc and winpthreads are linked statically, so every DLL and
# EXE imports system DLLs only and runs where nothing of MinGW is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(DMX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DMX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DMX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DMX_MINGW_TRIPLE}-windres)
# widl compiles the type libraries; the IDL files they import (oaidl.idl) come with Wine's
# headers, the standard type library they reference (stdole2.tlb) with Wine itself.
set(DMX_WIDL ${DMX_MINGW_TRIPLE}-widl)
set(DMX_WIDL_INCLUDE /usr/include/wine/wine/windows)
set(DMX_WIDL_IMPORTLIB_PATH /usr/lib/i386-linux-gnu/wine/i386-windows)

set(CMAKE_FIND_ROOT_PATH /usr/${DMX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(DMX_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${DMX_MINGW_STATIC_RUNTIME})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${DMX_MINGW_STATIC_RUNTIME})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${DMX_MINGW_STATIC_RUNTIME})

# Programs built here run under Wine, each build in its own prefix (see cmake/wine_run).
set(DMX_WINE_LOADER /usr/lib/wine/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine_run ${DMX_WINE_LOADER})
