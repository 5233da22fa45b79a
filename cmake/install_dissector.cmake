# Install step of the Wireshark dissector, run by `cmake --install` and by cpack. The prefix is
# known only now (`cmake --install --prefix` may name another than the configured one): when it
# is Wireshark's own, the dissector goes into the folder Wireshark reads Lua plug-ins from (on
# Debian under the multiarch library folder, not lib/wireshark/plugins); under any other prefix
# Wireshark reads nothing, and it keeps DMX_DISSECTOR_OTHER_DIR below the prefix.
#
# Set before it is included: DMX_DISSECTOR (the file), DMX_WIRESHARK_PREFIX and
# DMX_WIRESHARK_LUA_DIR (cmake/wireshark_folder.cmake), DMX_DISSECTOR_OTHER_DIR (relative).
cmake_path(SET dmx_prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" dmx_prefix "${dmx_prefix}")
if(NOT DMX_WIRESHARK_LUA_DIR STREQUAL "" AND dmx_prefix STREQUAL DMX_WIRESHARK_PREFIX)
  set(dmx_destination "${DMX_WIRESHARK_LUA_DIR}")
else()
  set(dmx_destination "${CMAKE_INSTALL_PREFIX}/${DMX_DISSECTOR_OTHER_DIR}")
endif()
# file(INSTALL) adds DESTDIR and records the file in the install manifest, as every install
# rule does.
file(INSTALL DESTINATION "${dmx_destination}" TYPE FILE FILES "${DMX_DISSECTOR}")
