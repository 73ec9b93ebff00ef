#pragma once
// TPanelDateTime: a date and time typed to the millisecond in six boxes (day,
// month, year, hour, minutes, seconds with decimals). The date is recomputed
// when the seconds box is left; "&Actuel" takes the present UTC time. Dates
// are day counts from 30/12/1899 (the fraction the time of day), UTC.
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <functional>

#include "entry_controls/number_edit.h"

namespace zarvik {

// Days from 30/12/1899 of a date and a time of day (milliseconds); for dates
// before that day the time is subtracted. Empty for an impossible date.
std::optional<double> EncodePanelDate(int year, int month, int day, int hour, int minute, int second, int msec);
// The parts of such a day count, the time rounded to the millisecond.
struct TDateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};
TDateParts DecodePanelDate(double date);

class TPanelDateTime : public QFrame {
    Q_OBJECT
public:
    explicit TPanelDateTime(QWidget* parent = nullptr);

    double Date() const { return FDate; }
    // Fills the boxes without recomputing.
    void setDate(double date);
    // Enables or disables the button and the six boxes together.
    void setPanelEnabled(bool enabled);
    bool PanelEnabled() const { return FEnabled; }
    // The recomputation made when the seconds box is left: true when the
    // boxes held a date; otherwise the error message and Date unchanged.
    bool Recompute();
    // "&Actuel".
    void ActualClick();

    // The present UTC time (tests replace it).
    std::function<QDateTime()> NowUTC = [] { return QDateTime::currentDateTimeUtc(); };

    TNumberEdit *EditJour, *EditMois, *EditAn, *EditHeure, *EditMinutes, *EditSecondes;
    QPushButton* ButtonActuel;
    QLabel* LabelDate;

signals:
    // After the date was recomputed from the boxes or set by "&Actuel".
    void OnExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double FDate = 0.0;
    bool AutorizeEventEdifChg = true;
    bool FEnabled = true;
};

}  // namespace zarvik
