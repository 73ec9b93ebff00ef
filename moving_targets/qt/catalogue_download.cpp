/*
 * Fetches one catalogue file over HTTP and hands its body back as a string, blocking the calling
 * thread in a local event loop. The server address comes from the stored settings, is joined to
 * the remote file name, and goes into a single GET. While the loop runs, three handlers (body
 * size, transfer rate, total time) may abort the reply, and they share one failure text in which
 * the first reason recorded wins. Once the loop ends, that text or else the reply's own status and
 * error decides between returning the body and throwing.
 */
#include "moving_targets/qt/catalogue_download.h"

#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "platform/ui_text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace zarvik {
namespace {

// The download's failures, in French for the logs and in the interface
// language for the operator.
constexpr const char* kDownloadTexts = "zarvik::CatalogueDownload";

// The literals passed here are marked at their call sites with QT_TRANSLATE_NOOP under this same
// context name; a text marked under another context would not be found for translation.
platform::TToldText DownloadText(const char* french) { return platform::toldText(kDownloadTexts, french); }

bool IsServerAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

}  // namespace

// Returns the trimmed address, so blanks around the stored value do no harm, while the log quotes
// the value exactly as stored. A rejected value is replaced for this call and left as it is in the
// settings.
QString CatalogueServerSetting() {
    std::string stored;
    ReadRegistryString(kSatelliteTrackSection, "TLEServerAddress", stored, kDefaultCatalogueServer);
    const QString address = QString::fromStdString(stored).trimmed();
    if (!IsServerAddress(QUrl(address))) {
        AddLogMsg("Adresse du serveur TLE invalide (" + stored + "), " + kDefaultCatalogueServer + " utilisée");
        return kDefaultCatalogueServer;
    }
    return address;
}

CatalogueClientSettings CatalogueClientSettingsFromStore() {
    CatalogueClientSettings settings;
    settings.baseAddress = CatalogueServerSetting();
    return settings;
}

QString CatalogueFileAddress(const QString& baseAddress, const std::string& remoteFileName) {
    QString base = baseAddress;
    while (base.endsWith('/')) base.chop(1);
    return base + "/NORAD/elements/" + QString::fromStdString(remoteFileName);
}

// Blocks until the reply finishes or is aborted, and either returns the whole body or throws; a
// partial body is never returned. The failure carries two texts, French and interface language,
// both ending with the address concerned once a request has been sent.
std::string FetchCatalogueFile(const CatalogueClientSettings& settings, const std::string& remoteFileName) {
    if (QCoreApplication::instance() == nullptr)
        throw platform::ETold(DownloadText(
            QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Client HTTP indisponible (pas d'application Qt)")));
    const QUrl url(CatalogueFileAddress(settings.baseAddress, remoteFileName));
    // Checked again here because the settings may have been filled by a caller without going
    // through CatalogueServerSetting.
    if (!IsServerAddress(url))
        throw platform::ETold(platform::toldFormat(
            kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Adresse invalide : %1"),
            {url.toString().toStdString()}));

    // Manager, reply, loop and timers are all created in the calling thread, so their signals are
    // delivered by the loop below and no other thread's event loop is needed.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8");
    request.setRawHeader("Accept-Charset", "utf-8");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // Idle limit: Qt restarts this count whenever data moves, so it catches a silent server but
    // not a slow one; the rate check and the deadline cover the rest.
    request.setTransferTimeout(static_cast<int>(settings.idleTimeout.count()));
    if (!settings.extraCaCertificates.isEmpty()) {
        // The extra certificates are added to a copy of the default configuration, so the system's
        // authorities stay valid and other connections of the program are unaffected.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(settings.extraCaCertificates);
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    platform::TToldText failure;
    qint64 receivedBytes = 0;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The size is checked as data arrives, so an endless body is cut off early instead of being
    // held in memory to the end. A body of exactly maxBodyBytes passes; one byte more aborts.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        receivedBytes = received;
        if (received > settings.maxBodyBytes && failure.French.empty()) {
            failure = DownloadText(QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Fichier trop volumineux"));
            reply->abort();
        }
    });
    QTimer rateCheck;
    qint64 receivedAtWindowStart = 0;
    const double windowSeconds = static_cast<double>(settings.rateWindow.count()) / 1000.0;
    QObject::connect(&rateCheck, &QTimer::timeout, &loop, [&] {
        // Compares the bytes gained since the previous tick with the floor for one window. With
        // the defaults, 1024 bytes/s over 15 s asks for 15360 bytes: a gain of 15359 aborts, 15360
        // goes on. The first window also includes the connection time.
        if (receivedBytes - receivedAtWindowStart < static_cast<qint64>(settings.minBytesPerSecond * windowSeconds) &&
            failure.French.empty()) {
            failure = platform::toldFormat(
                kDownloadTexts,
                QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Transfert trop lent (moins de %1 octets/s sur %2 s)"),
                {std::to_string(settings.minBytesPerSecond), QString::number(windowSeconds, 'g', 3).toStdString()});
            reply->abort();
        }
        receivedAtWindowStart = receivedBytes;
    });
    // A zero rate or a zero window turns the floor off.
    if (settings.minBytesPerSecond > 0 && settings.rateWindow.count() > 0)
        rateCheck.start(static_cast<int>(settings.rateWindow.count()));
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        // An earlier reason is kept, so a late deadline does not overwrite the size or rate
        // message.
        if (failure.French.empty())
            failure = DownloadText(QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Délai de transfert dépassé"));
        reply->abort();
    });
    deadline.start(static_cast<int>(settings.totalTimeout.count()));
    // A reply that has already finished will not emit finished again, and entering the loop then
    // would leave nothing to quit it.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    rateCheck.stop();

    // Stays 0 when no HTTP response came, for example when the host was not found.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After redirects this is the last address reached, which may differ from the one requested.
    const std::string where = " (" + reply->url().toString().toStdString() + ")";
    const platform::TToldText httpError = platform::toldFormat(
        kDownloadTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Erreur HTTP %1 %2"),
        {std::to_string(status), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString()});
    std::string body;
    // Our own reason comes first: an abort also leaves OperationCanceledError on the reply, which
    // would otherwise be reported as a time-out.
    if (!failure.French.empty()) {
        // already said: time-out or size
    } else if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QByteArray data = reply->readAll();
        body.assign(data.constData(), static_cast<std::size_t>(data.size()));
    } else if (status >= 400) {
        // Qt also sets a network error for these statuses; testing the status first gives the
        // operator the HTTP code and reason.
        failure = httpError;
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        failure = DownloadText(QT_TRANSLATE_NOOP("zarvik::CatalogueDownload", "Délai de transfert dépassé"));  // the idle time-out
    } else if (reply->error() != QNetworkReply::NoError) {
        const std::string transport = reply->errorString().toStdString();  // transport, TLS, refused redirect
        failure = {transport, transport};
    } else {
        // No network error, yet a status outside 2xx, such as 304.
        failure = httpError;
    }
    delete reply;
    if (!failure.French.empty()) throw platform::ETold({failure.French + where, failure.Shown + where});
    return body;
}

// The settings are moved into the returned function, which therefore stays usable after the
// caller's own copy is gone.
CatalogueFetcher MakeCatalogueFetcher(CatalogueClientSettings settings) {
    return [settings = std::move(settings)](const std::string& remoteFileName) {
        return FetchCatalogueFile(settings, remoteFileName);
    };
}

}  // namespace zarvik
