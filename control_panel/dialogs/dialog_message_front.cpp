#include "control_panel/dialogs/dialog_message_front.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

namespace zarvik {

TDialogMessageFront::TDialogMessageFront(QWidget* parent) : QDialog(parent) {
    setObjectName("DialogMessageFront");
    // Above other programs' windows: a warning about the mount must be seen.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Monture Morvane : avertissement"));
    setFixedSize(571, 110);
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    LabelMessage = new QLabel(tr("Attention"), this);
    LabelMessage->setGeometry(8, 8, 555, 62);
    LabelMessage->setAlignment(Qt::AlignCenter);
    LabelMessage->setWordWrap(true);
    QFont lf("Tahoma");
    lf.setPixelSize(13);
    LabelMessage->setFont(lf);

    ButtonYes = new QPushButton(tr("Oui"), this);
    ButtonYes->setGeometry(169, 76, 102, 32);
    ButtonNO = new QPushButton(tr("Non"), this);
    ButtonNO->setGeometry(292, 76, 102, 32);
    connect(ButtonYes, &QPushButton::clicked, this, &TDialogMessageFront::ButtonYesClick);
    connect(ButtonNO, &QPushButton::clicked, this, &TDialogMessageFront::ButtonNOClick);

    TimerDisplay = new QTimer(this);
    TimerDisplay->setInterval(1000);
    connect(TimerDisplay, &QTimer::timeout, this, &TDialogMessageFront::TimerDisplayTimer);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TDialogMessageFront::setMessage(const QString& Text) {
    LabelMessage->setText(Text);
    // A text longer than the label's few lines grows the dialog downwards,
    // the buttons with it: a question is read whole before it is answered.
    const int extra = LabelMessage->heightForWidth(LabelMessage->width()) - LabelMessage->height();
    if (extra <= 0) return;
    LabelMessage->resize(LabelMessage->width(), LabelMessage->height() + extra);
    for (QPushButton* b : {ButtonYes, ButtonNO}) b->move(b->x(), b->y() + extra);
    setFixedSize(width(), height() + extra);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TDialogMessageFront::setAutoTimer(bool on) {
    if (!on) return;
    ButtonYes->setVisible(true);
    ButtonNO->setVisible(true);
    ButtonYes->setText(tr("Ok"));
    ButtonNO->setText(tr("Annuler"));
    FDisplaySec = 10;
    TimerDisplay->start();
}

void TDialogMessageFront::TimerDisplayTimer() {
    if (FDisplaySec > 0) --FDisplaySec;
    if (FDisplaySec == 0) {
        TimerDisplay->stop();
        done(mrCancel);
    }
}

void TDialogMessageFront::reject() {
    TimerDisplay->stop();
    done(mrCancel);
}

void TDialogMessageFront::ButtonYesClick() {
    TimerDisplay->stop();
    done(mrYes);
}

void TDialogMessageFront::ButtonNOClick() {
    TimerDisplay->stop();
    done(mrNo);
}

bool ForceForegroundWindow(QWidget* window) {
    if (!window) return false;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

QWidget* PromptParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<TDialogMessageFront*>(w)) {
            // A dialog shown over the others is the one the user looks at.
            if (!shown || w->isModal() || w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) shown = w;
        }
    return shown;
}

namespace {

// A question about the mount also brings back a minimised main window.
void RestoreMinimisedMainWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isMinimized()) w->showNormal();
}

int ShowFront(TDialogMessageFront& dialog) {
    RestoreMinimisedMainWindows();
    // Modal before it is shown: a dialog shown first and made modal by its own
    // loop afterwards stays blocked by a modal dialog already open, which
    // keeps the input, and the question could never be answered.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ForceForegroundWindow(&dialog);
    return dialog.exec();
}

}  // namespace

bool AskYesNoFront(const std::string& text) {
    TDialogMessageFront dialog(PromptParent());
    dialog.setMessage(QString::fromStdString(text));
    return ShowFront(dialog) == mrYes;
}

void ShowMessageFront(const std::string& text) {
    TDialogMessageFront dialog(PromptParent());
    dialog.ButtonNO->hide();
    dialog.ButtonYes->move(222, dialog.ButtonYes->y());
    dialog.setMessage(QString::fromStdString(text));
    dialog.ButtonYes->setText(TDialogMessageFront::tr("OK"));
    ShowFront(dialog);
}

}  // namespace zarvik
