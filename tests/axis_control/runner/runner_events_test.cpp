// The table of the command thread's named events, shared by the window and
// the tests: a name or a field written twice would leave an event silent.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "axis_control/runner/runner_events.h"

namespace zarvik {
namespace {

TEST(RunnerEvents, EachEventHasOneNameAndTheTwoUnnamedOnesAreLeftOut) {
    std::set<std::string> names;
    for (const TNamedRunnerEvent& n : kNamedRunnerEvents) {
        EXPECT_TRUE(names.insert(n.Name).second) << n.Name << " named twice";
        EXPECT_NE(n.Field, &TAxisThreadRunner::OnDriveFault) << n.Name;
        EXPECT_NE(n.Field, &TAxisThreadRunner::OnAbortSatSlew) << n.Name;
        for (const TNamedRunnerEvent& other : kNamedRunnerEvents) {
            if (&other == &n) continue;
            EXPECT_NE(n.Field, other.Field) << n.Name << " and " << other.Name;
        }
    }
    EXPECT_EQ(names.size(), 21u);
}

}  // namespace
}  // namespace zarvik
