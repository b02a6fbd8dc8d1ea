# Runs a libFuzzer target from a fresh copy of its seed corpus, so that what
# the fuzzer adds never lands among the seeds:
#   cmake -DFUZZER=EXE -DSEEDS=DIR -DCORPUS=DIR [-DARGS=a;b] -P run_fuzzer.cmake
# A fuzzer without seeds starts from an empty corpus.
if(NOT FUZZER OR NOT SEEDS OR NOT CORPUS)
  message(FATAL_ERROR "usage: cmake -DFUZZER=EXE -DSEEDS=DIR -DCORPUS=DIR [-DARGS=...] -P run_fuzzer.cmake")
endif()
file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${CORPUS}")
file(GLOB seeds "${SEEDS}/*")
list(LENGTH seeds count)
if(seeds)
  file(COPY ${seeds} DESTINATION "${CORPUS}")
endif()
message(STATUS "${count} seed(s) from ${SEEDS}")
execute_process(COMMAND "${FUZZER}" ${ARGS} "${CORPUS}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed: ${result}")
endif()
