# What `cmake --install` puts where. Only what a user runs: the simulated machine, the tests and
# the benchmarks are never installed.
#
# Windows: the two plug-ins, the user guides and the licence, all in the chosen folder (a host's
# plug-in folder, say), as the installer and the zips lay them out.
# Linux: the programs in bin/, the platform library in lib/, the plug-ins in a folder of their
# own under lib/ (they are loaded by path, never linked), the dissector in Wireshark's global
# folder for Lua plug-ins under the prefix, the licence with the documentation.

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

  install(TARGETS veltrano_out scenara_out LIBRARY DESTINATION . RUNTIME DESTINATION .)
  install(FILES ${dmx_windows_docs} DESTINATION .)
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
