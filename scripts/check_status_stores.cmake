# Fails when a source file stores the mount's state (GlobalStatus) anywhere
# but in the command thread's own changes of state.
#
# The mount's state has one owner: every change goes from the state its writer
# saw to the next one through TAxisThreadRunner::ChangeState (or
# ChangeStateFromCurrent), which look the change up in the table of changes;
# the emergency brake is the one store made whatever the state it replaces.
# Those three functions, in axis_control/runner/axis_thread_runner.cpp, are
# the only places a store may stand. Anything else that assigns the state,
# calls store/exchange/compare_exchange on it, or binds a second name to it
# to do so is reported with its file and line. The tests (tests/) and the
# build folders are not looked at.
#
#   cmake [-DROOT=<source tree>] -P scripts/check_status_stores.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(owner_file "axis_control/runner/axis_thread_runner.cpp")
set(owner_functions ChangeState ChangeStateFromCurrent EmergencyErrorBreak)

file(GLOB_RECURSE sources LIST_DIRECTORIES FALSE RELATIVE "${ROOT}"
  "${ROOT}/*.cpp" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cc")
set(faults "")
set(looked 0)
foreach(relative IN LISTS sources)
  if(relative MATCHES "^(tests|build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  math(EXPR looked "${looked} + 1")
  file(READ "${ROOT}/${relative}" text)
  if(NOT text MATCHES "GlobalStatus")
    continue()
  endif()
  # Line by line (a semicolon would split a CMake list: it is masked first).
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(function "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # The function a definition at the left margin opens.
    if(line MATCHES "^[A-Za-z].*TAxisThreadRunner::([A-Za-z_0-9]+)[ \t]*\\(")
      set(function "${CMAKE_MATCH_1}")
    endif()
    # Comments say what they like.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(NOT code MATCHES "GlobalStatus")
      continue()
    endif()
    set(store FALSE)
    # GlobalStatus = ..., runner->GlobalStatus = ... (not a field of another
    # record that happens to share the name, read through a dot).
    if(code MATCHES "(^|[^A-Za-z0-9_.])GlobalStatus[ \t]*=[^=]" AND
       NOT code MATCHES "TGlobalStatus[ \t]+GlobalStatus[ \t]*=")
      set(store TRUE)
    endif()
    # runner.GlobalStatus = Gstat_...
    if(code MATCHES "\\.GlobalStatus[ \t]*=[ \t]*(TGlobalStatus|Gstat_)")
      set(store TRUE)
    endif()
    # The atomic's own writers, on the state or on a pointer to it.
    if(code MATCHES "GlobalStatus[ \t)]*(\\.|->)[ \t]*(store|exchange|compare_exchange_weak|compare_exchange_strong)[ \t]*\\(")
      set(store TRUE)
    endif()
    # A second name bound to the state in a function, to write through it.
    if(code MATCHES "std::atomic<[ \t]*TGlobalStatus[ \t]*>[ \t]*&[ \t]*[A-Za-z_0-9]+[ \t]*=")
      set(store TRUE)
    endif()
    if(NOT store)
      continue()
    endif()
    if(relative STREQUAL owner_file AND function IN_LIST owner_functions)
      continue()
    endif()
    string(STRIP "${code}" shown)
    # (a semicolon would split the list of faults)
    string(REPLACE "<semicolon>" "" shown "${shown}")
    list(APPEND faults "${relative}:${number}: the mount's state stored outside ChangeState: ${shown}")
  endforeach()
endforeach()

if(looked EQUAL 0)
  message(FATAL_ERROR "check_status_stores: no source found under ${ROOT}")
endif()
if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " report "${faults}")
  message(FATAL_ERROR "check_status_stores: ${count} plain store(s) of the mount's state "
                      "(change it through TAxisThreadRunner::ChangeState, listed in order_rules.h):\n  ${report}")
endif()
message(STATUS "check_status_stores: no plain store of the mount's state in ${looked} files")
