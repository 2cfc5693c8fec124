# The exe's linker script: GNU ld's own default, with the code a whois or finger
# lookup never runs (RDAP, its JSON and URLs, IDN, printing's page layout, and
# of the toolchain's libraries what only a thrown exception, a number parsed
# from text or a wide printf runs) put first in .text and the rest starting on
# a fresh 64 KiB. Linux maps a file's pages in 64 KiB windows around each one
# touched, so that code, mixed in with the rest, was resident in every run. The
# default script is taken from the linker at configure time and changed in one
# place, so a newer binutils keeps its own; a script without that place stops
# the configuration.
#   morvane_cold_text_script(<out> <object name>...)
function(morvane_cold_text_script out)
  execute_process(COMMAND ${CMAKE_LINKER} --verbose
                  OUTPUT_VARIABLE verbose RESULT_VARIABLE status)
  string(FIND "${verbose}" "==================================================" begin)
  if(NOT status EQUAL 0 OR begin LESS 0)
    message(FATAL_ERROR "${CMAKE_LINKER} --verbose gave no default linker script")
  endif()
  string(REGEX REPLACE "^[^=]*=+\n" "" script "${verbose}")
  string(REGEX REPLACE "\n=+\n?[^=]*$" "\n" script "${script}")
  set(anchor "    KEEP (*(SORT_NONE(.init)))\n    *(.text)\n")
  string(FIND "${script}" "${anchor}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the default linker script has no .text rule of the form expected")
  endif()
  set(cold "    KEEP (*(SORT_NONE(.init)))\n   ")
  foreach(object IN LISTS ARGN)
    if(object MATCHES ":")
      # A member of the toolchain's archives: all of its code, templates too.
      string(APPEND cold " *${object}(.text .text$*)")
    else()
      string(APPEND cold " *${object}(.text)")
    endif()
  endforeach()
  # Inline and template code of RDAP and of the JSON library, in sections of
  # their own names.
  string(APPEND cold "\n    *(SORT(.text$_ZN8nlohmann*)) *(SORT(.text$_ZNK8nlohmann*))"
                     " *(SORT(.text$*N8nlohmann*))\n"
                     "    *(SORT(.text$_ZN4core4rdap*)) *(SORT(.text$_ZNK4core4rdap*))\n"
                     "    . = ALIGN(0x10000);\n    *(.text)\n")
  string(REPLACE "${anchor}" "${cold}" script "${script}")
  file(WRITE ${out} "${script}")
endfunction()
