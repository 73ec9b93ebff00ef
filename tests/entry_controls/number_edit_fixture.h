#pragma once
// Two number boxes in a shown window, the first one typed into and left for
// the second through real focus changes.
#include <QCoreApplication>
#include <QTest>

#include "entry_controls/number_edit.h"
#include "entry_controls/widget_fixture.h"

namespace zarvik::testing {

class NumberEditTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        box = new TNumberEdit(&window);
        box->setGeometry(10, 10, 100, 24);
        other = new TNumberEdit(&window);
        other->setGeometry(10, 50, 100, 24);
        ShowActive();
    }

    // Types into the box and leaves it for the other one.
    void TypeAndLeave(const QString& text) {
        box->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        box->selectAll();
        box->del();
        QTest::keyClicks(box, text);
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    TNumberEdit* box = nullptr;
    TNumberEdit* other = nullptr;
};

}  // namespace zarvik::testing
