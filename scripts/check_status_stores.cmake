# Fails when a source file stores the mount's state (GlobalStatus) anywhere
# but in the command thread's own changes of state.
#
# The mount's state has one owner: every change goes from the state its writer
# saw to the next one through TAxisThreadRunner::ChangeState (or
# ChangeStateFromCurrent), which look the change up in the table of changes;
# the emergency brake is the one store made whatever the state it replaces,
# and the operator's refusal of the restart after it the one way out of the
# brake but the restart (KeepStoppedAfterFault). Those four functions, in axis_control/runner/axis_thread_runner.cpp, are
# the only places a store may stand. Anything else that assigns the state
# (a parenthesised name included), calls store/exchange/compare_exchange on it
# (as a member or through the free atomic functions), takes its address, or
# binds a second name to it that can write (a reference, a pointer, a
# parameter or a field of that type) is reported with the file and the first
# line of its statement, whatever the lines it is split over. A function of
# the owner's file is the owner's only while no other definition started at
# the left margin after it. The tests (tests/) and the build folders are not
# looked at.
#
#   cmake [-DROOT=<source tree>] -P scripts/check_status_stores.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(owner_file "axis_control/runner/axis_thread_runner.cpp")
set(owner_functions ChangeState ChangeStateFromCurrent EmergencyErrorBreak KeepStoppedAfterFault)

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
  # Statement by statement: the lines up to one that ends a statement or
  # opens or closes a block are read together, so that a store split over
  # lines is seen whole (a semicolon would split a CMake list: it is masked
  # first).
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(function "")
  set(statement "")
  set(first 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Comments say what they like.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(STRIP "${code}" stripped)
    if(stripped STREQUAL "")
      continue()
    endif()
    if(statement STREQUAL "")
      set(first ${number})
      set(statement "${code}")
    else()
      string(APPEND statement " ${stripped}")
    endif()
    if(NOT stripped MATCHES "(<semicolon>|[{}])$" AND NOT stripped MATCHES "^#")
      continue()
    endif()
    set(code "${statement}")
    set(statement "")
    # Whatever starts at the left margin opens a function or ends one: the
    # function is the owner's only when it is one of its members.
    if(code MATCHES "^[A-Za-z_}]")
      set(function "")
      if(code MATCHES "^[A-Za-z].*TAxisThreadRunner::([A-Za-z_0-9]+)[ \t]*\\(")
        set(function "${CMAKE_MATCH_1}")
      endif()
    endif()
    if(NOT code MATCHES "GlobalStatus")
      continue()
    endif()
    set(store FALSE)
    # GlobalStatus = ..., runner->GlobalStatus = ..., (GlobalStatus) = ...
    # (not a field of another record that happens to share the name, read
    # through a dot).
    if(code MATCHES "(^|[^A-Za-z0-9_.])GlobalStatus[ \t)]*=[^=]" AND
       NOT code MATCHES "TGlobalStatus[ \t]+GlobalStatus[ \t]*=")
      set(store TRUE)
    endif()
    # runner.GlobalStatus = Gstat_...
    if(code MATCHES "\\.GlobalStatus[ \t)]*=[ \t(]*(TGlobalStatus|Gstat_)")
      set(store TRUE)
    endif()
    # The atomic's own writers, on the state or on a pointer to it.
    if(code MATCHES "GlobalStatus[ \t)]*(\\.|->)[ \t]*(store|exchange|compare_exchange_weak|compare_exchange_strong|fetch_[a-z]+|operator[ \t]*=)[ \t]*\\(")
      set(store TRUE)
    endif()
    # The free atomic functions (std::atomic_store(&GlobalStatus, ...)).
    if(code MATCHES "atomic_(store|exchange|compare_exchange_weak|compare_exchange_strong|fetch_[a-z]+)(_explicit)?[ \t]*\\(" AND
       code MATCHES "(^|[^A-Za-z0-9_])GlobalStatus([^A-Za-z0-9_]|$)")
      set(store TRUE)
    endif()
    # The state's address: a pointer can write it anywhere.
    if(code MATCHES "(^|[^&])&[ \t(]*([A-Za-z_0-9]+[ \t)]*(\\.|->)[ \t]*)*GlobalStatus([^A-Za-z0-9_]|$)" OR
       code MATCHES "addressof[ \t]*\\([^)]*(^|[^A-Za-z0-9_])GlobalStatus([^A-Za-z0-9_]|$)")
      set(store TRUE)
    endif()
    # A second name bound to the state to write through it: a reference
    # initialised with the state itself (auto& s = r->GlobalStatus), or a
    # reference or pointer type to the atomic (a parameter, a field). A
    # constant one only reads.
    if(code MATCHES "&[ \t]*[A-Za-z_][A-Za-z_0-9]*[ \t]*(=|\\{|\\()[ \t(*]*([A-Za-z_0-9]+[ \t)]*(\\.|->)[ \t]*)*GlobalStatus[ \t)]*([,})]|<semicolon>|$)" AND
       NOT code MATCHES "const[ \t]+(auto|std::atomic<[ \t]*TGlobalStatus[ \t]*>|TGlobalStatus)[ \t]*&")
      set(store TRUE)
    endif()
    if(code MATCHES "std::atomic<[ \t]*TGlobalStatus[ \t]*>[ \t]*[&*]" AND
       NOT code MATCHES "const[ \t]+std::atomic<[ \t]*TGlobalStatus[ \t]*>[ \t]*[&*]")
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
    list(APPEND faults "${relative}:${first}: the mount's state stored outside ChangeState: ${shown}")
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
