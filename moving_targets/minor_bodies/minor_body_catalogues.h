#pragma once
// The two Minor Planet Center catalogues kept in the catalogue folder,
// "MPCORB.DAT" (asteroids, fixed 203-byte records after the file's header)
// and "COMET.DAT" (the comet file, one comet a line), mapped read-only and
// searched by name or number: comets first, then asteroids.
//
// Questions and messages go through the user prompt (platform), so a search
// may run on any thread. Only the record found is decoded.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundations/records/minor_body_records.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank MinorBodyCatalogues;
}  // namespace platform::lock_rank

namespace zarvik {

inline constexpr const char* kAsteroidCatalogueFile = "MPCORB.DAT";
inline constexpr const char* kCometCatalogueFile = "COMET.DAT";

// Documents folder + "Zarvik_ASCOM/aster_comets/", ending with "/" (created
// by MinorBodyCatalogues::IndexCatalogues when missing).
std::string MinorBodyCatalogueFolder();

// A whole file mapped read-only; empty when the file is empty.
class MappedFile {
public:
    // Throws std::runtime_error with the system's reason.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const char* data() const { return data_; }
    std::uint64_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    std::uint64_t size_ = 0;
};

struct TMinorBodySearchResult {
    bool Found = false;
    bool Cancelled = false;
    TObjectSysSolar Body;
    // "Trouvé : <search>", "Non trouvé !", or "Recherche...." for a comet.
    std::string Status;
    // The asteroid record found (without its line feed).
    std::string Line;
    // The message shown when the search ended on an error, else empty.
    std::string Error;
};

class MinorBodyCatalogues {
public:
    // folder: where the two files are (ending with "/" or not); empty for
    // MinorBodyCatalogueFolder(). libraryPresent: whether the orbit library
    // can be loaded (indexing does nothing without it); default the binder's
    // probe.
    explicit MinorBodyCatalogues(std::string folder = {}, std::function<bool()> libraryPresent = {});
    ~MinorBodyCatalogues();

    // Maps and counts both files. Nothing at all when the orbit library is
    // missing (false). A file missing: the message "Fichier non trouvé : %s !"
    // and false; a file that cannot be read: its reason as a message and false.
    bool IndexCatalogues();
    // Whether the orbit library can be loaded now (nothing works without it).
    bool LibraryPresent() const { return libraryPresent_(); }

    std::uint64_t nbAster() const { return nbAster_; }
    std::uint64_t nbComet() const { return nbComet_; }
    // True when a search has something to walk.
    bool CanSearch() const { return nbAster_ > 1 || nbComet_ > 1; }
    const std::string& Folder() const { return folder_; }

    // progress(percent) is called every 100 asteroid records; cancel, when it
    // becomes true, ends the search with nothing found.
    TMinorBodySearchResult Search(const std::string& text, const std::function<void(int)>& progress = {},
                                  const std::atomic<bool>* cancel = nullptr);

private:
    bool SearchComets(const std::string& search, TMinorBodySearchResult& result);
    void SearchAsteroids(const std::string& search, TMinorBodySearchResult& result,
                         const std::function<void(int)>& progress, const std::atomic<bool>* cancel);

    std::string folder_;
    std::function<bool()> libraryPresent_;
    platform::TRankedMutex lock_{platform::lock_rank::MinorBodyCatalogues};  // one index or search at a time
    std::unique_ptr<MappedFile> aster_, comet_;
    std::int64_t ofsAster_ = -1;  // first asteroid record, −1 when none
    // Read by the dialog while a worker may be indexing.
    std::atomic<std::uint64_t> nbAster_{0}, nbComet_{0};
};

// Search text: blanks removed, upper case.
std::string NormalisedSearchText(const std::string& text);

}  // namespace zarvik
