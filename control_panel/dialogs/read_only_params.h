#pragma once
// TFormReadOnlyParams: the main settings as a two-column table, savable as
// "name=value" lines.
#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundations/records/mount_records.h"

namespace zarvik {

using TParamRows = std::vector<std::pair<std::string, std::string>>;

// The rows of the table, in order, from copies of the records.
TParamRows ReadOnlyParamRows(const TGeneral_Parameters& g, const THardware_Parameters& a1,
                             const THardware_Parameters& a2);
// Writes the rows as "name=value" lines, the whole file or nothing (the old
// file, if any, stays as it was). Empty on success, else the error text.
std::string SaveParamRows(const TParamRows& rows, const std::string& fileName);

class TFormReadOnlyParams : public QDialog {
    Q_OBJECT
public:
    explicit TFormReadOnlyParams(QWidget* parent = nullptr);
    // Fills the table from the process-wide records.
    void Fill();
    // "Sauver": asks a file name (ChooseFile), saves, reports a failure.
    void SaveClick();

    std::function<QString()> ChooseFile;
    TParamRows Rows;
    QTreeWidget* ValueList;
    QPushButton *ButtonOK, *ButtonSave;
};

}  // namespace zarvik
