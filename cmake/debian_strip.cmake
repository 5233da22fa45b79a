# Run by cpack once the packages' files are staged (CPACK_PRE_BUILD_SCRIPTS): strips every ELF
# file as Debian's own packaging does, the compiler's .comment and .note sections with the
# symbols, and for shared objects all symbols that linking does not need.
file(GLOB_RECURSE dmx_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(dmx_file IN LISTS dmx_files)
  if(IS_SYMLINK "${dmx_file}")
    continue()
  endif()
  file(READ "${dmx_file}" dmx_magic LIMIT 4 HEX)
  if(NOT dmx_magic STREQUAL "7f454c46")
    continue()
  endif()
  set(dmx_options --remove-section=.comment --remove-section=.note)
  if(dmx_file MATCHES "\\.so(\\.[0-9.]+)?$")
    list(APPEND dmx_options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_DMX_STRIP}" ${dmx_options} "${dmx_file}"
                  RESULT_VARIABLE dmx_status ERROR_VARIABLE dmx_error)
  if(NOT dmx_status EQUAL 0)
    message(FATAL_ERROR "strip ${dmx_file}: ${dmx_error}")
  endif()
endforeach()
