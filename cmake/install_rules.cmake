# What `cmake --install` puts where. Only what a user runs: the simulated machine, the tests and
# the benchmarks are never installed.
#
# Windows: the two plug-ins, the user guide and the licence, all in the chosen folder (a host's
# plug-in folder, say), and tools\ with the reference host, the receiver and the samples of the
# Start menu, as the installer and the zips lay them out.
# Linux: the programs in bin/, the platform library in lib/, the plug-ins in a folder of their
# own under lib/ (they are loaded by path, never linked), the dissector in Wireshark's global
# folder for Lua plug-ins under the prefix, the licence with the documentation.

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

  # The samples of the Start menu with Windows line ends, which command scripts need (a label
  # in a script with Unix line ends is not always found). script/package and the installer's
  # tests take them from here, with the programs.
  set(DMX_WINDOWS_SAMPLES_DIR ${CMAKE_BINARY_DIR}/windows-samples)
  set(DMX_WINDOWS_SAMPLES try-network-output.cmd try-network-output.script
                          try-interface-output.cmd try-interface-output.script)
  # The receiver's sample comes with the receiver.
  if(TARGET dmxmon)
    list(APPEND DMX_WINDOWS_SAMPLES watch-network-output.cmd)
  endif()
  file(REMOVE_RECURSE ${DMX_WINDOWS_SAMPLES_DIR})
  set(dmx_samples_installed)
  foreach(sample ${DMX_WINDOWS_SAMPLES})
    set(source ${PROJECT_SOURCE_DIR}/packaging/windows/samples/${sample})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${DMX_WINDOWS_SAMPLES_DIR}/${sample} "${text}")
    list(APPEND dmx_samples_installed ${DMX_WINDOWS_SAMPLES_DIR}/${sample})
  endforeach()
  set(dmx_windows_tools dmxhost)
  if(TARGET dmxmon)
    list(APPEND dmx_windows_tools dmxmon)
  endif()
  install(TARGETS ${dmx_windows_tools} RUNTIME DESTINATION tools)
  install(FILES ${dmx_samples_installed} DESTINATION tools)
  return()
endif()

include(GNUInstallDirs)
set(DMX_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/dmx-output-plugins)

# Each file finds libdmxplatform relative to itself, wherever the tree is installed.
file(RELATIVE_PATH dmx_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH dmx_plugins_to_lib /${DMX_INSTALL_PLUGINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(dmxhost PROPERTIES INSTALL_RPATH "$ORIGIN/${dmx_bin_to_lib}")
set_target_properties(veltrano_out scenara_out PROPERTIES
                      INSTALL_RPATH "$ORIGIN/${dmx_plugins_to_lib}")
# dmxnode is there when OLA's client library was found.
set(dmx_installed_tools dmxmon)
if(TARGET dmxnode)
  list(APPEND dmx_installed_tools dmxnode)
endif()
set_target_properties(dmxplatform ${dmx_installed_tools} PROPERTIES INSTALL_RPATH "")

install(TARGETS dmxhost ${dmx_installed_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS dmxplatform LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS veltrano_out scenara_out LIBRARY DESTINATION ${DMX_INSTALL_PLUGINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/tools/wireshark/scenara_dissector.lua
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/wireshark/plugins)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
