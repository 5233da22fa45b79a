# Cross build for 32-bit Windows with Debian's MinGW-w64.
set(DMX_MINGW_TRIPLE i686-w64-mingw32)
set(DMX_MINGW_PROCESSOR x86)
set(DMX_WINE_LIBRARIES /usr/lib/i386-linux-gnu/wine/i386-windows)
set(DMX_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
