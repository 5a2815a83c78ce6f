# Regenerates src/text/unicode_tables.inc into OUTPUT and fails when it
# differs from the committed file.
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/gen_unicode_tables.py
          ${SOURCE_DIR}/tools/unicode ${OUTPUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gen_unicode_tables.py failed (${status})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol
          ${SOURCE_DIR}/src/text/unicode_tables.inc ${OUTPUT}
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "src/text/unicode_tables.inc is out of date: run "
          "python3 tools/gen_unicode_tables.py and commit the result")
endif()
