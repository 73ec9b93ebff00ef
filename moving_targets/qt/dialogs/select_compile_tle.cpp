/*
 * Lets the operator tick catalogue files and has a TLEPicker fetch and compile them on a worker
 * thread. ButtonOKClick builds and starts the picker, whose callbacks come back as queued calls in
 * the dialog's thread and end in PickerDone, which reports the outcome and closes the dialog. A
 * non-null LEPicker means that a run is under way: closing, Escape and the destructor test it, so
 * it is reset only once the worker has ended.
 */
#include "moving_targets/qt/dialogs/select_compile_tle.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundations/helpers/shared_helpers.h"
#include "moving_targets/qt/catalogue_download.h"
#include "moving_targets/satellites/tle_catalogue.h"
#include "platform/user_prompt.h"

namespace zarvik {

TFormSelectCompileTLE::TFormSelectCompileTLE(QWidget* parent, CatalogueFetcher fetch)
    : QDialog(parent), fetch_(std::move(fetch)) {
    setObjectName(QStringLiteral("FormSelectCompileTLE"));
    setWindowTitle(tr("Base des orbites (Internet)"));
    if (!fetch_) fetch_ = MakeCatalogueFetcher(CatalogueClientSettingsFromStore());
    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    for (const auto& row : TLECatalogueRows()) {
        auto* item = new QListWidgetItem(QString::fromStdString(row.Name.str()), CheckList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row.DefaultEnable ? Qt::Checked : Qt::Unchecked);
    }
    ButtonDeselectAll = new QPushButton(tr("Tout selectionner"), this);
    ButtonDeselectAll->setObjectName(QStringLiteral("ButtonDeselectAll"));
    ButtonUnselect = new QPushButton(tr("Tout déselectionner"), this);
    ButtonUnselect->setObjectName(QStringLiteral("ButtonUnselect"));
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(tr("Annuler"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Push buttons in a QDialog are auto-default, so Enter in the list would otherwise press one
    // of them.
    for (QPushButton* b : {ButtonDeselectAll, ButtonUnselect, ButtonOK, ButtonCancel}) b->setAutoDefault(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonDeselectAll);
    buttons->addWidget(ButtonUnselect);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar);
    resize(420, 560);

    auto tickAll = [this](Qt::CheckState state) {
        for (int i = 0; i < CheckList->count(); ++i) CheckList->item(i)->setCheckState(state);
    };
    connect(ButtonDeselectAll, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Checked); });
    connect(ButtonUnselect, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Unchecked); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

// The worker's callbacks hold this, so the thread is stopped and joined before the members go.
// Calls still queued for the dialog are dropped by Qt with the object.
TFormSelectCompileTLE::~TFormSelectCompileTLE() {
    if (LEPicker) {
        LEPicker->Terminate();
        LEPicker->WaitFor();
    }
}

void TFormSelectCompileTLE::ButtonOKClick() {
    ButtonOK->setEnabled(false);
    // A separate copy of the rows, in the order that filled CheckList, so index i means the same
    // catalogue in both. The ticks are written to this copy only.
    TALECompileData rows = TLECatalogueRows();
    int ticked = 0;
    for (int i = 0; i < CheckList->count() && i < static_cast<int>(rows.size()); ++i) {
        rows[static_cast<std::size_t>(i)].DefaultEnable = CheckList->item(i)->checkState() == Qt::Checked;
        ticked += rows[static_cast<std::size_t>(i)].DefaultEnable;
    }
    if (ticked == 0) {
        ErrorMessageBox(tr("Au moins un catalogue doit être selectionné !").toStdString());
        Success = false;
        done(QDialog::Rejected);
        return;
    }
    LEPicker = std::make_unique<TLEPicker>(
        std::move(rows), fetch_,
        [this](int percent) {
            // Runs in the worker, where widgets must not be touched; the queued call moves the
            // update to the dialog's thread.
            QMetaObject::invokeMethod(this, [this, percent] { ProgressBar->setValue(percent); }, Qt::QueuedConnection);
        },
        [this] { QMetaObject::invokeMethod(this, [this] { PickerDone(); }, Qt::QueuedConnection); });
    LEPicker->Start();
}

// Joins the worker before reading its error text, then frees the picker before closing, since
// closeEvent and reject refuse while LEPicker is set. An empty error text counts as success.
void TFormSelectCompileTLE::PickerDone() {
    if (!LEPicker) return;
    LEPicker->WaitFor();
    const std::string error = LEPicker->ShownErrorMessage();
    LEPicker.reset();
    if (!error.empty()) {
        ErrorMessageBox(tr("Erreur de recupération de la base : ").toStdString() + error);
    } else {
        platform::userPrompt().showMessage(tr("Ok, terminé, la base des orbites (TLE) a été mise à jour !").toStdString(),
                                           platform::MessageKind::Information);
        Success = true;
    }
    if (cancelWait_) cancelWait_->quit();
    done(Success ? QDialog::Accepted : QDialog::Rejected);
}

// Without a run it closes at once. During one it spins a local event loop, which keeps the window
// painting and lets the queued PickerDone arrive; a plain WaitFor here would block the dialog's
// thread until the worker ended.
void TFormSelectCompileTLE::ButtonCancelClick() {
    if (!LEPicker) {
        done(QDialog::Rejected);
        return;
    }
    ButtonCancel->setEnabled(false);
    LEPicker->Terminate();
    // The worker's end posts PickerDone, which ends this wait.
    QEventLoop wait;
    // PickerDone ends the loop through this pointer, which is cleared afterwards because wait
    // lives on the stack.
    cancelWait_ = &wait;
    wait.exec();
    cancelWait_ = nullptr;
}

void TFormSelectCompileTLE::closeEvent(QCloseEvent* event) {
    if (LEPicker) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so it needs the same guard as closeEvent.
void TFormSelectCompileTLE::reject() {
    if (LEPicker) return;
    QDialog::reject();
}

bool RunSelectCompileTLE(QWidget* parent, CatalogueFetcher fetch) {
    TFormSelectCompileTLE form(parent, std::move(fetch));
    form.exec();
    return form.Success;
}

}  // namespace zarvik
