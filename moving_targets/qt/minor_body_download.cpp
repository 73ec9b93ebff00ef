/*
 * Downloads the asteroid and comet catalogues over HTTP into the catalogue folder and has them
 * indexed again. UpdateMinorBodyCatalogues takes the two files in turn; DownloadFileTo streams
 * each one to disk while a content check reads the same bytes, and commits the file only if
 * nothing failed. Failures travel as ETold exceptions carrying a French text for the log and a
 * translated one for the operator, and the update turns them into its result.
 */
#include "moving_targets/qt/minor_body_download.h"

#include "foundations/helpers/whole_file.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/settings_registry.h"
#include "moving_targets/minor_bodies/minor_body_catalogues.h"
#include "moving_targets/minor_bodies/mpc_records.h"
#include "platform/ui_text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace zarvik {
namespace {

// The download's failures, in French for the logs and in the interface
// language for the operator (the texts the element-set download shares).
constexpr const char* kDownloadTexts = "zarvik::CatalogueDownload";

platform::TToldText DownloadText(const char* french) { return platform::toldText(kDownloadTexts, french); }

platform::TToldText WriteFailure(const std::string& why) {
    return platform::toldFormat(kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Écriture impossible : %1"),
                                {why});
}

// Needs an explicit http or https scheme and a host, so a bare server name without a scheme is
// refused.
bool IsServerAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

}  // namespace

// Surrounding blanks are trimmed before the check. An unusable stored address is logged and
// replaced by the default for this call; the stored value is not rewritten.
QString MinorBodyServerSetting() {
    std::string stored;
    ReadRegistryString("\\AsterComets", "MPCServerAddress", stored, kDefaultMinorBodyServer);
    const QString address = QString::fromStdString(stored).trimmed();
    if (!IsServerAddress(QUrl(address))) {
        AddLogMsg("Adresse du serveur des catalogues d'astéroïdes invalide (" + stored + "), " +
                  kDefaultMinorBodyServer + " utilisée");
        return kDefaultMinorBodyServer;
    }
    return address;
}

MinorBodyDownloadSettings MinorBodyDownloadSettingsFromStore() {
    MinorBodyDownloadSettings s;
    s.baseAddress = MinorBodyServerSetting();
    return s;
}

// Adds a slash only where the base lacks one: "data" and "data/" both give "data/x.txt" for x.txt.
QString MinorBodyFileAddress(const QString& baseAddress, const std::string& remoteFileName) {
    QString base = baseAddress;
    if (!base.endsWith('/')) base += '/';
    return base + QString::fromStdString(remoteFileName);
}

// Blocks the caller until the transfer ends, running a local event loop so that network signals
// and timers are served in the calling thread. It returns normally only after the commit and
// throws ETold on the failures it detects. percent, cancel and check may each be empty or null.
void DownloadFileTo(const MinorBodyDownloadSettings& settings, const QString& address, const std::string& destination,
                    const std::function<void(int)>& percent, const std::atomic<bool>* cancel,
                    CatalogueContentCheck* check) {
    if (QCoreApplication::instance() == nullptr)
        throw platform::ETold(DownloadText(
            QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Client HTTP indisponible (pas d'application Qt)")));
    const QUrl url(address);
    if (!IsServerAddress(url))
        throw platform::ETold(platform::toldFormat(
            kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Adresse invalide : %1"),
            {address.toStdString()}));

    // Opened before the request, so an unusable destination is reported without any network
    // traffic.
    TWholeFileWriter file(destination);
    if (!file.Ok()) throw platform::ETold(WriteFailure(destination + " : " + file.Error()));

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are followed except from https down to http, and at most five times.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // This limit applies to a stall without data; the deadline timer below bounds the whole
    // transfer, which a slow trickle could otherwise stretch without end.
    request.setTransferTimeout(static_cast<int>(settings.idleTimeout.count()));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!settings.extraCaCertificates.isEmpty()) tls.addCaCertificates(settings.extraCaCertificates);
    request.setSslConfiguration(tls);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    platform::TToldText failure;
    // Keeps only the first reason. abort() makes the reply finish with OperationCanceledError,
    // which the code after the loop would report as a timeout if failure were still empty.
    auto fail = [&](const platform::TToldText& why) {
        if (failure.French.empty()) failure = why;
        reply->abort();
    };
    // A status other than success: its body is the server's error page, never
    // a catalogue to check or keep.
    auto httpFailure = [&]() -> std::optional<platform::TToldText> {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP answer was received; that case is left to reply->error()
        // after the loop.
        if (status == 0 || (status >= 200 && status < 300)) return std::nullopt;
        return platform::toldFormat(
            kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Erreur HTTP %1 %2"),
            {std::to_string(status),
             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString()});
    };
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (const auto http = httpFailure()) return fail(*http);
        const QByteArray chunk = reply->readAll();
        if (!file.Write(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size()))))
            fail(WriteFailure(file.Error()));
        // An error page shows itself in its first lines: no need to receive
        // the rest of it.
        if (check && !check->Feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size()))))
            fail(check->Finish());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > settings.maxBodyBytes)
            return fail(DownloadText(QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Fichier trop volumineux")));
        // Progress is given only for a known total: 512 of 2048 bytes reports 25. With an unknown
        // size, total is not positive and percent is not called.
        const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        if (percent && !chunked && total > 0) percent(static_cast<int>(100 * received / total));
    });
    QTimer cancelPoll;
    // The flag sends no signal, so it is polled; a cancel request is noticed after about 50 ms.
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->load())
            fail(DownloadText(QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Téléchargement annulé")));
    });
    cancelPoll.start(50);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        fail(DownloadText(QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Délai de transfert dépassé")));
    });
    deadline.start(static_cast<int>(settings.totalTimeout.count()));
    // A reply that has already finished will not emit finished again, so entering the loop then
    // would wait until the deadline.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    cancelPoll.stop();

    // Taken before the reply is deleted; after redirects it names the address reached last.
    const std::string where = " (" + reply->url().toString().toStdString() + ")";
    // The most specific cause wins: a reason set by fail, then the HTTP status, then a cancelled
    // reply. With no recorded reason, the cancellation comes from the transfer timeout.
    if (failure.French.empty()) {
        if (const auto http = httpFailure()) {
            failure = *http;
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            failure = DownloadText(QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Délai de transfert dépassé"));
        } else if (reply->error() != QNetworkReply::NoError) {
            const std::string transport = reply->errorString().toStdString();  // transport, TLS, refused redirect
            failure = {transport, transport};
        }
    }
    if (failure.French.empty()) {
        // Bytes can still be buffered when the reply finishes. They must reach both the file and
        // the check before Finish gives its verdict, where an empty French text means that the
        // content passed.
        const QByteArray rest = reply->readAll();
        if (!file.Write(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size()))))
            failure = WriteFailure(file.Error());
        if (check && failure.French.empty()) {
            check->Feed(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())));
            failure = check->Finish();
        }
    }
    delete reply;
    if (!failure.French.empty()) {
        file.Cancel();
        throw platform::ETold({failure.French + where, failure.Shown + where});
    }
    if (!file.Commit()) throw platform::ETold(WriteFailure(destination + " : " + file.Error()));
}

// Builds the two texts separately: the French one wraps what(), the shown one wraps the translated
// error.
platform::TToldText DownloadFailure(const std::exception& e) {
    const char* format = QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Erreur pendant le téléchargement : %1");
    return {platform::frenchFormat(format, {e.what()}),
            platform::uiFormat(kDownloadTexts, format, {platform::shownError(e)})};
}

// Stops at the first failure, so the comet file is not tried after a failed asteroid file, and
// indexing runs only when both have arrived. DownloadsStarted includes the failing attempt: it is
// 2 when the comet file fails. The error is returned in the result and logged, not thrown.
TMinorBodyUpdateResult UpdateMinorBodyCatalogues(const MinorBodyDownloadSettings& settings,
                                                 MinorBodyCatalogues& catalogues,
                                                 const std::function<void(int, int)>& progress,
                                                 const std::atomic<bool>* cancel) {
    TMinorBodyUpdateResult result;
    const struct {
        const char* remote;
        const char* local;
        CatalogueContentCheck::Kind kind;
        std::size_t minimum;
    } files[] = {
        {kRemoteAsteroidFile, kAsteroidCatalogueFile, CatalogueContentCheck::Kind::Asteroids,
         settings.minimumAsteroidRecords},
        {kRemoteCometFile, kCometCatalogueFile, CatalogueContentCheck::Kind::Comets, settings.minimumCometLines}};
    std::error_code ec;
    // The error_code overload keeps a failed creation from throwing here, outside the try block
    // below.
    std::filesystem::create_directories(catalogues.Folder(), ec);
    for (int i = 0; i < 2; ++i) {
        ++result.DownloadsStarted;
        CatalogueContentCheck check(files[i].kind, files[i].minimum);
        try {
            // Folder and file name are joined without a separator, so Folder() has to end with
            // one.
            DownloadFileTo(settings, MinorBodyFileAddress(settings.baseAddress, files[i].remote),
                           catalogues.Folder() + files[i].local,
                           [&](int p) {
                               // i tells which file is under way, 0 or 1, and p is the percentage
                               // of that file alone, so it starts afresh for the second.
                               if (progress) progress(i, p);
                           },
                           cancel, &check);
        } catch (const std::exception& e) {
            const platform::TToldText failed = DownloadFailure(e);
            result.ErrorMessage = failed.French;
            result.ShownErrorMessage = failed.Shown;
            AddLogMsg(result.ErrorMessage);
            return result;
        }
    }
    result.LoadWasOK = true;
    catalogues.IndexCatalogues();
    return result;
}

}  // namespace zarvik
