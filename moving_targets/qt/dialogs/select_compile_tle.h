#pragma once
// The catalogue choice: the operator ticks the catalogue files to download;
// "OK" downloads and compiles them on the worker into the element store,
// with the bar showing the progress. The dialog does not close while the
// worker runs; "Annuler" asks it to stop and waits for it without blocking
// the window.
#include <QDialog>

#include <memory>

#include "moving_targets/satellites/tle_picker.h"

class QEventLoop;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zarvik {

class TFormSelectCompileTLE : public QDialog {
    Q_OBJECT
public:
    // fetch: how a catalogue file is fetched; by default from the stored
    // catalogue server.
    explicit TFormSelectCompileTLE(QWidget* parent = nullptr, CatalogueFetcher fetch = {});
    ~TFormSelectCompileTLE() override;

    // True only after a complete download and compile.
    bool Success = false;
    bool Running() const { return LEPicker != nullptr; }

    QListWidget* CheckList;
    QPushButton* ButtonDeselectAll;  // "Tout selectionner"
    QPushButton* ButtonUnselect;     // "Tout déselectionner"
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    QProgressBar* ProgressBar;

    void ButtonOKClick();
    void ButtonCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void PickerDone();

    CatalogueFetcher fetch_;
    std::unique_ptr<TLEPicker> LEPicker;
    QEventLoop* cancelWait_ = nullptr;
};

// Shows the dialog modally; true when the store was rewritten.
bool RunSelectCompileTLE(QWidget* parent = nullptr, CatalogueFetcher fetch = {});

}  // namespace zarvik
