# The case runner shared by the tests of the source checks: runs the check
# script ${CHECK} on the tree ${WORK}/tree and compares its outcome with the
# one expected.
#
#   include(${CMAKE_CURRENT_LIST_DIR}/expect_check.cmake)
#   expect_check(<case name> PASS|FAIL [<text> ...])
#
# `expect` is PASS or FAIL, the texts what the check's report must contain
# (every one). A case that does not go as expected is reported as an error
# (the script then ends with a non-zero exit) and counted in `failures` of
# the caller (set to 0 here).

set(failures 0)

function(expect_check name expect)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/tree -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(report "${out}${err}")
  string(REGEX REPLACE "[ \t]*\n[ \t]*" " " report "${report}")
  set(ok TRUE)
  if(expect STREQUAL "PASS" AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "FAIL" AND rc EQUAL 0)
    set(ok FALSE)
  endif()
  foreach(text IN LISTS ARGN)
    string(FIND "${report}" "${text}" at)
    if(at EQUAL -1)
      set(ok FALSE)
      string(APPEND report "\n  [missing: ${text}]")
    endif()
  endforeach()
  if(NOT ok)
    message(SEND_ERROR "${name}: expected ${expect} (exit ${rc}):\n  ${report}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()
