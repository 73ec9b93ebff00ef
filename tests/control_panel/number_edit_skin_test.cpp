// The number box under the panel's skins.
#include <QApplication>

#include <cstdlib>

#include "control_panel/common/skin_styles.h"
#include "entry_controls/number_edit_fixture.h"

namespace zarvik {
namespace {

using testing::NumberEditTest;

// The box is made before the skin applies, as in the program; whatever the
// skin, the focus going in and out, a refusal and its correction leave the
// text readable on its background.
TEST_F(NumberEditTest, TheBoxStaysReadableInEverySkin) {
    const QPalette saved = QApplication::palette();
    for (int style = 0; style < kSkinStyleCount; ++style) {
        SCOPED_TRACE(SkinStyleName(style).toStdString());
        ASSERT_TRUE(ApplySkinStyle(style));
        QCoreApplication::processEvents();
        auto readable = [&](const char* when) {
            const QColor base = box->palette().color(QPalette::Base);
            const QColor text = box->palette().color(QPalette::Text);
            EXPECT_GT(std::abs(base.lightness() - text.lightness()), 100) << when;
            EXPECT_EQ(base, QApplication::palette().color(QPalette::Base)) << when;
        };
        box->setTypeValue(TTypeValue::Int);
        box->setMinValue(0);
        box->setMaxValue(0);
        TypeAndLeave("12");
        readable("after leaving");
        box->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        readable("with the focus");
        TypeAndLeave("abc");
        ASSERT_TRUE(box->Marked());
        TypeAndLeave("5");
        EXPECT_FALSE(box->Marked());
        readable("after a corrected refusal");
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace zarvik
