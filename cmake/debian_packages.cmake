# The Debian packages of the Linux build (DMX_DEBIAN_PACKAGES, configured with the prefix /usr),
# made by `cpack -G DEB` from the components of the install rules (script/package does both):
#
#   dmx-output-plugins   component plugins: the two plug-ins, their platform library, dmxhost
#   dmxmon               component dmxmon
#   dmxnode              component dmxnode, with the service dmxnode.service that runs it as
#                        the user dmxnode (made by systemd-sysusers) and reads its options from
#                        /etc/default/dmxnode
#   scenara-dissector    component dissector, in Wireshark's own folder for Lua plug-ins
#
# Each package also gets /usr/share/doc/PACKAGE/copyright and changelog.gz (from LICENSE and
# CHANGELOG.md), each program its man page (help2man, from its --help and --version). Those
# rules and the service's files are EXCLUDE_FROM_ALL: a plain `cmake --install` leaves them out.
# Dependencies on libraries come from dpkg-shlibdeps; what is shipped is stripped as Debian strips
# (cmake/debian_strip.cmake).

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "DMX_DEBIAN_PACKAGES needs -DCMAKE_INSTALL_PREFIX=/usr")
endif()
if(NOT TARGET dmxnode)
  message(FATAL_ERROR "DMX_DEBIAN_PACKAGES needs OLA's client library (libola-dev) for dmxnode")
endif()
find_program(DMX_HELP2MAN help2man REQUIRED)
find_program(DMX_GZIP gzip REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
pkg_get_variable(dmx_unit_dir systemd systemdsystemunitdir)
pkg_get_variable(dmx_sysusers_dir systemd sysusersdir)
if(NOT dmx_unit_dir)
  set(dmx_unit_dir /lib/systemd/system)
endif()
if(NOT dmx_sysusers_dir)
  set(dmx_sysusers_dir /usr/lib/sysusers.d)
endif()

set(DMX_DEB_MAINTAINER "The DMX output plug-ins developers <dmx-output-plugins@example.org>"
    CACHE STRING "The Maintainer of the Debian packages, NAME <ADDRESS>")
set(dmx_source dmx-output-plugins)
set(dmx_packaging ${PROJECT_SOURCE_DIR}/packaging/debian)
set(dmx_out ${CMAKE_BINARY_DIR}/debian)

# What every package carries, and each program's man page.
add_custom_command(
  OUTPUT ${dmx_out}/copyright
  COMMAND Python3::Interpreter ${dmx_packaging}/debian_copyright.py --name ${dmx_source}
          ${PROJECT_SOURCE_DIR}/LICENSE ${dmx_out}/copyright
  DEPENDS ${dmx_packaging}/debian_copyright.py ${PROJECT_SOURCE_DIR}/LICENSE VERBATIM)
add_custom_command(
  OUTPUT ${dmx_out}/changelog.gz
  COMMAND Python3::Interpreter ${dmx_packaging}/debian_changelog.py --source ${dmx_source}
          --maintainer ${DMX_DEB_MAINTAINER} ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${dmx_out}/changelog
  COMMAND ${DMX_GZIP} -9nf ${dmx_out}/changelog
  DEPENDS ${dmx_packaging}/debian_changelog.py ${PROJECT_SOURCE_DIR}/CHANGELOG.md VERBATIM)
set(dmx_documents ${dmx_out}/copyright ${dmx_out}/changelog.gz)
set(dmx_summary_dmxhost "reference host of the DMX output plug-ins")
set(dmx_summary_dmxmon "receiver and monitor of the network DMX output plug-in")
set(dmx_summary_dmxnode "network DMX output plug-in's frames onto an OLA universe")
# dmxmon's own --help names its commands; each command's --help goes into the page too.
add_custom_command(
  OUTPUT ${dmx_out}/dmxmon.h2m
  COMMAND Python3::Interpreter ${dmx_packaging}/command_help.py ${dmx_out}/dmxmon.h2m
          $<TARGET_FILE:dmxmon> listen poll
  DEPENDS dmxmon ${dmx_packaging}/command_help.py VERBATIM)
set(dmx_include_dmxmon --include=${dmx_out}/dmxmon.h2m)
foreach(program dmxhost dmxmon dmxnode)
  add_custom_command(
    OUTPUT ${dmx_out}/${program}.1.gz
    COMMAND ${DMX_HELP2MAN} --no-info --no-discard-stderr "--name=${dmx_summary_${program}}"
            ${dmx_include_${program}} --output=${dmx_out}/${program}.1 $<TARGET_FILE:${program}>
    COMMAND ${DMX_GZIP} -9nf ${dmx_out}/${program}.1
    DEPENDS ${program} $<$<STREQUAL:${program},dmxmon>:${dmx_out}/dmxmon.h2m> VERBATIM)
  list(APPEND dmx_documents ${dmx_out}/${program}.1.gz)
endforeach()
add_custom_target(debian_documents ALL DEPENDS ${dmx_documents})

# package name, component, man page (or none)
set(dmx_packages "dmx-output-plugins plugins dmxhost" "dmxmon dmxmon dmxmon"
                 "dmxnode dmxnode dmxnode" "scenara-dissector dissector -")
foreach(entry IN LISTS dmx_packages)
  separate_arguments(entry UNIX_COMMAND "${entry}")
  list(GET entry 0 package)
  list(GET entry 1 component)
  list(GET entry 2 program)
  install(FILES ${dmx_out}/copyright ${dmx_out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  if(NOT program STREQUAL "-")
    install(FILES ${dmx_out}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

# The service.
set(DMX_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(DMX_SYSCONFDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR})
configure_file(${dmx_packaging}/dmxnode.service.in ${dmx_out}/dmxnode.service @ONLY)
install(FILES ${dmx_out}/dmxnode.service DESTINATION ${dmx_unit_dir}
        COMPONENT dmxnode EXCLUDE_FROM_ALL)
install(FILES ${dmx_packaging}/dmxnode.default DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default
        RENAME dmxnode COMPONENT dmxnode EXCLUDE_FROM_ALL)
install(FILES ${dmx_packaging}/dmxnode.sysusers DESTINATION ${dmx_sysusers_dir}
        RENAME dmxnode.conf COMPONENT dmxnode EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${dmx_source})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DMX_DEB_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/debian-packages)
# The prefix as configured, with DESTDIR: the dissector's install step compares the prefix
# with Wireshark's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_strip.cmake)
set(CPACK_DMX_STRIP ${CMAKE_STRIP})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugins dmxmon dmxnode dissector)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${dmx_source})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PLUGINS_PACKAGE_NAME dmx-output-plugins)
set(CPACK_DEBIAN_PLUGINS_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PLUGINS_PACKAGE_SUGGESTS "dmxmon, dmxnode")
set(CPACK_DEBIAN_PLUGINS_DESCRIPTION "DMX-512 output plug-ins for a lighting-control host
Two output plug-ins, each an in-process server with one class, clsOutputDriver,
that a lighting-control host creates by programmatic identifier and calls by
member name (Init, Enable, SetChannel, Configure, Disable, Term, PluginName):

 * Scenara.out sends the 512-channel universe as one UDP datagram to the
   receiving computer, port 3333, for every channel change, and answers polls;
 * Veltrano.out drives six kinds of DMX interface (ISA cards with firmware
   upload, USB interfaces, a PC card, PCI cards, a parallel-port interface)
   through the interface maker's libraries.

This package holds both plug-ins, the platform library they share with the
host, and dmxhost, the reference host: it registers the plug-ins for the user
and drives them from a script.")

set(CPACK_DEBIAN_DMXMON_PACKAGE_NAME dmxmon)
set(CPACK_DEBIAN_DMXMON_PACKAGE_SECTION net)
set(CPACK_DEBIAN_DMXMON_DESCRIPTION "receiver and monitor of the network DMX output plug-in
dmxmon listens for the frame datagrams that the network plug-in Scenara.out
sends to UDP port 3333, checks each, and shows the universe: a live view on a
terminal, one line per frame when its output goes to a file or pipe. It also
polls the plug-in's socket and prints the answer decoded.")

set(CPACK_DEBIAN_DMXNODE_PACKAGE_NAME dmxnode)
set(CPACK_DEBIAN_DMXNODE_PACKAGE_SECTION electronics)
# Its user is made by systemd-sysusers, which each of these brings.
set(CPACK_DEBIAN_DMXNODE_PACKAGE_DEPENDS
    "systemd | systemd-standalone-sysusers | systemd-sysusers")
set(CPACK_DEBIAN_DMXNODE_PACKAGE_RECOMMENDS ola)
set(CPACK_DEBIAN_DMXNODE_PACKAGE_CONTROL_EXTRA
    "${dmx_packaging}/dmxnode/conffiles;${dmx_packaging}/dmxnode/postinst;${dmx_packaging}/dmxnode/prerm;${dmx_packaging}/dmxnode/postrm")
set(CPACK_DEBIAN_DMXNODE_DESCRIPTION "network DMX output plug-in's frames onto an OLA universe
dmxnode makes this computer the receiving end of the network plug-in
Scenara.out: it hands the levels of every valid frame datagram to a universe
of olad, the daemon of the Open Lighting Architecture on this computer, which
drives the outputs patched to that universe.

The service dmxnode.service runs it as the user dmxnode, after olad, with the
options of /etc/default/dmxnode, and restarts it when it fails.")

set(CPACK_DEBIAN_DISSECTOR_PACKAGE_NAME scenara-dissector)
set(CPACK_DEBIAN_DISSECTOR_PACKAGE_SECTION net)
set(CPACK_DEBIAN_DISSECTOR_PACKAGE_ENHANCES "wireshark, tshark")
# No double quotes in a description: CPack's configuration file does not keep them.
set(CPACK_DEBIAN_DISSECTOR_DESCRIPTION "Wireshark dissector of the network DMX output plug-in
A Lua dissector for Wireshark and tshark of the four datagrams of the network
plug-in Scenara.out: the frame ESDD, the poll ESPP, the poll reply ESPR and
the acknowledgement ESAP, on UDP port 3333 and, recognised by their exact
form, on any port. It is installed in Wireshark's own folder for Lua plug-ins,
where Wireshark finds it when it starts.")

include(CPack)
