# Runs one fuzz target for a fixed time with a fixed seed. The checked-in
# seeds and reproducers are read; new inputs and any crash go to WORK.
# Usage: cmake -DFUZZER=... -DWORK=... -DSEEDS=... -DREGRESSIONS=... -DDICT=...
#              -DSECONDS=... -P short_run.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -seed=1 -max_total_time=${SECONDS} -timeout=60
          -rss_limit_mb=4096 -malloc_limit_mb=2048 -dict=${DICT} -print_final_stats=1
          -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS} ${REGRESSIONS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); reproducer in ${WORK}")
endif()
