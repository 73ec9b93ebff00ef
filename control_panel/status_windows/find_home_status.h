#pragma once
// TFormFindHome: progress and results of a find-home run, refreshed every
// 300 ms from the command thread's find-home snapshot: the marks found on
// each axis, then, once both axes have found their second mark, the absolute
// counts, offsets to the reference and the re-referenced position.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "control_panel/status_windows/mount_access.h"

namespace zarvik {

inline constexpr int kFindHomeRows = 12;
// The row of the side of the pier (first axis column).
inline constexpr int kFindHomeSideRow = 11;

// The twelve texts of each column for a snapshot ("?" where not known yet).
struct TFindHomeTexts {
    std::array<std::string, kFindHomeRows> Axis1, Axis2;
    bool Complete = false;  // both axes found their second mark
};
TFindHomeTexts FindHomeTexts(const TAbsMark_FindHome& Infos);
// What "Copier" puts on the clipboard: the axis-1 values, three empty lines,
// the axis-2 values, CR LF between lines, no line end after the last.
std::string FindHomeClipboardText(const TFindHomeTexts& Texts);

class TFormFindHome : public QWidget {
    Q_OBJECT
public:
    explicit TFormFindHome(QWidget* parent = nullptr);

    TMountAccess AxisThreadRunner;

    void TimerUpdateTimer();
    void ButtonMoreClick();
    void ButtonCopyClick();

    std::array<QLabel*, kFindHomeRows> Values1{}, Values2{};
    // The rows under the header, shown by ">>".
    QWidget* Details;
    QProgressBar* ProgressBar;
    QLabel* LabelTemp;
    QPushButton *ButtonMore, *ButtonCopy;
    QTimer* TimerUpdate;

private:
    // Says how the homing ended, once it has: true then.
    bool ShowHomingEnd(bool MarksFound);
    std::uint64_t homingId_ = 0;  // the find-home this window follows, once seen
};

// What the window says of a homing that ended (marked French, translated by
// the window): "" while it is under way.
const char* FindHomeEndText(TMoveEndReason Reason, bool MarksFound);

}  // namespace zarvik
