# What `cmake --install` puts where. Only what a user runs: the simulated machine, the tests and
# the benchmarks are never installed.
#
# Windows: the two plug-ins, the user guide and the licence, all in the chosen folder (a host's
# plug-in folder, say), as the installer and the zips lay them out.
# Linux: the programs in bin/; the plug-ins in a folder of their own under lib/ (they are loaded
# by path, never linked) together with the platform library that they and dmxhost share, which
# is theirs alone (no versioned name, no headers) and so stays out of the linker's folders; the
# dissector where Wireshark reads it (cmake/install_dissector.cmake); the licence with the
# documentation. Each Linux rule names the component, so that the Debian packages
# (cmake/debian_packages.cmake) can take their parts: plugins, dmxmon, dmxnode, dissector.

# The documents shipped to Windows users, with Windows line ends so every Notepad shows them.
# script/package hands this folder to the installer as it is.
set(DMX_WINDOWS_DOCS_DIR ${CMAKE_BINARY_DIR}/windows-docs)
set(DMX_WINDOWS_GUIDE_NAME user-guide.txt)
set(DMX_WINDOWS_LICENSE_NAME LICENSE.txt)

if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/docs/windows-user-guide.md
                 ${DMX_WINDOWS_DOCS_DIR}/${DMX_WINDOWS_GUIDE_NAME} @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${DMX_WINDOWS_DOCS_DIR}/${DMX_WINDOWS_LICENSE_NAME}
                 @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS veltrano_out scenara_out LIBRARY DESTINATION . RUNTIME DESTINATION .)
  install(FILES ${DMX_WINDOWS_DOCS_DIR}/${DMX_WINDOWS_GUIDE_NAME}
                ${DMX_WINDOWS_DOCS_DIR}/${DMX_WINDOWS_LICENSE_NAME} DESTINATION .)
  return()
endif()

include(GNUInstallDirs)
set(DMX_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/dmx-output-plugins)

# dmxhost finds libdmxplatform relative to itself, wherever the tree is installed; the plug-ins
# have it beside them.
file(RELATIVE_PATH dmx_bin_to_plugins /${CMAKE_INSTALL_BINDIR} /${DMX_INSTALL_PLUGINDIR})
set_target_properties(dmxhost PROPERTIES INSTALL_RPATH "$ORIGIN/${dmx_bin_to_plugins}")
set_target_properties(veltrano_out scenara_out PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(dmxplatform dmxmon PROPERTIES INSTALL_RPATH "")

install(TARGETS dmxhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT plugins)
install(TARGETS dmxplatform veltrano_out scenara_out LIBRARY DESTINATION ${DMX_INSTALL_PLUGINDIR}
        COMPONENT plugins)
install(TARGETS dmxmon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dmxmon)
# dmxnode is there when OLA's client library was found.
if(TARGET dmxnode)
  set_target_properties(dmxnode PROPERTIES INSTALL_RPATH "")
  install(TARGETS dmxnode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dmxnode)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/wireshark_folder.cmake)
set(DMX_DISSECTOR_OTHER_DIR ${CMAKE_INSTALL_LIBDIR}/wireshark/plugins)
install(CODE "set(DMX_DISSECTOR \"${PROJECT_SOURCE_DIR}/tools/wireshark/scenara_dissector.lua\")
set(DMX_WIRESHARK_PREFIX \"${DMX_WIRESHARK_PREFIX}\")
set(DMX_WIRESHARK_LUA_DIR \"${DMX_WIRESHARK_LUA_DIR}\")
set(DMX_DISSECTOR_OTHER_DIR \"${DMX_DISSECTOR_OTHER_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/install_dissector.cmake\")" COMPONENT dissector)

# The Debian packages carry the licence in each copyright file instead.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
