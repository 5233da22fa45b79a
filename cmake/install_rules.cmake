# What `cmake --install` puts where. Only what a user runs: the simulated machine, the tests and
# the benchmarks are never installed.
#
# Windows: the two plug-ins, the user guides and the licence, all in the chosen folder (a host's
# plug-in folder, say), and tools\ with the reference host, the receiver and the samples of the
# Start menu, as the installer and the zips lay them out.
# Linux: the programs in bin/; the plug-ins in a folder of their own under lib/ (they are loaded
# by path, never linked) together with the platform library that they and dmxhost share, which
# is theirs alone (no versioned name, no headers) and so stays out of the linker's folders; the
# dissector where Wireshark reads it (cmake/install_dissector.cmake); the licence with the
# documentation. Each Linux rule names the component, so that the Debian packages
# (cmake/debian_packages.cmake) can take their parts: plugins, dmxmon, dmxnode, dissector.

# The documents shipped to Windows users: the user guide in English and in German, each one HTML
# file with its pictures inside, made from the Markdown sources in docs/ at build time, and the
# licence with Windows line ends so that every Notepad shows it. script/package hands this folder
# to the installer as it is, and the installer ships every file in it.
set(DMX_WINDOWS_DOCS_DIR ${CMAKE_BINARY_DIR}/windows-docs)
set(DMX_WINDOWS_GUIDE_LANGUAGES en de)
set(DMX_WINDOWS_GUIDE_NAME_en "User guide (English).html")
set(DMX_WINDOWS_GUIDE_NAME_de "Benutzerhandbuch (Deutsch).html")
set(DMX_WINDOWS_LICENSE_NAME LICENSE.txt)
set(DMX_WINDOWS_GUIDE_NAMES)
foreach(language IN LISTS DMX_WINDOWS_GUIDE_LANGUAGES)
  list(APPEND DMX_WINDOWS_GUIDE_NAMES "${DMX_WINDOWS_GUIDE_NAME_${language}}")
endforeach()

if(WIN32)
  # Python-Markdown's own command (Debian's python3-markdown).
  find_program(DMX_MARKDOWN_PY markdown_py DOC "Python-Markdown's command, for the user guides")
  dmx_part_found(USER_GUIDES "${DMX_MARKDOWN_PY}" "Python-Markdown (markdown_py)"
                 "the user guides")
  # Whatever an earlier configuration or version left in the folder would be shipped with the
  # rest.
  set(dmx_docs_wanted ${DMX_WINDOWS_LICENSE_NAME})
  if(DMX_WITH_USER_GUIDES)
    list(APPEND dmx_docs_wanted ${DMX_WINDOWS_GUIDE_NAMES})
  endif()
  file(GLOB dmx_docs_present RELATIVE ${DMX_WINDOWS_DOCS_DIR} ${DMX_WINDOWS_DOCS_DIR}/*)
  foreach(name IN LISTS dmx_docs_present)
    if(NOT name IN_LIST dmx_docs_wanted)
      file(REMOVE_RECURSE "${DMX_WINDOWS_DOCS_DIR}/${name}")
    endif()
  endforeach()

  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${DMX_WINDOWS_DOCS_DIR}/${DMX_WINDOWS_LICENSE_NAME}
                 @ONLY NEWLINE_STYLE CRLF)
  set(dmx_windows_docs ${DMX_WINDOWS_DOCS_DIR}/${DMX_WINDOWS_LICENSE_NAME})
  if(DMX_WITH_USER_GUIDES)
    set(dmx_guide_pictures ${PROJECT_SOURCE_DIR}/docs/card-dialog.png
                           ${PROJECT_SOURCE_DIR}/docs/network-dialog.png)
    foreach(language IN LISTS DMX_WINDOWS_GUIDE_LANGUAGES)
      set(source ${PROJECT_SOURCE_DIR}/docs/windows-user-guide.${language}.md)
      set(guide "${DMX_WINDOWS_DOCS_DIR}/${DMX_WINDOWS_GUIDE_NAME_${language}}")
      add_custom_command(
        OUTPUT ${guide}
        COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/user_guide_html.py
                --markdown-py ${DMX_MARKDOWN_PY} --language ${language}
                --version ${PROJECT_VERSION} --pictures ${PROJECT_SOURCE_DIR}/docs
                --output ${guide} ${source}
        DEPENDS ${source} ${dmx_guide_pictures} ${PROJECT_SOURCE_DIR}/cmake/user_guide_html.py
        COMMENT "Writing ${DMX_WINDOWS_GUIDE_NAME_${language}}"
        VERBATIM)
      list(APPEND dmx_windows_docs ${guide})
    endforeach()
  endif()
  add_custom_target(windows_docs ALL DEPENDS ${dmx_windows_docs})

  install(TARGETS dmx_cardout_plugin dmx_netout_plugin LIBRARY DESTINATION . RUNTIME DESTINATION .)
  install(FILES ${dmx_windows_docs} DESTINATION .)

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

# dmxhost finds libdmxplatform relative to itself, wherever the tree is installed; the plug-ins
# have it beside them.
file(RELATIVE_PATH dmx_bin_to_plugins /${CMAKE_INSTALL_BINDIR} /${DMX_INSTALL_PLUGINDIR})
set_target_properties(dmxhost PROPERTIES INSTALL_RPATH "$ORIGIN/${dmx_bin_to_plugins}")
set_target_properties(dmx_cardout_plugin dmx_netout_plugin PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(dmx_posix_system dmxmon PROPERTIES INSTALL_RPATH "")

install(TARGETS dmxhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT plugins)
install(TARGETS dmx_posix_system dmx_cardout_plugin dmx_netout_plugin
        LIBRARY DESTINATION ${DMX_INSTALL_PLUGINDIR} COMPONENT plugins)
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
