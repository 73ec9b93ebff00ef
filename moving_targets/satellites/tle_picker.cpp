#include "moving_targets/satellites/tle_picker.h"

#include "foundations/astro/astro_computations.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_store.h"
#include "platform/ui_text.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace zarvik {
namespace {

// The download's failures, in French for the logs and in the interface
// language for the operator.
constexpr const char* kDownloadTexts = "zarvik::CatalogueDownload";

}  // namespace

TLEPicker::TLEPicker(TALECompileData rows, CatalogueFetcher fetch, ProgressCallback progress,
                     FinishedCallback finished)
    : rows_(std::move(rows)), fetch_(std::move(fetch)), progress_(std::move(progress)),
      finished_(std::move(finished)) {}

TLEPicker::~TLEPicker() {
    Terminate();
    WaitFor();
}

void TLEPicker::Start() {
    std::lock_guard guard(lock_);
    if (thread_.joinable() || completed_) return;
    thread_ = std::thread([this] { Execute(); });
}

void TLEPicker::Terminate() { terminated_.store(true); }

void TLEPicker::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool TLEPicker::Completed() const {
    std::lock_guard guard(lock_);
    return completed_;
}

bool TLEPicker::WaitCompleted(std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    return completedChanged_.wait_for(guard, timeout, [this] { return completed_; });
}

std::string TLEPicker::ErrorMessage() const {
    std::lock_guard guard(lock_);
    return errorMessage_;
}

std::string TLEPicker::ShownErrorMessage() const {
    std::lock_guard guard(lock_);
    return shownErrorMessage_;
}

void TLEPicker::DoProgressBar(int row) {
    if (!progress_ || rows_.size() < 2) return;
    const double percent = static_cast<double>(row) / static_cast<double>(rows_.size() - 1) * 100.0;
    progress_(static_cast<int>(std::nearbyint(percent)));
}

void TLEPicker::Execute() {
    std::string error, shown;
    try {
        std::string downloads;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            current_.store(static_cast<int>(i));
            if (rows_[i].DefaultEnable) {
                const std::string file = rows_[i].RemoteFileName.str();
                const std::string body = fetch_(file);
                CheckDownloadWhole(file, body);
                downloads += body;
                // Catalogues follow each other in one text: a whole last line
                // without its line end would run into the next file's first.
                if (downloads.back() == '\r') downloads += '\n';
                if (downloads.back() != '\n') downloads += "\r\n";
                DoProgressBar(static_cast<int>(i));
            }
            if (terminated_.load())
                throw platform::ETold(
                    platform::toldText(kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Annulé par l'utilisateur")));
        }
        if (!rows_.empty()) current_.store(static_cast<int>(rows_.size() - 1));
        DoProgressBar(current_.load());
        CompileTLEFile(downloads);
    } catch (const std::exception& e) {
        error = e.what();
        shown = platform::shownError(e);
        if (error.empty()) {
            const platform::TToldText unknown =
                platform::toldText(kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Erreur inconnue"));
            error = unknown.French;
            shown = unknown.Shown;
        }
    }
    {
        std::lock_guard guard(lock_);
        errorMessage_ = std::move(error);
        shownErrorMessage_ = std::move(shown);
        completed_ = true;
    }
    completedChanged_.notify_all();
    if (finished_) finished_();
}

void TLEPicker::CheckDownloadWhole(const std::string& file, std::string_view body) {
    // A ticked catalogue is never empty: an empty answer is a server fault,
    // and compiling it would empty the store.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw platform::ETold(platform::toldFormat(
            kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Erreur de compilation : catalogue vide reçu pour %1"),
            {file}));
    if (body.back() == '\n') return;
    // A body that stops without its line end may have been cut by a
    // connection closed early (no length to check it against). An element
    // line has a fixed width, so only a full line 2 can end a whole file.
    std::string_view last = body.substr(body.rfind('\n') == std::string_view::npos ? 0 : body.rfind('\n') + 1);
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    if (last.size() == kTleLineWidth && last.substr(0, 2) == "2 ") return;
    throw platform::ETold(platform::toldFormat(
        kDownloadTexts,
        QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Erreur de compilation : catalogue %1 coupé au milieu d'une ligne (octet %2)"),
        {file, std::to_string(body.size() - last.size())}));
}

void TLEPicker::CompileTLEFile(std::string_view downloads) {
    TElemSatA records;
    try {
        records = CompileTleText(downloads, [] { return NowUTC(); });
        std::filesystem::create_directories(SatellitesFolder());
        WriteCompiledStore(CompiledStorePath(), records);
    } catch (const std::exception& e) {
        const char* format = QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Erreur de compilation : %1");
        throw platform::ETold({platform::frenchFormat(format, {e.what()}),
                               platform::uiFormat(kDownloadTexts, format, {platform::shownError(e)})});
    }
}

}  // namespace zarvik
