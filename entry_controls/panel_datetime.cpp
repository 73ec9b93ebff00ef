/*
 * Edits a UTC date and time held as a day count, whole days for the date and the fraction for the
 * time of day. setDate decodes a count into the boxes and the label; Recompute goes the other way,
 * parsing the boxes, encoding them into FDate and emitting OnExit. Both lower AutorizeEventEdifChg
 * while they work, and Recompute returns false at once when it finds the flag down. Leaving the
 * seconds box triggers Recompute through the event filter, one turn of the event loop later.
 */
#include "entry_controls/panel_datetime.h"

#include <QEvent>
#include <QTimer>

#include <cmath>

#include "foundations/astro/astro_computations.h"
#include "platform/user_prompt.h"

namespace zarvik {

namespace {

// The present time of the panel's clock as a date-time day number.
double DateTimeOf(const QDateTime& t) {
    // Milliseconds since the epoch name the same instant whatever time zone t carries.
    return DateTimeOfUtcTimePoint(platform::UtcTimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch())));
}

// A maxLength of 0 means no limit, as for the year and the seconds; passed on to the box it would
// leave no room for any text.
TNumberEdit* DateBox(QWidget* parent, int x, int y, int w, TTypeValue kind, double lo, double hi, int maxLength,
                 const char* name) {
    auto* box = NewNumberEdit(parent, name, kind, lo, hi);
    if (maxLength > 0) box->setMaxLength(maxLength);
    box->setGeometry(x, y, w, 20);
    return box;
}

void Label(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y + 3);
    l->adjustSize();
}

QString Two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

std::optional<double> EncodePanelDate(int year, int month, int day, int hour, int minute, int second, int msec) {
    // Each part is checked before any arithmetic, so a second of 60 is refused rather than carried
    // into the next minute.
    if (!IsCivilDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return std::nullopt;
    const double days = static_cast<double>(DayNumberOfCivilDate(year, month, day));
    const double time = ((hour * 60.0 + minute) * 60.0 + second + msec / 1000.0) / 86400.0;
    // The fraction is a time of day on either side of day zero: 06:00 on day -1 is -1.25, not
    // -0.75.
    return days < 0 ? days - time : days + time;
}

TDateParts DecodePanelDate(double date) {
    // Whole milliseconds of the day count, the sign of a date before day zero
    // applying to its day only.
    double days = std::trunc(date);
    // The distance from the whole day gives the time whatever the sign: -1.25 leaves 0.25, or
    // 21600000 ms, which is 06:00. Rounding absorbs the small error of a binary fraction.
    long long ms = std::llround(std::fabs(date - days) * 86400000.0);
    if (ms >= 86400000LL) {
        ms -= 86400000LL;
        days += date < 0 ? -1 : 1;
    }
    const TCivilDate d = CivilDateOfDayNumber(static_cast<std::int64_t>(days));
    TDateParts p;
    p.year = static_cast<int>(d.Year);
    p.month = d.Month;
    p.day = d.Day;
    // For example 3723004 ms splits into 1 h, 2 min, 3 s and 4 ms.
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

// The first date comes from the default NowUTC, since a replacement can only be assigned once the
// panel is built.
TPanelDateTime::TPanelDateTime(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(200, 100);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    Label(this, tr("Jour :"), 5, 5);
    EditJour = DateBox(this, 40, 5, 45, TTypeValue::Int, 1, 31, 2, "EditJour");
    Label(this, tr("Mois :"), 5, 27);
    EditMois = DateBox(this, 40, 27, 45, TTypeValue::Int, 1, 12, 2, "EditMois");
    Label(this, tr("An :"), 5, 49);
    EditAn = DateBox(this, 40, 49, 45, TTypeValue::Int, -100000, 100000, 0, "EditAn");
    Label(this, tr("Heure :"), 95, 5);
    EditHeure = DateBox(this, 155, 5, 40, TTypeValue::Int, 0, 23, 2, "EditHeure");
    Label(this, tr("Minutes :"), 95, 27);
    EditMinutes = DateBox(this, 155, 27, 40, TTypeValue::Int, 0, 59, 2, "EditMinutes");
    Label(this, tr("Secondes :"), 95, 49);
    // 59.999 is the highest value below 60 with three decimals, the precision setDate writes.
    EditSecondes = DateBox(this, 150, 49, 47, TTypeValue::Float, 0, 59.999, 0, "EditSecondes");
    EditSecondes->installEventFilter(this);
    ButtonActuel = new QPushButton(tr("&Actuel"), this);
    ButtonActuel->setObjectName(QStringLiteral("ButtonActuel"));
    ButtonActuel->setGeometry(5, 75, 50, 20);
    connect(ButtonActuel, &QPushButton::clicked, this, &TPanelDateTime::ActualClick);
    LabelDate = new QLabel(this);
    LabelDate->setObjectName(QStringLiteral("LabelDate"));
    LabelDate->setFrameShape(QFrame::Panel);
    LabelDate->setFrameShadow(QFrame::Sunken);
    LabelDate->setGeometry(60, 75, 135, 20);
    // Hidden from the start, yet setDate and Recompute keep its text current, so it can be shown
    // at any time.
    LabelDate->hide();
    // The panel starts on the present UTC time, as "&Actuel" sets it.
    setDate(DateTimeOf(NowUTC()));
}

void TPanelDateTime::setDate(double date) {
    AutorizeEventEdifChg = false;
    const TDateParts p = DecodePanelDate(date);
    EditJour->setText(Two(p.day));
    EditMois->setText(Two(p.month));
    EditAn->setText(QString::number(p.year));
    EditHeure->setText(Two(p.hour));
    EditMinutes->setText(Two(p.minute));
    EditSecondes->setText(Two(p.second) + QLatin1Char('.') + QStringLiteral("%1").arg(p.msec, 3, 10, QLatin1Char('0')));
    LabelDate->setText(QStringLiteral("%1/%2/%3 %4:%5:%6")
                           .arg(Two(p.day), Two(p.month), QString::number(p.year), Two(p.hour), Two(p.minute),
                                Two(p.second)));
    // The count is kept exactly as given, while the boxes show it to the millisecond; a later
    // Recompute replaces it with the count of those texts. No OnExit is emitted here.
    FDate = date;
    AutorizeEventEdifChg = true;
}

void TPanelDateTime::setPanelEnabled(bool enabled) {
    // The frame itself stays enabled, so this state is read from PanelEnabled() and not from the
    // widget's own isEnabled().
    FEnabled = enabled;
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonActuel, EditJour, EditMois, EditAn, EditHeure,
                                                      EditMinutes, EditSecondes})
        w->setEnabled(enabled);
}

bool TPanelDateTime::Recompute() {
    if (!AutorizeEventEdifChg) return false;
    AutorizeEventEdifChg = false;
    bool ok = false;
    const auto year = ParsePlainInt(EditAn->text().toStdString());
    const auto month = ParsePlainInt(EditMois->text().toStdString());
    const auto day = ParsePlainInt(EditJour->text().toStdString());
    const auto hour = ParsePlainInt(EditHeure->text().toStdString());
    const auto minute = ParsePlainInt(EditMinutes->text().toStdString());
    const auto seconds = ParsePlainReal(EditSecondes->text().toStdString());
    // The optionals are tested first because *seconds may be read only when a number was parsed.
    if (year && month && day && hour && minute && seconds && *seconds >= 0 && *seconds < 60) {
        const int whole = static_cast<int>(std::trunc(*seconds));
        // The small addend makes up for binary fractions: 1.001 minus 1 leaves slightly less than
        // 0.001, which trunc would turn into 0 ms instead of 1.
        const int ms = static_cast<int>(std::trunc((*seconds - whole) * 1000.0 + 1e-6));
        // The addend can also push a fraction such as .9999999999 up to 1000 ms, which
        // EncodePanelDate would refuse, hence the cap at 999.
        if (const auto date = EncodePanelDate(*year, *month, *day, *hour, *minute, whole, std::min(ms, 999))) {
            FDate = *date;
            const TDateParts p = DecodePanelDate(FDate);
            LabelDate->setText(QStringLiteral("%1/%2/%3 %4:%5:%6")
                                   .arg(Two(p.day), Two(p.month), QString::number(p.year), Two(p.hour),
                                        Two(p.minute), Two(p.second)));
            ok = true;
        }
    }
    // Emitted with the flag still down, so a directly connected slot that calls Recompute gets
    // false instead of recursing. FDate already holds the new date.
    if (ok) emit OnExit();
    AutorizeEventEdifChg = true;
    if (!ok) platform::userPrompt().showMessage(tr("Erreur dans la lecture/conversion de la date !!").toStdString());
    return ok;
}

void TPanelDateTime::ActualClick() {
    FDate = DateTimeOf(NowUTC());
    // During the signal Date() gives the new time while the boxes still hold the old texts. FDate
    // is read again afterwards, so a date set by a directly connected slot is the one that ends up
    // in the boxes.
    emit OnExit();
    setDate(FDate);
}

// A filter sees the event before the box does, so the work is queued with a zero timer and the
// event is passed on. Having the panel as context drops the call if the panel is destroyed first.
bool TPanelDateTime::eventFilter(QObject* watched, QEvent* event) {
    // After the box's own check of its text.
    if (watched == EditSecondes && event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, [this] {
            // A box still marked after its own check is left alone, without a second message about
            // the date.
            if (!EditSecondes->Marked()) Recompute();
        });
    return QFrame::eventFilter(watched, event);
}

}  // namespace zarvik
