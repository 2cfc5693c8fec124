# cmake -DFUZZER=... -DWORK=... (-DSEEDS=... -DSECONDS=... | -DREGRESSIONS=...) -P run_fuzz.cmake
# The corpus grown by earlier runs is kept in WORK and fuzzed on from; the seeds
# are copied in each time, so a new seed joins it.
file(MAKE_DIRECTORY "${WORK}/corpus")

if(DEFINED REGRESSIONS)
  file(GLOB inputs LIST_DIRECTORIES false "${REGRESSIONS}/*")
  list(FILTER inputs EXCLUDE REGEX "\\.md$")
  if(NOT inputs)
    message(STATUS "no regression inputs")
    return()
  endif()
  execute_process(COMMAND "${FUZZER}" -artifact_prefix=${WORK}/ ${inputs} RESULT_VARIABLE rc)
else()
  file(GLOB seeds LIST_DIRECTORIES false "${SEEDS}/*")
  file(COPY ${seeds} DESTINATION "${WORK}/corpus")
  execute_process(COMMAND "${FUZZER}" -max_total_time=${SECONDS} -print_final_stats=1
                          -artifact_prefix=${WORK}/ "${WORK}/corpus"
                  RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer failed (${rc}); artifacts in ${WORK}")
endif()
