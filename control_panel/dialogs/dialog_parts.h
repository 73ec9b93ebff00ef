#pragma once
// Pieces the settings dialogs build the same way: a bounded number box, a
// number formatted for a label, and the OK / Cancel row at the bottom right.
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <optional>

#include "entry_controls/number_edit.h"

namespace zarvik {

// printf-style formatting of one number ("%1.1f°").
QString FormatNumber(const char* format, double v);

// A number box of the given kind and bounds, 80 pixels wide, named for tests.
TNumberEdit* NumberBox(QWidget* parent, TTypeValue kind, double lo, double hi, const char* name);

// The OK and Cancel buttons (their captions translated by the caller), right
// aligned below the dialog's contents; the dialog keeps the size of its
// contents. OK is not connected: each dialog checks its fields first.
void AddOkCancelRow(QDialog* dialog, QBoxLayout* main, const QString& okText, const QString& cancelText,
                    QPushButton*& buttonOK, QPushButton*& buttonCancel);

// Qt's own captions of standard buttons are English whatever the interface
// language: these give OK, Cancel, Yes and No the program's translated texts.
void CaptionStandardButtons(QDialogButtonBox* buttons);

// A line of text asked in a small dialog with translated buttons; empty when
// cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                               QLineEdit::EchoMode echo = QLineEdit::Normal);
// One of the items, in the same kind of dialog; empty when cancelled.
std::optional<QString> AskItem(QWidget* parent, const QString& title, const QString& label,
                               const QStringList& items, int current);

}  // namespace zarvik
