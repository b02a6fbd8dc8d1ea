# The folder that ThreadSanitizer writes its reports into (TSAN_OPTIONS
# log_path), for the tsan build's tests:
#   cmake -DREPORTS=DIR -DMODE=clear -P tsan_reports.cmake   empty it before the tests
#   cmake -DREPORTS=DIR -DMODE=check -P tsan_reports.cmake   fail when a report was written
# The scenarios start the program as child processes and do not read their
# error output, so a race found in a child shows only here.
if(NOT REPORTS OR NOT MODE)
  message(FATAL_ERROR "usage: cmake -DREPORTS=DIR -DMODE=clear|check -P tsan_reports.cmake")
endif()
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE "${REPORTS}")
  file(MAKE_DIRECTORY "${REPORTS}")
  return()
endif()
file(GLOB reports "${REPORTS}/*")
if(NOT reports)
  message(STATUS "no ThreadSanitizer reports")
  return()
endif()
list(LENGTH reports count)
foreach(report IN LISTS reports)
  file(READ "${report}" text)
  message("${report}:\n${text}")
endforeach()
message(FATAL_ERROR "ThreadSanitizer wrote ${count} report(s)")
