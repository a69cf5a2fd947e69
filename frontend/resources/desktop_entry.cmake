# Writes the desktop entry zevrowin.desktop for the program directory DIR
# from TEMPLATE into OUT. DIR is made absolute (relative to the current
# directory) and written as the freedesktop.org desktop entry format wants it:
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

function(zevro_write_desktop_entry template out dir)
  get_filename_component(dir "${dir}" ABSOLUTE)
  zevro_desktop_exec_argument(ZEVRO_DESKTOP_EXEC "${dir}/zevrowin")
  zevro_desktop_string_escape(ZEVRO_DESKTOP_PATH "${dir}")
  zevro_desktop_string_escape(ZEVRO_DESKTOP_ICON "${dir}/zevrowin.png")
  configure_file("${template}" "${out}" @ONLY)
endfunction()
