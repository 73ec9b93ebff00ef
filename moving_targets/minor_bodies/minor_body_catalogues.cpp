/*
 * Maps the asteroid and comet catalogues into memory and searches them for a name or number.
 * IndexCatalogues must succeed at least in part before Search can find anything: it finds the
 * first asteroid record and counts the entries of both files. Search goes through the comets
 * first, line by line, then steps through the fixed-length asteroid records, asking the user about
 * each candidate. Both hold the same lock throughout, so a mapping is not replaced under a running
 * search.
 */
#include "moving_targets/minor_bodies/minor_body_catalogues.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "foundations/astro/astro_computations.h"
#include "moving_targets/minor_bodies/mpc_records.h"
#include "moving_targets/minor_bodies/object_precision_orbit.h"
#include "platform/paths.h"
#include "platform/ui_text.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// The texts a person reads are those of the search dialog.
constexpr const char* kDialogTexts = "zarvik::TFormSelectAster";

std::string NotFoundText(const std::string& path) {
    return platform::uiFormat(kDialogTexts, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "Fichier non trouvé : %1 !"),
                              {path});
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A short text built without allocation.
struct SmallText {
    // Large enough for both users: a number takes at most 8 characters and a name at most 19.
    // Nothing checks the bound when characters are added.
    char c[32];
    std::size_t n = 0;
    std::string_view view() const { return {c, n}; }
};

// Columns 167–174 with the brackets turned into blanks, trimmed.
SmallText NumberText(const char* rec) {
    // A field holding "(433)" gives "433": the brackets count as blanks and the trimming removes
    // them. Blanks between other characters stay.
    SmallText t;
    std::size_t first = 166, last = 174;  // 0-based [first, last)
    auto ch = [&](std::size_t i) { return (rec[i] == '(' || rec[i] == ')') ? ' ' : rec[i]; };
    while (first < last && IsBlank(ch(first))) ++first;
    while (last > first && IsBlank(ch(last - 1))) --last;
    for (std::size_t i = first; i < last; ++i) t.c[t.n++] = ch(i);
    return t;
}

// Columns 176–194 upper-cased, without blanks.
SmallText NameText(const char* rec) {
    // "1999 AN10" becomes "1999AN10", the same folding as NormalisedSearchText, so the two can be
    // compared directly. The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    SmallText t;
    for (std::size_t i = 175; i < 194; ++i)
        if (!IsBlank(rec[i])) t.c[t.n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(rec[i])));
    return t;
}

}  // namespace

std::string MinorBodyCatalogueFolder() {
    return (platform::documentsDir() / "Zarvik_ASCOM" / "aster_comets").string() + "/";
}

std::string NormalisedSearchText(const std::string& text) {
    std::string s;
    for (char c : text)
        if (!IsBlank(c)) s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return s;
}

// The descriptor is closed by hand on each failure path, since the destructor does not run when a
// constructor throws. The mapping stays valid after the descriptor is closed.
MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(path.string() + " : " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno before the message is built.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error(path.string() + " : " + std::strerror(err));
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file leaves data_ null with size 0, and users of
    // the mapping must test for that.
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            throw std::runtime_error(path.string() + " : " + std::strerror(err));
        }
        data_ = static_cast<const char*>(p);
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
}

MinorBodyCatalogues::MinorBodyCatalogues(std::string folder, std::function<bool()> libraryPresent)
    : folder_(folder.empty() ? MinorBodyCatalogueFolder() : std::move(folder)),
      libraryPresent_(libraryPresent ? std::move(libraryPresent) : [] { return IsOrbitLibraryPresent(); }) {
    // back() needs a non-empty string, which the default folder chosen above guarantees.
    if (folder_.back() != '/') folder_ += '/';
}

MinorBodyCatalogues::~MinorBodyCatalogues() = default;

bool MinorBodyCatalogues::IndexCatalogues() {
    // Returns before anything is reset, so an earlier index stays usable when the library is
    // absent.
    if (!libraryPresent_()) return false;
    std::lock_guard g(lock_);
    // The old index is dropped before the files are opened. If only the comet file is then
    // missing, the result is false but the asteroids stay indexed and Search can still find them.
    nbAster_ = 0;
    nbComet_ = 0;
    ofsAster_ = -1;
    aster_.reset();
    comet_.reset();
    std::error_code ec;
    // A failure here is not reported by itself; the missing catalogue shows up in the checks that
    // follow.
    std::filesystem::create_directories(folder_, ec);

    const std::string asterPath = folder_ + kAsteroidCatalogueFile;
    const std::string cometPath = folder_ + kCometCatalogueFile;
    try {
        if (!std::filesystem::exists(asterPath)) {
            platform::showMessageOnMainThread(NotFoundText(asterPath));
            return false;
        }
        aster_ = std::make_unique<MappedFile>(asterPath);
        const std::string_view data(aster_->data() ? aster_->data() : "", aster_->size());
        // Text ahead of the first record is skipped by looking for the first "00001" in the file.
        // Without one, ofsAster_ stays -1 and SearchAsteroids returns at once.
        const std::size_t first = data.find("00001");
        if (first != std::string_view::npos) {
            ofsAster_ = static_cast<std::int64_t>(first);
            // Whole records from the first one; the last may lack its line
            // feed (202 bytes count as a record).
            nbAster_ = (aster_->size() - first + 1) / kMpcorbRecordBytes;
        }

        if (!std::filesystem::exists(cometPath)) {
            platform::showMessageOnMainThread(NotFoundText(cometPath));
            return false;
        }
        comet_ = std::make_unique<MappedFile>(cometPath);
        // Starting at 1 counts a last line that has no line feed. Three lines that all end in one
        // give 4, which does no harm because SearchComets also stops at the end of the data.
        std::uint64_t lines = 1;
        const char* p = comet_->data();
        const char* end = p + comet_->size();
        while (p && p < end) {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!lf) break;
            ++lines;
            p = static_cast<const char*>(lf) + 1;
        }
        nbComet_ = lines;
    } catch (const std::exception& e) {
        // A file's name and the system's reason.
        platform::showMessageOnMainThread(platform::shownError(e));
        return false;
    }
    return true;
}

TMinorBodySearchResult MinorBodyCatalogues::Search(const std::string& text, const std::function<void(int)>& progress,
                                                   const std::atomic<bool>* cancel) {
    std::lock_guard g(lock_);
    TMinorBodySearchResult result;
    result.Status = platform::uiText(kDialogTexts, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "Recherche...."));
    const std::string search = NormalisedSearchText(text);
    // An empty text would match the first comet of the file.
    if (!search.empty()) {
        if (SearchComets(search, result)) return result;
        // An undecodable comet line sets Error and stops the whole search, so the asteroids are
        // tried only when the comets were read through without a match.
        if (result.Error.empty()) SearchAsteroids(search, result, progress, cancel);
    }
    if (progress) progress(0);
    // Cancelled and failed searches arrive here as well and get the same status; Cancelled and
    // Error tell them apart.
    if (!result.Found) {
        result.Status = platform::uiText(kDialogTexts, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "Non trouvé !"));
        result.Line.clear();
    }
    return result;
}

// Returns true for a match. False means either no match or a decoding failure, and the caller
// tells these apart by result.Error.
bool MinorBodyCatalogues::SearchComets(const std::string& search, TMinorBodySearchResult& result) {
    if (!comet_ || !comet_->data()) return false;
    const char* data = comet_->data();
    const std::uint64_t size = comet_->size();
    std::uint64_t ofs = 0;
    // One record serves all lines, so a field the decoder leaves alone keeps its value from the
    // line before.
    TComet_orbit comet;
    // A perihelion date that does not decode on the first line keeps the
    // date-time the search started.
    comet.Perihelion_date = JulianDate(NowUTC());
    const std::uint64_t count = nbComet_;
    for (std::uint64_t line = 1; line <= count && ofs < size; ++line) {
        // Limited to the bytes left, so that memchr never reads past the end of the mapping.
        const std::uint64_t window = std::min<std::uint64_t>(kCometLineMaxBytes, size - ofs);
        const void* lf = std::memchr(data + ofs, '\n', static_cast<std::size_t>(window));
        std::string_view text;
        if (lf) {
            // One past the line feed, so the text handed to the decoder includes it and the next
            // line starts at this offset.
            const std::uint64_t end = static_cast<std::uint64_t>(static_cast<const char*>(lf) - data) + 1;
            text = std::string_view(data + ofs, end - ofs);
            ofs = end;
        } else if (ofs + window == size) {
            // The file's last line without its line feed.
            text = std::string_view(data + ofs, window);
            ofs = size;
        } else {
            platform::showMessageOnMainThread(platform::uiFormat(
                kDialogTexts,
                QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "Error while parsing comet file (line=%1, offset=%2) |%3|"),
                {std::to_string(line), std::to_string(ofs), std::string(data + ofs, window)}));
            // This may step beyond the end of the file. The loop condition tests ofs before size -
            // ofs is computed again, which would otherwise wrap round.
            ofs += kCometLineMaxBytes + 1;
            continue;
        }
        std::string error;
        if (!DecodeCometLine(text, comet, error)) {
            result.Error = platform::uiFormat(
                kDialogTexts, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "Comet search error (%1) %2"),
                {std::to_string(line), error});
            platform::showMessageOnMainThread(result.Error);
            return false;
        }
        // Part of a name is enough: "halley" is folded to "HALLEY" and found in "1P/HALLEY". The
        // first match in file order wins, without a question to the user.
        if (NormalisedSearchText(comet.Name).find(search) != std::string::npos) {
            result.Found = true;
            result.Body.IsAster = false;
            result.Body.Comet_orbit_Data = comet;
            return true;
        }
    }
    return false;
}

void MinorBodyCatalogues::SearchAsteroids(const std::string& search, TMinorBodySearchResult& result,
                                          const std::function<void(int)>& progress, const std::atomic<bool>* cancel) {
    if (!aster_ || ofsAster_ < 0) return;
    const char* data = aster_->data();
    const std::uint64_t size = aster_->size();
    std::uint64_t ofs = static_cast<std::uint64_t>(ofsAster_);
    const std::uint64_t count = nbAster_;
    for (std::uint64_t p = 1; p <= count; ++p) {
        // Progress and cancellation are handled at each hundredth record, so a cancel takes effect
        // there and not at once. Record 500 of 2000 reports 25.
        if (p % 100 == 0) {
            if (progress) progress(static_cast<int>(std::lround(100.0 * static_cast<double>(p) / static_cast<double>(count))));
            if (cancel && cancel->load()) {
                result.Cancelled = true;
                return;
            }
        }
        // ofs carries the shifts found so far, so the position of record p allows for stray bytes
        // met earlier.
        std::uint64_t start = ofs + (p - 1) * kMpcorbRecordBytes;
        // A stray line-end byte moves every following record by one.
        while (start < size && data[start] == '\n') {
            ++ofs;
            ++start;
        }
        // The line feed is left out of the test so that a last record without one is still read.
        // It also keeps the fixed columns read below inside the mapping.
        if (start + kMpcorbRecordBytes - 1 > size) return;
        const char* rec = data + start;
        const SmallText number = NumberText(rec);
        const SmallText name = NameText(rec);
        const std::string_view s = search;
        // A record is a candidate when the text equals its number or name, or contains its name:
        // "433EROS" finds "EROS", but "ERO" does not. This is the reverse of the comet test.
        // Records without a name need the length test, as an empty name is contained in any text.
        if (s != number.view() && s != name.view() && (name.n == 0 || s.find(name.view()) == std::string_view::npos))
            continue;
        const std::string_view record(rec, kMpcorbRecordBytes - 1);
        TAster_orbit_Data aster;
        std::string why;
        // Only candidates are decoded, not each record passed over. A candidate that fails to
        // decode ends the search.
        if (!DecodeAsterRecord(record, aster, why)) {
            result.Error = platform::uiFormat(
                kDialogTexts,
                QT_TRANSLATE_NOOP("zarvik::TFormSelectAster",
                                  "Erreur dans le décodage de la ligne du fichier MPC : %1 , ligne %2"),
                {std::string(record), std::to_string(p)});
            if (!why.empty()) result.Error += "\n" + why;
            platform::showMessageOnMainThread(result.Error);
            return;
        }
        // Filled in before the user answers, so after a declined candidate Body still holds it
        // while Found is false. Callers must test Found first.
        result.Body.IsAster = true;
        result.Body.Aster_orbit_Data = aster;
        const std::string question = platform::uiFormat(
            kDialogTexts,
            QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "Objet demandé %1 , a été trouvé %2, continuer la recherche ?"),
            {search, std::string(name.view())});
        // Yes means go on searching, no accepts this object. The lock is still held while the
        // answer is awaited, so another Search or IndexCatalogues waits as well.
        if (platform::askYesNoOnMainThread(question)) continue;
        result.Found = true;
        result.Status =
            platform::uiFormat(kDialogTexts, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "Trouvé : %1"), {search});
        // Copied out, because the view points into the mapping, which the next IndexCatalogues may
        // release.
        result.Line = std::string(record);
        return;
    }
}

}  // namespace zarvik
