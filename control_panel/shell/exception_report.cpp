/*
 * Shows an exception's message and stack in a modal dialog and writes thread events to the event
 * log. ReportUnhandledException fetches the stack, fills a TFormExcept through ShowReport, centres
 * it and blocks until it is closed. It creates widgets, so it has to run on the GUI thread. The
 * logging functions do not use the dialog.
 */
#include "control_panel/shell/exception_report.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

#include "control_panel/shell/exception_trace.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

TFormExcept::TFormExcept(QWidget* parent) : QDialog(parent) {
    setObjectName("FormExcept");
    setWindowTitle(tr("Une erreur non gérée s'est produite...."));
    resize(765, 351);

    auto* panel1 = new QFrame(this);
    panel1->setFixedHeight(65);
    LabelError = new QLabel(QStringLiteral("??????"), panel1);
    QFont bold = LabelError->font();
    bold.setBold(true);
    LabelError->setFont(bold);
    LabelError->setWordWrap(true);
    // Label and buttons have fixed positions worked out for a width of 765: 765 - 2·8 = 749 here,
    // and 765 - 8 - 90 = 667 for the left edge of the OK button.
    LabelError->setGeometry(8, 4, 749, 57);
    LabelError->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    RichEdit = new QTextEdit(this);
    RichEdit->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* panel2 = new QFrame(this);
    panel2->setFixedHeight(35);
    ButtonCopy = new QPushButton(tr("Copier le contenu"), panel2);
    ButtonCopy->setGeometry(8, 4, 140, 27);
    ButtonOK = new QPushButton(tr("OK"), panel2);
    ButtonOK->setGeometry(765 - 8 - 90, 4, 90, 27);
    connect(ButtonCopy, &QPushButton::clicked, this, &TFormExcept::ButtonCopyClick);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1);
    // The stretch factor gives all extra height to the report text, as both panels have fixed
    // heights.
    layout->addWidget(RichEdit, 1);
    layout->addWidget(panel2);
}

void TFormExcept::ShowReport(const std::string& message, const std::vector<std::string>& stackLines) {
    LabelError->setText(QString::fromStdString(message));
    QStringList lines{QString::fromStdString(message)};
    for (const auto& l : stackLines) lines << QString::fromStdString(l);
    // Set as plain text, so angle brackets in a stack line appear literally instead of being read
    // as markup. With no stack lines the text is the message alone.
    RichEdit->setPlainText(lines.join('\n'));
}

void TFormExcept::ButtonCopyClick() {
    // The selection only shows the user what was copied; the clipboard receives the full text
    // whatever is selected.
    RichEdit->selectAll();
    QGuiApplication::clipboard()->setText(RichEdit->toPlainText());
}

void ReportUnhandledException(const std::string& message) {
    const auto stack = LastExceptionStackLines();
    TFormExcept form(QApplication::activeWindow());
    form.ShowReport(message, stack);
    // The dialog is not shown yet, so the active window is still the one the user was in. A window
    // centred on (960, 540) puts a dialog of 765 by 351 at (578, 365). With no active window the
    // primary screen is used, and without either the position is left to the system.
    if (QWidget* main = QApplication::activeWindow()) {
        form.move(main->geometry().center() - QPoint(form.width() / 2, form.height() / 2));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.move(screen->availableGeometry().center() - QPoint(form.width() / 2, form.height() / 2));
    }
    form.exec();
}

void LogThreadRegistered(const std::string& threadDescription) {
    AddLogMsg("Thread registered: " + threadDescription);
}

void LogThreadUnregistered(const std::string& threadDescription) {
    AddLogMsg("Thread unregistered: " + threadDescription);
}

void LogThreadException(const std::string& threadDescription, const std::vector<std::string>& stackLines) {
    AddLogMsg("Exception in thread: " + threadDescription);
    // Each stack line becomes an entry of its own; with an empty stack only the heading is logged.
    for (const auto& line : stackLines) AddLogMsg(line);
}

}  // namespace zarvik
