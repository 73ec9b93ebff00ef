/*
 * Lets the operator pick an asteroid or comet from two local catalogue files and refresh those
 * files from a server. The selection window indexes the files, searches them in the interface
 * thread and enables OK once a body is found. An update chains two modal download windows,
 * asteroids then comets, the second opened from the end callback of the first. Each download runs
 * on a worker thread that touches no widget directly: progress is queued to the window, and the
 * error text is read after the worker has been joined.
 */
#include "moving_targets/qt/dialogs/minor_body_dialogs.h"

#include "orbit_library/pendrax.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <filesystem>

#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

// Settings, address and destination are copied into members because the worker reads them while
// the window runs. ContentKind and OnEndDownload must be set between construction and Run.
TFormDlgLoader::TFormDlgLoader(QWidget* parent, const MinorBodyDownloadSettings& settings, const QString& FileOrig,
                               const std::string& FileDest)
    : QDialog(parent), settings_(settings), origin_(FileOrig), destination_(FileDest) {
    setObjectName(QStringLiteral("FormDlgLoader"));
    setWindowTitle(tr("Téléchargement"));
    LabelOrigine = new QLabel(FileOrig, this);
    LabelOrigine->setObjectName(QStringLiteral("LabelOrigine"));
    LabelDestination = new QLabel(QString::fromStdString(FileDest), this);
    LabelDestination->setObjectName(QStringLiteral("LabelDestination"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ButtonStop = new QPushButton(tr("Stop"), this);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelOrigine);
    layout->addWidget(LabelDestination);
    layout->addWidget(ProgressBar);
    layout->addWidget(ButtonStop, 0, Qt::AlignHCenter);
    resize(506, 134);
    // Stop merely raises the flag handed to DownloadFileTo; the window stays until the worker has
    // ended.
    connect(ButtonStop, &QPushButton::clicked, this, [this] { cancel_ = true; });
}

// thread_ is non-null here if the window is destroyed during a download. The worker uses members
// of this object, so it is asked to stop and joined before they disappear.
TFormDlgLoader::~TFormDlgLoader() {
    if (thread_) {
        cancel_ = true;
        thread_->wait();
        delete thread_;
    }
}

// Returns when DownloadThreadTerminate calls done. The result code is Accepted even after a failed
// download, so callers must look at AllWasOk.
int TFormDlgLoader::Run() {
    thread_ = QThread::create([this] {
        // Declared outside the try block so that it outlives the download that uses its address;
        // without a ContentKind a null pointer goes in its place.
        std::optional<CatalogueContentCheck> check;
        if (ContentKind)
            check.emplace(*ContentKind, *ContentKind == CatalogueContentCheck::Kind::Asteroids
                                            ? settings_.minimumAsteroidRecords
                                            : settings_.minimumCometLines);
        try {
            DownloadFileTo(
                settings_, origin_, destination_,
                [this](int percent) {
                    // The callback runs on the worker, and widgets may be touched in the interface
                    // thread alone, hence the queued call.
                    QMetaObject::invokeMethod(
                        this, [this, percent] { ProgressBar->setValue(percent); }, Qt::QueuedConnection);
                },
                &cancel_, check ? &*check : nullptr);
        } catch (const std::exception& e) {
            // The French text goes to the log and the interface-language text is kept for the
            // error box, which the interface thread opens later. No lock is needed, as
            // ErrorMessage is read after the join.
            const platform::TToldText failed = DownloadFailure(e);
            AddLogMsg(failed.French);
            ErrorMessage = failed.Shown;
        }
    });
    // Queued to this window's thread, so the clean-up, the error box and the callback run there
    // and not on the worker.
    connect(thread_, &QThread::finished, this, [this] { DownloadThreadTerminate(); }, Qt::QueuedConnection);
    thread_->start();
    return exec();
}

// The order matters: join the worker, clear thread_, then read the outcome. Clearing thread_ keeps
// the destructor off a deleted thread and lets the window be closed again. The callback runs
// before done, so this window stays open behind whatever the callback shows.
void TFormDlgLoader::DownloadThreadTerminate() {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    AllWasOk = ErrorMessage.empty();
    if (!AllWasOk) ErrorMessageBox(ErrorMessage);
    if (AllWasOk && OnEndDownload) OnEndDownload();
    done(QDialog::Accepted);
}

// Covers the title bar's close button; reject covers Escape. Both do nothing while a worker
// exists, since closing would end exec with the download still running.
void TFormDlgLoader::closeEvent(QCloseEvent* event) {
    if (thread_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormDlgLoader::reject() {
    if (thread_) return;  // "Stop" ends a download, not the window
    QDialog::reject();
}

// Keeps a reference to the catalogues, which must outlive the form, and indexes them at once so
// that the counts and the search button are right when the window opens.
TFormSelectAster::TFormSelectAster(QWidget* parent, MinorBodyCatalogues& catalogues,
                                   MinorBodyDownloadSettings settings)
    : QDialog(parent), catalogues_(catalogues), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("FormSelectAster"));
    setWindowTitle(tr("Selection astéroïde ou comète "));
    EditObjectName = new QLineEdit(QStringLiteral("2012 DV12"), this);
    EditObjectName->setObjectName(QStringLiteral("EditObjectName"));
    LabelnbComets = new QLabel(QStringLiteral("?"), this);
    LabelnbComets->setObjectName(QStringLiteral("LabelnbComets"));
    LabelnbAstr = new QLabel(QStringLiteral("?"), this);
    LabelnbAstr->setObjectName(QStringLiteral("LabelnbAstr"));
    ButtonFind = new QPushButton(tr("Chercher"), this);
    ButtonFind->setObjectName(QStringLiteral("ButtonFind"));
    ButtonFind->setEnabled(false);
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setEnabled(false);
    ButtonCancel = new QPushButton(tr("Annuler"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonUpdate = new QPushButton(tr("Mettre à jour"), this);
    ButtonUpdate->setObjectName(QStringLiteral("ButtonUpdate"));
    // Push buttons in a QDialog are auto-default, so Enter in the name field would otherwise press
    // one of them.
    for (QPushButton* b : {ButtonFind, ButtonOK, ButtonCancel, ButtonUpdate}) b->setAutoDefault(false);
    LabelOK_Found = new QLabel(this);
    LabelOK_Found->setObjectName(QStringLiteral("LabelOK_Found"));
    LabelLine = new QLabel(this);
    LabelLine->setObjectName(QStringLiteral("LabelLine"));
    LabelLine->setWordWrap(true);
    ProgressBarSearch = new QProgressBar(this);
    ProgressBarSearch->setObjectName(QStringLiteral("ProgressBarSearch"));
    ProgressBarSearch->setRange(0, 100);
    ProgressBarSearch->setValue(0);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Nom de l'objet "), this), 0, 0);
    grid->addWidget(EditObjectName, 0, 1, 1, 2);
    grid->addWidget(ButtonFind, 0, 3);
    auto* examples = new QLabel(tr("Exemples : 2012 DV12, 2012DV12, Ceres, 1, 433, C/2005 L1, P/2010 A2"),
                                this);
    examples->setWordWrap(true);
    grid->addWidget(examples, 1, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Nombre de comètes :"), this), 2, 0);
    grid->addWidget(LabelnbComets, 2, 1);
    grid->addWidget(new QLabel(tr("Nombre d'asteroides :"), this), 3, 0);
    grid->addWidget(LabelnbAstr, 3, 1);
    grid->addWidget(ButtonUpdate, 2, 3);
    auto* panel = new QVBoxLayout;
    panel->addWidget(LabelOK_Found);
    panel->addWidget(LabelLine);
    grid->addLayout(panel, 4, 0, 1, 4);
    grid->addWidget(ProgressBarSearch, 5, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    grid->addLayout(buttons, 6, 0, 1, 4);
    resize(360, 295);

    connect(ButtonFind, &QPushButton::clicked, this, [this] { ButtonFindClick(); });
    connect(ButtonUpdate, &QPushButton::clicked, this, [this] { ButtonUpdateClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    IndexCatalogues();
}

// Called on opening and again after a complete update. It can be repeated freely: the labels and
// the search button are set anew from the catalogues' state.
void TFormSelectAster::IndexCatalogues() {
    if (!catalogues_.LibraryPresent()) {
        // Without the library nothing can be counted or searched: say so
        // rather than leave a dead dialog.
        LabelOK_Found->setText(tr("Bibliothèque d'orbites %1 introuvable : recherche impossible !")
                                   .arg(QString::fromLatin1(pendrax::kLibraryFileName)));
        ButtonFind->setEnabled(false);
        return;
    }
    catalogues_.IndexCatalogues();
    // When both counts are zero the labels keep what they had: "?" on first opening, or the
    // earlier counts after an update.
    if (catalogues_.nbAster() > 0 || catalogues_.nbComet() > 0) {
        LabelnbAstr->setText(QString::number(catalogues_.nbAster()));
        LabelnbComets->setText(QString::number(catalogues_.nbComet()));
    }
    ButtonFind->setEnabled(catalogues_.CanSearch());
}

// Searches in the interface thread; the window stays alive because the progress callback pumps
// events.
void TFormSelectAster::ButtonFindClick() {
    LabelOK_Found->setText(tr("Recherche...."));
    ProgressBarSearch->setValue(0);
    // Clicks are delivered while the search runs, so both buttons go off first: a second search,
    // or an update that re-indexes the catalogues, could otherwise start inside this one.
    ButtonFind->setEnabled(false);
    ButtonUpdate->setEnabled(false);
    const TMinorBodySearchResult r = catalogues_.Search(EditObjectName->text().toStdString(), [this](int percent) {
        ProgressBarSearch->setValue(percent);
        QCoreApplication::processEvents();
    });
    ProgressBarSearch->setValue(0);
    // Asks the catalogues again rather than simply switching the button back on, the same rule as
    // in IndexCatalogues.
    ButtonFind->setEnabled(catalogues_.CanSearch());
    ButtonUpdate->setEnabled(true);
    LabelOK_Found->setText(QString::fromStdString(r.Status));
    if (r.Found && !r.Body.IsAster) {
        // A comet ends the search without touching the result labels.
    } else {
        LabelLine->setText(QString::fromStdString(r.Line));
    }
    // An unsuccessful search leaves the previous body in place, but OK is disabled just below, so
    // that body cannot be accepted as the answer to the new name.
    if (r.Found) FObjectSysSolar = r.Body;
    ButtonOK->setEnabled(r.Found);
}

// Fetches both files in turn. LoadWasOK starts false and becomes true if the asteroid file and
// then the comet file both arrive without error.
void TFormSelectAster::ButtonUpdateClick() {
    LoadWasOK = false;
    std::error_code ec;
    // The error_code form does not throw, and a folder that already exists counts as no error.
    std::filesystem::create_directories(catalogues_.Folder(), ec);
    // Adds a separator when one is lacking: "cat" gives "cat/", "cat/" is unchanged, and an empty
    // folder stays empty, so the files land in the current directory.
    const std::string folder = std::filesystem::path(catalogues_.Folder()).string() +
                               (catalogues_.Folder().empty() || catalogues_.Folder().back() == '/' ? "" : "/");
    TFormDlgLoader first(this, settings_, MinorBodyFileAddress(settings_.baseAddress, kRemoteAsteroidFile),
                         folder + kAsteroidCatalogueFile);
    first.ContentKind = CatalogueContentCheck::Kind::Asteroids;
    // Runs inside the first window's termination step, once its file has arrived. The second
    // window is a child of the first, and its Run returns before the first closes, so the local
    // objects captured by reference are still alive.
    first.OnEndDownload = [&] {
        TFormDlgLoader second(&first, settings_, MinorBodyFileAddress(settings_.baseAddress, kRemoteCometFile),
                              folder + kCometCatalogueFile);
        second.ContentKind = CatalogueContentCheck::Kind::Comets;
        // Indexing waits for the second file, so the counts are refreshed once, from the new pair.
        second.OnEndDownload = [this] { IndexCatalogues(); };
        second.Run();
        LoadWasOK = second.AllWasOk;
    };
    first.Run();
    if (!first.AllWasOk) LoadWasOK = false;
}

// OK is enabled by a successful search alone, so an accepted form always holds a body that was
// found.
std::optional<TObjectSysSolar> RunSelectAster(QWidget* parent) {
    MinorBodyCatalogues catalogues;
    // Declared before the form, and so destroyed after it, because the form refers to it.
    TFormSelectAster form(parent, catalogues, MinorBodyDownloadSettingsFromStore());
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.GetObjectSysSolar();
}

}  // namespace zarvik
