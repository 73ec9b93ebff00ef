#pragma once
// The application object of the dialog tests (offscreen platform) and the
// pictures of the dialogs saved for a person to look at.
#include <QImage>
#include <QWidget>

namespace zarvik::dialog_test {

void EnsureApplication();
void SavePicture(QWidget* widget, const char* name);
void SavePicture(const QImage& image, const char* name);

}  // namespace zarvik::dialog_test
