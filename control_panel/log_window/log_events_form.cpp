/*
 * Shows the program's log in a window, coloured and filtered. Every 250 ms a timer takes the
 * queued lines, has them filtered by the stop box and the chosen sort, and appends the result to
 * the text. The window signals its existence to the log from construction to destruction, hidden
 * or not. The level box changes the level shared by the whole program, while the search works on
 * the text now displayed.
 */
#include "control_panel/log_window/log_events_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <mutex>

#include "control_panel/common/skin_styles.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/logs/log_folder.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

TFormLogEvents::TFormLogEvents(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(tr("Monitoring des événements"));
    resize(716, 487);

    RichEdit = new QTextEdit(this);
    RichEdit->setReadOnly(true);
    RichEdit->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Cacher = new QPushButton(tr("Cacher"), this);
    ButtonClear = new QPushButton(tr("Effacer"), this);
    CheckBoxStopScrool = new QCheckBox(tr("Arrêt écriture log"), this);
    ButtonFilesLogs = new QPushButton(tr("Fichiers"), this);
    RadioGroupSort = new TRadioGroup(tr("Tri du log"),
                                     {tr("Tout"), tr("ASCOM seulement"), tr("Erreurs seulement"),
                                      tr("Erreur+avertissements seulement")},
                                     2, this);
    RadioGroupSort->setItemIndex(0);
    ComboBoxLoglevel = new QComboBox(this);
    ComboBoxLoglevel->addItems({tr("1 (basique)"), QStringLiteral("2"), QStringLiteral("3"), tr("4 (avancé)")});
    auto* levelLabel = new QLabel(tr("Niveau de log"), this);
    ButtonPlus = new QPushButton(tr("Plus >>"), this);

    PanelPlus = new QWidget(this);
    EditSearch = new QLineEdit(PanelPlus);
    ButtonSearch = new QPushButton(tr("Chercher"), PanelPlus);
    MemoSearchRes = new QPlainTextEdit(PanelPlus);
    MemoSearchRes->setReadOnly(true);
    MemoSearchRes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoSearchRes->setMaximumHeight(110);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(EditSearch);
    searchRow->addWidget(ButtonSearch);
    auto* plusLayout = new QVBoxLayout(PanelPlus);
    plusLayout->setContentsMargins(0, 0, 0, 0);
    plusLayout->addLayout(searchRow);
    plusLayout->addWidget(MemoSearchRes);
    PanelPlus->hide();

    auto* buttons = new QVBoxLayout;
    auto* row1 = new QHBoxLayout;
    row1->addWidget(Cacher);
    row1->addWidget(ButtonClear);
    row1->addWidget(ButtonFilesLogs);
    row1->addWidget(ButtonPlus);
    buttons->addLayout(row1);
    buttons->addWidget(CheckBoxStopScrool);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(ComboBoxLoglevel);
    buttons->addLayout(levelRow);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RadioGroupSort, 1);
    bottom->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(RichEdit, 1);
    main->addLayout(bottom);
    main->addWidget(PanelPlus);

    TimerLogWrite = new QTimer(this);
    TimerLogWrite->setInterval(250);
    connect(TimerLogWrite, &QTimer::timeout, this, &TFormLogEvents::TimerLogWriteTimer);
    // Hiding does not stop the timer, so lines go on being collected and are there when the window
    // is shown again.
    connect(Cacher, &QPushButton::clicked, this, &QWidget::hide);
    // Empties the display only; lines still waiting in the queue appear at the next tick.
    connect(ButtonClear, &QPushButton::clicked, RichEdit, &QTextEdit::clear);
    connect(ButtonFilesLogs, &QPushButton::clicked, this, [] { OpenFolderInExplorer(LogDirectory()); });
    connect(ButtonPlus, &QPushButton::clicked, PanelPlus, &QWidget::show);
    connect(ButtonSearch, &QPushButton::clicked, this, &TFormLogEvents::ButtonSearchClick);
    // Qt emits activated for a user's choice only, so the setCurrentIndex in showEvent does not
    // write the level back.
    connect(ComboBoxLoglevel, &QComboBox::activated, this, &TFormLogEvents::ComboBoxLoglevelChange);

    // Announced once the widgets exist and before the first tick can take lines for them.
    SetLogWindowExists(true);
    TimerLogWrite->start();
}

TFormLogEvents::~TFormLogEvents() { SetLogWindowExists(false); }

// Reads the level afresh each time, as it may have changed while the window was hidden. Levels 1
// to 4 select entries 0 to 3; any other value leaves the box without a selection.
void TFormLogEvents::showEvent(QShowEvent* event) {
    int level = 0;
    {
        std::lock_guard g(ProcessRecordsLock());
        level = static_cast<int>(GeneralParameters.LevelLog);
    }
    ComboBoxLoglevel->setCurrentIndex(level >= 1 && level <= 4 ? level - 1 : -1);
    QWidget::showEvent(event);
}

// Entry 0 is level 1. The new level is stored and published under one hold of the lock, so no
// other holder can come between the two steps.
void TFormLogEvents::ComboBoxLoglevelChange(int index) {
    if (index < 0 || index > 3) return;
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters.LevelLog = static_cast<TLogLevel>(index + 1);
    PublishRecords();
}

// Filtering happens once, as lines arrive. Those left out are not kept here, so another sort
// choice affects later lines and does not bring earlier ones back.
void TFormLogEvents::TimerLogWriteTimer() {
    const std::vector<TMesslog> taken = TakeQueuedLogLines();
    if (taken.empty()) return;
    const auto lines = LinesForLogWindow(taken, CheckBoxStopScrool->isChecked(),
                                         LogSortChoiceFromIndex(RadioGroupSort->ItemIndex()),
                                         AppliedStyleTextColor());
    if (lines.empty()) return;
    for (const TColouredLogLine& line : lines) {
        // The colour must be set before append, which writes the new paragraph in the current
        // format.
        RichEdit->setTextColor(QColor(line.colour.red, line.colour.green, line.colour.blue));
        RichEdit->append(QString::fromStdString(line.text));
    }
    // Follows the newest line after each batch, even if the reader had scrolled up; a tick with
    // nothing to show leaves the position alone.
    RichEdit->verticalScrollBar()->setValue(RichEdit->verticalScrollBar()->maximum());
}

// Qt keeps one empty block in an empty document, so a single empty line is returned as no lines at
// all.
QStringList TFormLogEvents::Lines() const {
    QStringList out;
    for (QTextBlock b = RichEdit->document()->begin(); b.isValid(); b = b.next()) out << b.text();
    if (out.size() == 1 && out.front().isEmpty()) out.clear();
    return out;
}

// Each search replaces the previous results. Lines that were cleared or filtered out are no longer
// in the text and cannot be found.
void TFormLogEvents::ButtonSearchClick() {
    MemoSearchRes->clear();
    std::vector<std::string> lines;
    for (const QString& l : Lines()) lines.push_back(l.toStdString());
    for (const std::string& found : SearchLogLines(lines, EditSearch->text().toStdString()))
        MemoSearchRes->appendPlainText(QString::fromStdString(found));
}

}  // namespace zarvik
