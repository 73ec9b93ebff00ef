#pragma once
// A shown, active top-level window for widget tests, with the user prompt
// replaced by a script that records every message.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "platform/user_prompt.h"

namespace zarvik::testing {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserPrompt(&prompt);
        window.resize(400, 300);
    }
    void TearDown() override { platform::setUserPrompt(nullptr); }

    // Shows the window and waits until it has the focus.
    void ShowActive() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    platform::ScriptedPrompt prompt;
    QWidget window;
};

}  // namespace zarvik::testing
