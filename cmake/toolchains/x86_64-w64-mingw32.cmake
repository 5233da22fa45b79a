# Cross build for 64-bit Windows with Debian's MinGW-w64.
set(DMX_MINGW_TRIPLE x86_64-w64-mingw32)
set(DMX_MINGW_PROCESSOR AMD64)
set(DMX_WINE_LIBRARIES /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
set(DMX_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
