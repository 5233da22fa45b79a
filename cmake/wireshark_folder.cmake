# Where Wireshark reads Lua plug-ins: its global Lua plug-in folder as tshark reports it
# (`tshark -G folders`), else the plug-in folder of its pkg-config file (`plugindir`, which it
# searches too), each with the prefix Wireshark was installed under. A cross build asks only the
# target's pkg-config: the build machine's tshark speaks for another architecture.
#
# Sets DMX_WIRESHARK_PREFIX and DMX_WIRESHARK_LUA_DIR, absolute and without a trailing slash, or
# both empty when nothing tells or the folder does not lie under that prefix.
set(DMX_WIRESHARK_PREFIX "")
set(DMX_WIRESHARK_LUA_DIR "")

# dmx_folder_text(OUT PATH): PATH normalised, without a trailing slash ("/" becomes "").
function(dmx_folder_text out path)
  cmake_path(SET path NORMALIZE "${path}")
  string(REGEX REPLACE "/+$" "" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(dmx_lua_dir "")
set(dmx_lua_prefix "")
set(dmx_lua_source "")
if(NOT CMAKE_CROSSCOMPILING)
  find_program(DMX_TSHARK tshark DOC "tshark, asked where Wireshark reads Lua plug-ins")
  mark_as_advanced(DMX_TSHARK)
  if(DMX_TSHARK)
    execute_process(COMMAND ${DMX_TSHARK} -G folders OUTPUT_VARIABLE dmx_folders
                    ERROR_QUIET RESULT_VARIABLE dmx_status TIMEOUT 30)
    # "Program:" is the folder of tshark itself, bin/ under Wireshark's prefix.
    if(dmx_status EQUAL 0 AND dmx_folders MATCHES "(^|\n)Global Lua Plugins:[ \t]*([^\n]+)")
      set(dmx_lua_dir "${CMAKE_MATCH_2}")
      if(dmx_folders MATCHES "(^|\n)Program:[ \t]*([^\n]+)")
        cmake_path(GET CMAKE_MATCH_2 PARENT_PATH dmx_lua_prefix)
      endif()
      set(dmx_lua_source "tshark -G folders")
    endif()
  endif()
endif()
if(dmx_lua_dir STREQUAL "" AND PKG_CONFIG_FOUND)
  pkg_check_modules(DMX_WIRESHARK_PC QUIET wireshark)
  if(DMX_WIRESHARK_PC_FOUND)
    pkg_get_variable(dmx_lua_dir wireshark plugindir)
    pkg_get_variable(dmx_lua_prefix wireshark prefix)
    set(dmx_lua_source "wireshark.pc")
  endif()
endif()

if(NOT dmx_lua_dir STREQUAL "" AND NOT dmx_lua_prefix STREQUAL "")
  dmx_folder_text(dmx_lua_dir "${dmx_lua_dir}")
  dmx_folder_text(dmx_lua_prefix "${dmx_lua_prefix}")
  string(FIND "${dmx_lua_dir}/" "${dmx_lua_prefix}/" dmx_at)
  if(dmx_at EQUAL 0)
    set(DMX_WIRESHARK_PREFIX "${dmx_lua_prefix}")
    set(DMX_WIRESHARK_LUA_DIR "${dmx_lua_dir}")
    message(STATUS "Wireshark reads Lua plug-ins from ${DMX_WIRESHARK_LUA_DIR} "
                   "(prefix ${DMX_WIRESHARK_PREFIX}; ${dmx_lua_source})")
  endif()
endif()
