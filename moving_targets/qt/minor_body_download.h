#pragma once
// Fresh copies of the two Minor Planet Center catalogues: MPCORB.DAT, then
// (only when that succeeded) CometEls.txt stored as COMET.DAT, then the
// catalogues are indexed again. Each file is received into a temporary file
// beside its destination and renamed over it only once complete and its
// content checked (records of that file, whole lines, a plausible count), so
// a failed, cut or cancelled transfer, an error page or an empty body leaves
// the old file as it was.
//
// HTTPS with TLS 1.2 or later and the server's certificate verified; plain
// http:// addresses work for a local mirror. Synchronous: run it on a worker
// thread (it needs a QCoreApplication; it runs its own event loops).
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <exception>
#include <string>

#include "platform/ui_text.h"

namespace zarvik {

class MinorBodyCatalogues;
class CatalogueContentCheck;

// Default address of the catalogues' folder on the server.
inline constexpr const char* kDefaultMinorBodyServer = "https://www.minorplanetcenter.net/iau/MPCORB/";
inline constexpr const char* kRemoteAsteroidFile = "MPCORB.DAT";
inline constexpr const char* kRemoteCometFile = "CometEls.txt";

struct MinorBodyDownloadSettings {
    // The folder holding both files ("https://host[:port]/path/").
    QString baseAddress = kDefaultMinorBodyServer;
    // A transfer with no data for this long is abandoned.
    std::chrono::milliseconds idleTimeout{60000};
    // No transfer lasts longer than this.
    std::chrono::milliseconds totalTimeout{3 * 3600 * 1000};
    // A larger body is refused (the asteroid file is a few hundred megabytes).
    std::int64_t maxBodyBytes = 4LL * 1024 * 1024 * 1024;
    // Certificates trusted besides the system's (a test server's own).
    QList<QSslCertificate> extraCaCertificates;
    // Fewer records than this is no catalogue but a fault of the server (the
    // published files hold over a million asteroids and about a thousand
    // comets).
    std::size_t minimumAsteroidRecords = 1000;
    std::size_t minimumCometLines = 100;
};

// The address of the settings ("\AsterComets" "MPCServerAddress"); the
// default, with a log line, when it is not an http(s) address with a host.
QString MinorBodyServerSetting();
MinorBodyDownloadSettings MinorBodyDownloadSettingsFromStore();

// Base address + file name.
QString MinorBodyFileAddress(const QString& baseAddress, const std::string& remoteFileName);

// Receives one file into destination (see above). percent(0..100) while the
// size is known; cancel, checked at least every 50 ms, aborts the transfer.
// check, when given, sees the body as it arrives: a body it refuses (an
// error page, an empty or cut body) aborts the transfer and replaces
// nothing. Throws platform::ETold with the reason (French in what(), the
// interface language in Shown()).
void DownloadFileTo(const MinorBodyDownloadSettings& settings, const QString& address, const std::string& destination,
                    const std::function<void(int)>& percent = {}, const std::atomic<bool>* cancel = nullptr,
                    CatalogueContentCheck* check = nullptr);

// "Erreur pendant le téléchargement : " and why, French and shown.
platform::TToldText DownloadFailure(const std::exception& e);

struct TMinorBodyUpdateResult {
    bool LoadWasOK = false;
    // "Erreur pendant le téléchargement : " and the reason; empty on success.
    // ErrorMessage is the logs' French, ShownErrorMessage the same in the
    // interface language.
    std::string ErrorMessage;
    std::string ShownErrorMessage;
    // How many of the two downloads were started.
    int DownloadsStarted = 0;
};

// The chained update into the catalogues' folder; progress(file index 0 or 1,
// percent). Errors are returned, not thrown.
TMinorBodyUpdateResult UpdateMinorBodyCatalogues(const MinorBodyDownloadSettings& settings,
                                                 MinorBodyCatalogues& catalogues,
                                                 const std::function<void(int, int)>& progress = {},
                                                 const std::atomic<bool>* cancel = nullptr);

}  // namespace zarvik
