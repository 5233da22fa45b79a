# What both cross builds for Windows with Debian's MinGW-w64 share. The toolchain file of each
# bitness sets DMX_MINGW_TRIPLE, DMX_MINGW_PROCESSOR, DMX_WINE_LIBRARIES (where Wine keeps the
# Windows side of its libraries) and DMX_WINE_LOADER, then includes this.
#
# The -posix compilers, because only their C++ runtime has std::thread and std::mutex (GoogleTest
# needs them). The C++ runtime, libgcc and winpthreads are linked statically, so every DLL and
# EXE imports system DLLs only and runs where nothing of MinGW is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${DMX_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${DMX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DMX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DMX_MINGW_TRIPLE}-windres)
# widl compiles the type libraries; the IDL files they import (oaidl.idl) come with Wine's
# headers, the standard type library they reference (stdole2.tlb) with Wine itself.
set(DMX_WIDL ${DMX_MINGW_TRIPLE}-widl)
set(DMX_WIDL_INCLUDE /usr/include/wine/wine/windows)
set(DMX_WIDL_IMPORTLIB_PATH ${DMX_WINE_LIBRARIES})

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
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine_run ${DMX_WINE_LOADER})
