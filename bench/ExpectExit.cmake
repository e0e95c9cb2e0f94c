# Runs PROGRAM with ARGS (a ;-list) and fails unless it exits with EXPECT and, when given, its
# output holds SHOWS.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result STREQUAL EXPECT)
  message(FATAL_ERROR "${PROGRAM} ${ARGS} ended with \"${result}\", not ${EXPECT}; its output:\n${out}")
endif()
if(DEFINED SHOWS AND NOT out MATCHES "${SHOWS}")
  message(FATAL_ERROR "${PROGRAM} ${ARGS} did not show \"${SHOWS}\"; its output:\n${out}")
endif()
