/*
 * Packs satellite element records into one binary image and writes it in a single call, or reads
 * such an image back in stages. The reader checks the magic, then the count against the file size,
 * then decodes each record and tests its ranges, so callers get a complete set or an exception.
 * LoadCompiledSatellites ends that chain by turning the exception into an error box and false.
 */
#include "moving_targets/satellites/tle_store.h"

#include "foundations/helpers/shared_helpers.h"
#include "foundations/helpers/whole_file.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_elements.h"
#include "platform/ui_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarvik {
namespace {

constexpr std::size_t kHeaderSize = 8;

std::string SystemReason(int error) { return std::strerror(error); }

// A damaged or unreadable store, told to the operator in the interface language.
[[noreturn]] void Refuse(const char* frenchTemplate, std::initializer_list<std::string> args = {}) {
    throw platform::ETold(platform::toldFormat(kElemSatTexts, frenchTemplate, args));
}

// Shifting instead of copying memory puts the low byte first on every host: 0x87AFE160 is stored
// as 60 E1 AF 87.
void PutU32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* in) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | in[i];
    return v;
}

}  // namespace

std::string CompiledStorePath() { return SatellitesFolder() + kCompiledStoreFileName; }

void WriteCompiledStore(const std::string& path, const TElemSatA& records) {
    // The reader takes the count as a signed 32-bit value, so a larger one would come back
    // negative and be refused.
    if (records.size() > static_cast<std::size_t>(INT32_MAX)) throw std::runtime_error("Trop d'enregistrements");
    std::vector<std::uint8_t> bytes(kHeaderSize + records.size() * kElemSatRecordSize);
    PutU32(bytes.data(), kCompiledStoreMagic);
    PutU32(bytes.data() + 4, static_cast<std::uint32_t>(records.size()));
    std::size_t offset = kHeaderSize;
    for (const TElemSat& r : records) {
        const ElemSatRecordBytes one = EncodeElemSat(r);
        std::memcpy(bytes.data() + offset, one.data(), one.size());
        offset += one.size();
    }
    std::string error;
    if (!WriteWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, error))
        throw std::runtime_error("Erreur d'écriture (" + path + ") : " + error);
}

TElemSatA ReadCompiledStore(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Refuse(QT_TRANSLATE_NOOP("zarvik::TElemSat", "Impossible d'ouvrir le fichier : %1"), {SystemReason(errno)});
    // Closes the descriptor on every way out, including the exceptions thrown below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // read() may deliver fewer bytes than asked, so this loops until the request is filled and
    // retries after a signal. A return of 0 means the file ended early; errno carries no reason
    // then, hence the message without one.
    auto readExactly = [&](std::uint8_t* out, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::read(fd, out, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Refuse(QT_TRANSLATE_NOOP("zarvik::TElemSat", "Erreur de lecture de flux : %1"), {SystemReason(errno)});
            if (n == 0) Refuse(QT_TRANSLATE_NOOP("zarvik::TElemSat", "Erreur de lecture de flux"));
            out += n;
            size -= static_cast<std::size_t>(n);
        }
    };

    struct stat info {};
    if (::fstat(fd, &info) != 0)
        Refuse(QT_TRANSLATE_NOOP("zarvik::TElemSat", "Erreur de lecture de flux : %1"), {SystemReason(errno)});
    std::uint8_t header[kHeaderSize];
    // The magic is read alone so that a foreign file of four to seven bytes is still reported as
    // the wrong format, not as a read error.
    readExactly(header, 4);
    if (GetU32(header) != kCompiledStoreMagic)
        Refuse(QT_TRANSLATE_NOOP("zarvik::TElemSat", "Erreur sur le fichier, n'est pas au bon format"));
    readExactly(header + 4, 4);
    const auto count = static_cast<std::int32_t>(GetU32(header + 4));
    const auto size = static_cast<long long>(info.st_size);
    // Widening to long long keeps the product from overflowing. The match must be exact, so
    // trailing bytes are refused as well as missing ones: two records need 8 + 2 * 352 = 712
    // bytes, an empty store 8.
    if (count < 0 || static_cast<long long>(kHeaderSize) + static_cast<long long>(count) * 352 != size) {
        Refuse(QT_TRANSLATE_NOOP("zarvik::TElemSat",
                                 "Erreur sur le fichier, le nombre d'enregistrements (%1) ne correspond pas à sa "
                                 "taille (%2 octets)"),
               {std::to_string(count), std::to_string(size)});
    }
    TElemSatA records;
    records.reserve(static_cast<std::size_t>(count));
    ElemSatRecordBytes one{};
    for (std::int32_t i = 0; i < count; ++i) {
        readExactly(one.data(), one.size());
        records.push_back(DecodeElemSat(one));
        // A damaged record would reach the propagator with an epoch or an
        // element no element set holds.
        if (const std::string why = ElementsOutOfRange(records.back()); !why.empty()) {
            const char* text = QT_TRANSLATE_NOOP("zarvik::TElemSat", "Erreur sur le fichier, enregistrement %1 « %2 » : %3");
            const std::string number = std::to_string(i + 1), name = records.back().NameSat.str();
            // The exception carries the message in French and in the interface language; the
            // reason in why doubles as the key for its own translation.
            throw platform::ETold({platform::frenchFormat(text, {number, name, why}),
                                   platform::uiFormat(kElemSatTexts, text,
                                                      {number, name, platform::uiText(kElemSatTexts, why.c_str())})});
        }
    }
    return records;
}

bool LoadCompiledSatellites(TElemSatA& records) {
    try {
        // The assignment happens only once the whole store has been read, so a failed read leaves
        // the caller's records as they were.
        records = ReadCompiledStore(CompiledStorePath());
        return true;
    } catch (const std::exception& e) {
        ErrorMessageBox(platform::shownError(e) + " -> " + SatellitesFolder() + kCompiledStoreFileName);
        return false;
    }
}

}  // namespace zarvik
