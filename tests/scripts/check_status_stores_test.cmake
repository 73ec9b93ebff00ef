# The check of the mount state's stores run on a small tree: the owner's
# three functions and the reads elsewhere pass; each planted store fails,
# named with its file and line.
#
#   cmake -DCHECK=<scripts/check_status_stores.cmake> -DWORK=<scratch folder> -P check_status_stores_test.cmake
cmake_minimum_required(VERSION 3.25)

set(owner [=[
#include "axis_control/runner/axis_thread_runner.h"
namespace zarvik {
bool TAxisThreadRunner::ChangeState(TGlobalStatus From, TGlobalStatus To) {
    TGlobalStatus expected = From;
    return GlobalStatus.compare_exchange_strong(expected, To);
}
bool TAxisThreadRunner::ChangeStateFromCurrent(TGlobalStatus To, std::uint32_t Within) {
    for (TGlobalStatus s = GlobalStatus.load();;)
        if (GlobalStatus.compare_exchange_weak(s, To)) return true;
}
void TAxisThreadRunner::EmergencyErrorBreak() {
    GlobalStatus.store(Gstat_Break_Emergency);
}
bool TAxisThreadRunner::Reads() const {
    // GlobalStatus = Gstat_Tracking in a comment is no store
    return GlobalStatus.load() == Gstat_Tracking && GlobalStatus != Gstat_Parked;
}
}  // namespace zarvik
]=])
set(reader [=[
struct TShown {
    TGlobalStatus GlobalStatus = Gstat_OFFLINE;
    std::function<TGlobalStatus()> Read;
};
void Show(TShown& in, TAxisThreadRunner* runner, bool shown) {
    in.GlobalStatus = CurrentGlobalStatus();
    if (runner->GlobalStatus.load() == Gstat_Parked) in.Read = [runner] { return runner->GlobalStatus.load(); };
    const auto& seen = runner->GlobalStatus;
    const TGlobalStatus& copied = in.GlobalStatus;
    if (shown && seen.load() == Gstat_Tracking && copied != Gstat_Parked
        && runner->GlobalStatus.load() != Gstat_Stopped) in.Read = {};
}
]=])

function(write_clean_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/axis_control/runner/axis_thread_runner.cpp" "${owner}")
  file(WRITE "${root}/control_panel/reader.cpp" "${reader}")
  # The tests set the state as they please.
  file(WRITE "${root}/tests/runner_test.cpp" "void T(TAxisThreadRunner& r) { r.GlobalStatus = Gstat_Tracking; }\n")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/expect_check.cmake)

write_clean_tree("${WORK}/tree")
expect_check("clean tree" PASS)

# Each case: a file planted with one store, and where the report must name it.
function(expect_planted file where)
  write_clean_tree("${WORK}/tree")
  list(JOIN ARGN "\n" body)
  file(WRITE "${WORK}/tree/${file}" "${body}\n")
  expect_check("store in ${file}" FAIL "${file}:${where}:" "stored outside ChangeState")
  set(failures ${failures} PARENT_SCOPE)
endfunction()
expect_planted(axis_control/runner/runner_park.cpp 2
  "void TAxisThreadRunner::UnparkActions() {" "    GlobalStatus = Gstat_Tracking\;" "}")
expect_planted(axis_control/runner/runner_restart.cpp 2
  "void F(TAxisThreadRunner* r) {" "    r->GlobalStatus = Gstat_Tracking\;" "}")
expect_planted(axis_control/runner/runner_manual.cpp 3
  "void TAxisThreadRunner::Hand() {" "    TGlobalStatus s = Gstat_Tracking\;"
  "    GlobalStatus.compare_exchange_strong(s, Gstat_PaddleActive)\;" "}")
expect_planted(axis_control/runner/runner_pulse_guide.cpp 2
  "void TAxisThreadRunner::Pulse(TPulseGuide P) {" "    std::atomic<TGlobalStatus>& global = *P.PGlobalStatus\;" "}")
expect_planted(axis_control/runner/runner_satellite_loop.cpp 2
  "void F(TPulseGuide& P) {" "    P.PGlobalStatus->store(Gstat_TrackSatellite)\;" "}")
expect_planted(control_panel/main_form.cpp 2
  "void F(TAxisThreadRunner& runner) {" "    runner.GlobalStatus = Gstat_Stopped\;" "}")
# The other ways of writing: a store split over two lines, a second name
# bound to the state, a pointer to it, the free atomic functions and a
# parenthesised name.
expect_planted(axis_control/runner/runner_park.cpp 2
  "void TAxisThreadRunner::UnparkActions() {" "    GlobalStatus" "        = Gstat_Tracking\;" "}")
expect_planted(axis_control/runner/runner_slew.cpp 2
  "void F(TAxisThreadRunner* r) {" "    r->GlobalStatus" "        .store(Gstat_SlewingTo)\;" "}")
expect_planted(control_panel/main_form_commands.cpp 2
  "void F(TAxisThreadRunner& r) {" "    auto& state = r.GlobalStatus\;" "    state = Gstat_Stopped\;" "}")
expect_planted(ascom_server/telescope.cpp 2
  "void F(TAxisThreadRunner* r) {" "    auto* state = &r->GlobalStatus\;" "    state->store(Gstat_Stopped)\;" "}")
expect_planted(axis_control/runner/runner_tracking.cpp 2
  "void TAxisThreadRunner::Track() {" "    std::atomic_store(&GlobalStatus, Gstat_Tracking)\;" "}")
expect_planted(axis_control/runner/runner_stop.cpp 2
  "void TAxisThreadRunner::Stop() {" "    (GlobalStatus) = Gstat_Stopped\;" "}")

# A free function placed right after the owner's functions, in their file.
write_clean_tree("${WORK}/tree")
string(REPLACE "    GlobalStatus.store(Gstat_Break_Emergency);\n}\n"
  "    GlobalStatus.store(Gstat_Break_Emergency);\n}\nvoid Sneak(TAxisThreadRunner& r) {\n    r.GlobalStatus.store(Gstat_Tracking);\n}\n"
  sneaked "${owner}")
file(WRITE "${WORK}/tree/axis_control/runner/axis_thread_runner.cpp" "${sneaked}")
expect_check("owner's file, a free function after the owner's" FAIL "axis_thread_runner.cpp:15:")

# A store in the owner's file but outside its three functions.
write_clean_tree("${WORK}/tree")
file(APPEND "${WORK}/tree/axis_control/runner/axis_thread_runner.cpp"
  "void TAxisThreadRunner::Disconnect() {\n    GlobalStatus = Gstat_DisConnecting\;\n}\n")
expect_check("owner's file, another function" FAIL "axis_thread_runner.cpp:20:")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the state store check failed")
endif()
message(STATUS "every case of the state store check passed")
