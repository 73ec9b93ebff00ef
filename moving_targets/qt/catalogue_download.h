#pragma once
// The catalogue download client: one HTTP(S) GET per catalogue file, through
// Qt Network, from any thread (the worker's own), with every wait bounded.
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>

#include "moving_targets/satellites/tle_picker.h"

namespace zarvik {

// Default catalogue server: over TLS, so the elements cannot be altered on the way.
inline constexpr const char* kDefaultCatalogueServer = "https://celestrak.org";

struct CatalogueClientSettings {
    // Scheme, host and optional port of the server ("https://host:port");
    // a plain "http://" address works too.
    QString baseAddress = kDefaultCatalogueServer;
    // A transfer with no data for this long is abandoned.
    std::chrono::milliseconds idleTimeout{30000};
    // No transfer lasts longer than this, data or not: a cancelled download
    // ends within it whatever the server does.
    std::chrono::milliseconds totalTimeout{180000};
    // A transfer that receives less than minBytesPerSecond on average over
    // any rateWindow (counted from the request) is abandoned: a server
    // trickling data would otherwise hold the download until the bound.
    std::int64_t minBytesPerSecond = 1024;
    std::chrono::milliseconds rateWindow{15000};
    // A larger body is refused.
    std::int64_t maxBodyBytes = 64LL * 1024 * 1024;
    // Certificates trusted besides the system's (a test server's own).
    QList<QSslCertificate> extraCaCertificates;
};

// The server address of the settings ("\SatelliteTrack" "TLEServerAddress"),
// the default when it is missing or not an http(s) address with a host.
QString CatalogueServerSetting();

// The settings a download uses: the stored server address and the defaults.
CatalogueClientSettings CatalogueClientSettingsFromStore();

// Base address + "/NORAD/elements/" + file name.
QString CatalogueFileAddress(const QString& baseAddress, const std::string& remoteFileName);

// Downloads one catalogue file; redirects are followed (never from https to
// http). Throws std::runtime_error with the reason on a transport error, a TLS
// failure, a status outside 2xx, a time-out, a transfer under the rate floor
// or an oversized body. Needs a
// QCoreApplication; callable from any thread.
std::string FetchCatalogueFile(const CatalogueClientSettings& settings, const std::string& remoteFileName);

// A fetcher for TLEPicker over FetchCatalogueFile.
CatalogueFetcher MakeCatalogueFetcher(CatalogueClientSettings settings);

}  // namespace zarvik
