# Where `cmake --install` puts the programs and their files. Two layouts,
# chosen by ZEVRO_INSTALL_LAYOUT when the build is configured:
#
#   portable  everything in the prefix itself, which is the program
#             directory: `cmake --install build --prefix DIR` (the default).
#   debian    the Debian package's layout below the prefix /usr
#             (tools/package.sh): the commands users type in bin/, the
#             programs of the program directory in lib/zevro/, their data in
#             share/zevro/ (linked from lib/zevro/), desktop entries, icons,
#             man pages, message catalogues and docs in share/.
#
# packaging/CMakeLists.txt names what is installed, one line per program or
# file, with the functions below.
set(ZEVRO_INSTALL_LAYOUT portable CACHE STRING "Install layout: portable or debian")
set_property(CACHE ZEVRO_INSTALL_LAYOUT PROPERTY STRINGS portable debian)
if(ZEVRO_INSTALL_LAYOUT STREQUAL "portable")
  set(ZEVRO_INSTALL_COMMAND_DIR .)
  set(ZEVRO_INSTALL_PROGRAM_DIR .)
  set(ZEVRO_INSTALL_DATA_DIR .)
  set(ZEVRO_INSTALL_LOCALE_DIR locale)
elseif(ZEVRO_INSTALL_LAYOUT STREQUAL "debian")
  set(ZEVRO_INSTALL_COMMAND_DIR bin)
  set(ZEVRO_INSTALL_PROGRAM_DIR lib/zevro)
  set(ZEVRO_INSTALL_DATA_DIR share/zevro)
  set(ZEVRO_INSTALL_LOCALE_DIR share/locale)
else()
  message(FATAL_ERROR "ZEVRO_INSTALL_LAYOUT is portable or debian, not ${ZEVRO_INSTALL_LAYOUT}")
endif()

# The marker file of a per-user program directory: the launchers write it,
# and a program takes the path it was started by as its own only in a
# directory that holds it (platform/module_path-posix.cc). A bare name that
# fits the location rule's room.
set(ZEVRO_USER_DIR_MARKER zevro.usr)

# zevro_install_program(TARGET [LAUNCHER]): a program of the program
# directory. With LAUNCHER users start it by its name: in the debian layout
# a launcher of the same name in bin/ sets up the user's own program
# directory and runs the program from there.
function(zevro_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "LAUNCHER" "" "")
  install(TARGETS ${target} RUNTIME DESTINATION ${ZEVRO_INSTALL_PROGRAM_DIR})
  set_property(GLOBAL APPEND PROPERTY ZEVRO_PROGRAM_DIR_FILES ${target})
  if(arg_LAUNCHER)
    set_property(GLOBAL APPEND PROPERTY ZEVRO_LAUNCHED_PROGRAMS ${target})
  endif()
endfunction()

# zevro_install_program_file(FILE): a data file that the programs find by
# its bare name in the program directory (the help file). In the debian
# layout it lies in share/zevro/, and lib/zevro/ holds a link to it.
function(zevro_install_program_file file)
  get_filename_component(name "${file}" NAME)
  install(FILES ${file} DESTINATION ${ZEVRO_INSTALL_DATA_DIR})
  if(NOT ZEVRO_INSTALL_DATA_DIR STREQUAL ZEVRO_INSTALL_PROGRAM_DIR)
    file(RELATIVE_PATH target "/${ZEVRO_INSTALL_PROGRAM_DIR}" "/${ZEVRO_INSTALL_DATA_DIR}/${name}")
    install(CODE "
      set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZEVRO_INSTALL_PROGRAM_DIR}/${name}\")
      message(STATUS \"Installing: \${link} -> ${target}\")
      file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    ")
  endif()
  set_property(GLOBAL APPEND PROPERTY ZEVRO_PROGRAM_DIR_FILES ${name})
endfunction()

# zevro_install_command(TARGET): a program that users run by name and that
# needs no program directory of its own.
function(zevro_install_command target)
  install(TARGETS ${target} RUNTIME DESTINATION ${ZEVRO_INSTALL_COMMAND_DIR})
endfunction()

# zevro_install_desktop_entry(PROGRAM TEMPLATE ICON SIZE): the desktop entry
# of PROGRAM, from TEMPLATE (packaging/PROGRAM.desktop.in: everything but
# Exec, Path and Icon), and its icon, a PNG of SIZE x SIZE pixels. The build
# writes the entry beside the built programs; the portable install writes one
# naming its own directory, the debian layout one that runs PROGRAM from the
# PATH with the icon from the icon theme.
function(zevro_install_desktop_entry program template icon size)
  include(${CMAKE_SOURCE_DIR}/packaging/desktop_entry.cmake)
  zevro_write_desktop_entry(${template} ${ZEVRO_PROGRAM_DIR}/${program}.desktop ${program}
                            ${ZEVRO_PROGRAM_DIR})
  if(ZEVRO_INSTALL_LAYOUT STREQUAL "portable")
    install(FILES ${icon} DESTINATION .)
    install(CODE "
      include(\"${CMAKE_SOURCE_DIR}/packaging/desktop_entry.cmake\")
      get_filename_component(zevro_dir \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
      zevro_write_desktop_entry(\"${template}\" \"\$ENV{DESTDIR}\${zevro_dir}/${program}.desktop\"
                                ${program} \"\${zevro_dir}\")
      message(STATUS \"Installing: \$ENV{DESTDIR}\${zevro_dir}/${program}.desktop\")
    ")
  else()
    set(entry ${CMAKE_BINARY_DIR}/packaging/${program}.desktop)
    zevro_write_desktop_entry(${template} ${entry} ${program} "")
    install(FILES ${entry} DESTINATION share/applications)
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME ${program}.png)
  endif()
endfunction()
