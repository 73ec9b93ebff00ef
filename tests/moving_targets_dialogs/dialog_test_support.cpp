/*
 * Lets dialog tests run without a display and save pictures of their widgets; the application must
 * be created before any widget is built or grabbed.
 */
#include "dialog_test_support.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>

namespace zarvik::dialog_test {

void EnsureApplication() {
    if (QApplication::instance()) return;
    // Qt picks its platform while the application is constructed, so this must be set before.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication keeps referring to argc and argv after its constructor returns.
    static int argc = 1;
    static char arg0[] = "tests_moving_targets_dialogs";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

void SavePicture(const QImage& image, const char* name) {
    QDir().mkpath(QStringLiteral(ZARVIK_PICTURES_DIR));
    image.save(QStringLiteral(ZARVIK_PICTURES_DIR "/%1.png").arg(QString::fromLatin1(name)));
}

void SavePicture(QWidget* widget, const char* name) { SavePicture(widget->grab().toImage(), name); }

}  // namespace zarvik::dialog_test
