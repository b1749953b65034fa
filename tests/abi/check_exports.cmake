# The bundle's dynamic symbol table defines Main1 and nothing else.
if(NOT EXISTS "${BUNDLE_SO}")
  message(FATAL_ERROR "bundle not built: ${BUNDLE_SO}")
endif()
execute_process(COMMAND nm -D --defined-only "${BUNDLE_SO}"
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${BUNDLE_SO}")
endif()
string(REGEX REPLACE "[0-9a-fA-F]+ [A-Za-z] " "" names "${out}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "Main1")
  message(FATAL_ERROR "the bundle must export Main1 alone; it defines:\n${out}")
endif()
