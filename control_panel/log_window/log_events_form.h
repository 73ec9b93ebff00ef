#pragma once
// The event-log window: the lines the event log queues for it, drained every
// 250 ms on the main thread into a coloured list, with a kind filter, a stop
// box, the log level and a search panel. While it exists the log queues lines
// for it; it goes on collecting while hidden.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "control_panel/common/radio_group.h"

namespace zarvik {

class TFormLogEvents : public QWidget {
    Q_OBJECT
public:
    explicit TFormLogEvents(QWidget* owner = nullptr);
    ~TFormLogEvents() override;

    QTextEdit* RichEdit;
    QPushButton* Cacher;
    QPushButton* ButtonClear;
    QCheckBox* CheckBoxStopScrool;
    QPushButton* ButtonFilesLogs;
    TRadioGroup* RadioGroupSort;
    QComboBox* ComboBoxLoglevel;
    QPushButton* ButtonPlus;
    QWidget* PanelPlus;
    QLineEdit* EditSearch;
    QPushButton* ButtonSearch;
    QPlainTextEdit* MemoSearchRes;
    QTimer* TimerLogWrite;

    // One drain of the queue (the timer's tick).
    void TimerLogWriteTimer();
    void ButtonSearchClick();
    // The list's lines, top to bottom.
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ComboBoxLoglevelChange(int index);
};

}  // namespace zarvik
