#pragma once
// Choosing an asteroid or a comet from the two catalogue files, and the
// download window that fetches fresh copies of them.
#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "moving_targets/minor_bodies/minor_body_catalogues.h"
#include "moving_targets/minor_bodies/mpc_records.h"
#include "moving_targets/qt/minor_body_download.h"

class QCloseEvent;
class QLabel;
class QThread;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zarvik {

// One file downloaded on a worker thread; "Stop" aborts it. The window closes
// itself when the worker ends; an error is shown in the error box.
class TFormDlgLoader : public QDialog {
    Q_OBJECT
public:
    TFormDlgLoader(QWidget* parent, const MinorBodyDownloadSettings& settings, const QString& FileOrig,
                   const std::string& FileDest);
    ~TFormDlgLoader() override;

    bool AllWasOk = false;
    // Called after a download that ended without error, before the window closes.
    std::function<void()> OnEndDownload;
    // Which catalogue the file is: its content is checked before it replaces
    // the file in use (not checked when unset).
    std::optional<CatalogueContentCheck::Kind> ContentKind;

    QLabel* LabelOrigine;
    QLabel* LabelDestination;
    QProgressBar* ProgressBar;
    QPushButton* ButtonStop;

    // Shows the window modally until the download ends.
    int Run();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void DownloadThreadTerminate();

    MinorBodyDownloadSettings settings_;
    QString origin_;
    std::string destination_;
    std::atomic<bool> cancel_{false};
    std::string ErrorMessage;
    QThread* thread_ = nullptr;
};

class TFormSelectAster : public QDialog {
    Q_OBJECT
public:
    // catalogues: the two files (indexed here); settings: where updates come from.
    TFormSelectAster(QWidget* parent, MinorBodyCatalogues& catalogues, MinorBodyDownloadSettings settings);

    TObjectSysSolar GetObjectSysSolar() const { return FObjectSysSolar; }

    QLineEdit* EditObjectName;
    QLabel* LabelnbComets;
    QLabel* LabelnbAstr;
    QPushButton* ButtonFind;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    QPushButton* ButtonUpdate;
    QLabel* LabelOK_Found;
    QLabel* LabelLine;
    QProgressBar* ProgressBarSearch;

    void IndexCatalogues();
    void ButtonFindClick();
    void ButtonUpdateClick();
    bool LoadWasOK = false;

private:
    MinorBodyCatalogues& catalogues_;
    MinorBodyDownloadSettings settings_;
    TObjectSysSolar FObjectSysSolar;
};

// The main window's rate choice: the body chosen, or nothing when cancelled.
std::optional<TObjectSysSolar> RunSelectAster(QWidget* parent = nullptr);

}  // namespace zarvik
