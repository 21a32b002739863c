# Runs `tavrelle call` for the French March 2002 page (no request: the forms post to an empty path) and compares what it prints with the golden file.
# Variables: PROGRAM, EXPECTED, OUTPUT.
execute_process(
  COMMAND ${PROGRAM} call Tavrelle.NelvoCalendar ShowCalendar
          --set DateIn=date:2002-03-15 --set Language=FR
  OUTPUT_FILE ${OUTPUT}
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tavrelle call failed (${status}): ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "the page in ${OUTPUT} differs from ${EXPECTED}")
endif()
