# Windows tests run under Wine in both kinds of Windows users have: a 32-bit
# prefix (32-bit Windows) and a 64-bit one, where the 32-bit exe runs under
# WoW64 (every 64-bit Windows 10 and 11). Each test is added once per kind, as
# NAME.win32 and NAME.wow64 with the label of its kind, so either kind can be
# run alone (ctest -L win32, ctest -L wow64); tests/fixtures/sandbox.sh reads
# MORVANE_WINE_KIND from the test's environment.
set(MORVANE_WINE_KINDS win32 wow64)
set(_wine_test_one TIMEOUT COST WORKING_DIRECTORY)
set(_wine_test_many COMMAND LABELS ENVIRONMENT FIXTURES_REQUIRED)

#   wine_test(NAME COMMAND cmd... [WORKING_DIRECTORY dir] [TIMEOUT s] [COST n]
#             [LABELS l...] [ENVIRONMENT VAR=value...] [FIXTURES_REQUIRED f...])
function(wine_test name)
  cmake_parse_arguments(T "" "${_wine_test_one}" "${_wine_test_many}" ${ARGN})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  foreach(kind IN LISTS MORVANE_WINE_KINDS)
    add_test(NAME ${name}.${kind} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  endforeach()
  wine_test_properties(${name}
    TIMEOUT "${T_TIMEOUT}" COST "${T_COST}" LABELS ${T_LABELS}
    ENVIRONMENT ${T_ENVIRONMENT} FIXTURES_REQUIRED ${T_FIXTURES_REQUIRED})
endfunction()

#   wine_test_properties(NAME... [TIMEOUT s] [COST n] [LABELS l...]
#                        [ENVIRONMENT VAR=value...] [FIXTURES_REQUIRED f...])
# On both kinds of each test; labels and environment are added to what the test
# has, so its kind's label and MORVANE_WINE_KIND always stay.
function(wine_test_properties)
  cmake_parse_arguments(T "" "TIMEOUT;COST" "LABELS;ENVIRONMENT;FIXTURES_REQUIRED" ${ARGN})
  foreach(name IN LISTS T_UNPARSED_ARGUMENTS)
    foreach(kind IN LISTS MORVANE_WINE_KINDS)
      set(test ${name}.${kind})
      foreach(p TIMEOUT COST)
        if(T_${p})
          set_property(TEST ${test} PROPERTY ${p} ${T_${p}})
        endif()
      endforeach()
      set_property(TEST ${test} APPEND PROPERTY LABELS ${T_LABELS} ${kind})
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${T_ENVIRONMENT} MORVANE_WINE_KIND=${kind})
      if(T_FIXTURES_REQUIRED)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${T_FIXTURES_REQUIRED})
      endif()
    endforeach()
  endforeach()
endfunction()
