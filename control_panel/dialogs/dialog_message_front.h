#pragma once
// The front-most warning dialog: questions and warnings about the mount come
// to the front even while the operator works in another program. With
// AutoTimer set it becomes a question that answers itself (Cancel) after ten
// one-second ticks.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <string>

namespace zarvik {

// Results of a modal show.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TDialogMessageFront : public QDialog {
    Q_OBJECT
public:
    explicit TDialogMessageFront(QWidget* parent = nullptr);

    // The text shown, the dialog grown to show it whole.
    void setMessage(const QString& Text);
    // True: buttons "Ok" and "Annuler" and the ten-tick countdown; False changes nothing.
    void setAutoTimer(bool on);
    int SecondsLeft() const { return FDisplaySec; }

    QLabel* LabelMessage;
    QPushButton* ButtonYes;
    QPushButton* ButtonNO;
    QTimer* TimerDisplay;

public slots:
    void TimerDisplayTimer();
    // The window's close box and Escape end the show with Cancel.
    void reject() override;

private:
    void ButtonYesClick();
    void ButtonNOClick();

    std::uint8_t FDisplaySec = 0;
};

// Brings a window to the front (restored first when minimised); true when it
// is the active window afterwards.
bool ForceForegroundWindow(QWidget* window);

// The window a question or message box belongs to: the open modal dialog, else
// the active window, else a shown top-level window. A box with no owner counts
// as a main window of its own, and closing it while the panel's windows are
// hidden (the settings dialog hides them) would look like the last window
// closing.
QWidget* PromptParent();

// The front-most question with "Oui" and "Non"; true only for "Oui".
bool AskYesNoFront(const std::string& text);
// The front-most warning with one "OK" button.
void ShowMessageFront(const std::string& text);

}  // namespace zarvik
