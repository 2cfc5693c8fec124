# Settings for the Release build the packages carry: small, stripped, and the
# same bytes from any checkout or build directory. Included before the targets.
if(MINGW)
  # -O2, not CMake's -O3: GCC 12 at -O3 reports a false -Wrestrict inside
  # std::string's operator+ (core/socket_errors.cpp), which -Werror turns fatal.
  set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
  # No debug info and no build paths in the shipped exe; the PE header already
  # carries no link time (-Wl,--no-insert-timestamp above).
  add_link_options($<$<CONFIG:Release>:-s>)
  add_compile_options(
    "$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
    "$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
endif()

# One source each for the version (project()) and the copyright line (the About
# box's layout), read by the version resource and the installer script.
set(about_layout ${CMAKE_SOURCE_DIR}/resources/About.layout)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${about_layout})
# file(READ), not file(STRINGS): the line holds a cp1252 byte, which file(STRINGS) drops.
file(READ ${about_layout} about_text)
if(NOT about_text MATCHES "\n\\[Copyright\\][^[]*\ncaption = \"([^\"\n]*)\"")
  message(FATAL_ERROR "No [Copyright] caption in ${about_layout}")
endif()
set(MORVANE_COPYRIGHT "${CMAKE_MATCH_1}")
set(MORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${MORVANE_GENERATED_DIR}/morvane_version.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.nsh.in ${MORVANE_GENERATED_DIR}/version.nsh @ONLY)
