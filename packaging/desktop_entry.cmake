# Writes the desktop entry of PROGRAM from TEMPLATE into OUT. The template
# holds every key but Exec, Path and Icon, which take the place of its line
# @ZEVRO_DESKTOP_LOCATION@:
# - for a program directory DIR (made absolute, relative to the current
#   directory), the program there by its absolute path, DIR as the working
#   directory, and DIR/PROGRAM.png as the icon;
# - for an empty DIR (the Debian package), PROGRAM as found on the PATH and
#   the icon PROGRAM from the icon theme.
# Values are written as the freedesktop.org desktop entry format wants them:
# - Path= and Icon= are string values: backslash, newline, tab and carriage
#   return are escaped as \\, \n, \t and \r;
# - Exec= holds the program as one quoted argument: inside the double
#   quotes, each of " ` $ \ gets a backslash before it, % is doubled, and
#   the whole is then escaped as a string value.
function(zevro_desktop_string_escape out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(zevro_desktop_exec_argument out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "`" "\\`" text "${text}")
  string(REPLACE "$" "\\$" text "${text}")
  string(REPLACE "%" "%%" text "${text}")
  zevro_desktop_string_escape(text "\"${text}\"")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(zevro_write_desktop_entry template out program dir)
  if(dir STREQUAL "")
    set(ZEVRO_DESKTOP_LOCATION "Exec=${program}\nIcon=${program}")
  else()
    get_filename_component(dir "${dir}" ABSOLUTE)
    zevro_desktop_exec_argument(exec "${dir}/${program}")
    zevro_desktop_string_escape(path "${dir}")
    zevro_desktop_string_escape(icon "${dir}/${program}.png")
    set(ZEVRO_DESKTOP_LOCATION "Exec=${exec}\nPath=${path}\nIcon=${icon}")
  endif()
  configure_file("${template}" "${out}" @ONLY)
endfunction()
