#include "orbit_library/elements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "orbit_library/coordinates.h"
#include "orbit_library/data_file.h"
#include "orbit_library/integration.h"
#include "orbit_library/time_scales.h"

namespace pendrax {

namespace {

constexpr Real kMicrodegree = 1.7453292519943295e-8L;
constexpr Real kB1950 = 2433282.42352L;
constexpr Real kJ2000 = 2451545.0L;

struct Catalogue {
    int fd = -1;
    int count = 0;
    std::unique_ptr<Record[]> buffer;
    int block = -1;
    int block_records = 0;  // records of the buffered block actually read
    const Record* selected = nullptr;
    int loaded = 0;
} g_catalogue;

template <typename T>
T ReadLittleEndian(const Record& r, int offset) {
    using U = std::make_unsigned_t<T>;
    U value = 0;
    for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i) value = static_cast<U>((value << 8) | r[offset + i]);
    return static_cast<T>(value);
}

template <typename T>
void WriteLittleEndian(Record& r, int offset, T v) {
    using U = std::make_unsigned_t<T>;
    U value = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        r[offset + i] = static_cast<std::uint8_t>(value & 0xFF);
        value = static_cast<U>(value >> 8);
    }
}

Record MakeDefaultRecord() {
    Record r{};
    WriteLittleEndian<std::int32_t>(r, 0, 1);
    WriteLittleEndian<std::int64_t>(r, 4, 2012010100000LL);
    WriteLittleEndian<std::int32_t>(r, 12, 30000000);
    WriteLittleEndian<std::int32_t>(r, 16, 220000000);
    WriteLittleEndian<std::int32_t>(r, 20, 320000000);
    WriteLittleEndian<std::int32_t>(r, 24, 20000000);
    WriteLittleEndian<std::int32_t>(r, 28, 355000000);
    WriteLittleEndian<std::int16_t>(r, 32, 1000);
    WriteLittleEndian<std::int16_t>(r, 34, 1000);
    for (int i = 49; i < kRecordSize; ++i) r[i] = ' ';
    return r;
}

}  // namespace

namespace {

// Elements that give a place at all: every value the place or the
// integration reads is a number, the perihelion lies beyond the Sun's centre
// and the eccentricity is not negative (an epoch of 0 or less is none).
bool Followable(const Elements& e) {
    for (Real v : {e.epo, e.c_t, e.c_i, e.c_w, e.c_o, e.c_e, e.c_q, e.a_1, e.a_2, e.c_c}) {
        if (!std::isfinite(static_cast<double>(v))) return false;
    }
    return e.c_q > 0.0L && e.c_e >= 0.0L;
}

}  // namespace

void MET_ELEMENTS(const Elements& e) {
    ResetRememberedStep();
    ForgetIntegrationFailure();
    CurrentBody& body = Body();
    body.elements = e;
    // Elements with no place (a perihelion at or inside the Sun's centre, a
    // negative eccentricity, a value that is not a number) are refused as the
    // integration refuses what it cannot follow: not integrable, no place, and
    // the failure named, rather than a place that is not a number and no
    // reason (LIT_ELEMENTS still gives them back as they were given).
    body.refused = !Followable(e);
    if (body.refused) {
        body.integrable = false;
        RefuseElements(e.epo);
        return;
    }
    body.gauss = VECTEURS_GAUSS(e.c_i, e.c_o);
    body.non_gravitational = e.a_1 != 0.0L || e.a_2 != 0.0L;
    // π as a caller's double is the exact π it means.
    body.integrable = e.c_e > 0.0L && e.c_e < 1.0L && e.epo > 0.0L && e.c_i != 0.0L && e.c_i != kPi &&
                       e.c_i != static_cast<Real>(static_cast<double>(kPi));
    if (body.integrable) {
        const Real seed[kElementCount] = {e.c_t, e.c_i, e.c_w, e.c_o, e.c_e, e.c_q / (1.0L - e.c_e)};
        SeedIntegrator(e.epo, seed);
    }
}

Elements LIT_ELEMENTS() { return Body().elements; }

bool INTEGRABLE() { return Body().integrable; }

const Record& DefaultRecord() {
    static const Record record = MakeDefaultRecord();
    return record;
}

Elements DecodeRecord(const Record& r) {
    Elements e{};
    const auto flags = ReadLittleEndian<std::int32_t>(r, 0);
    const Real v = static_cast<Real>(ReadLittleEndian<std::int64_t>(r, 4));
    const Real year = INT(v * 1e-9L);
    const Real month = INT(v * 1e-7L - 100.0L * year);
    const Real day = (v - 1e9L * year - 1e7L * month) * 1e-5L;
    e.c_t = AMJ_A_JJ(year, month, day);
    e.c_i = ReadLittleEndian<std::int32_t>(r, 12) * kMicrodegree;
    e.c_w = ReadLittleEndian<std::int32_t>(r, 16) * kMicrodegree;
    e.c_o = ReadLittleEndian<std::int32_t>(r, 20) * kMicrodegree;
    e.c_e = ReadLittleEndian<std::int32_t>(r, 24) * 1e-8L;
    e.c_q = std::exp(ReadLittleEndian<std::int32_t>(r, 28) * 5e-9L) - 1.0L;
    const std::int32_t d = flags / 64;
    e.epo = d != 0 ? AMJ_A_JJ(d / 10000, (d / 100) % 100, d % 100) : 0.0L;
    if ((flags & 1) == 0) PRECESSION_ELEMENTS(e.c_i, e.c_w, e.c_o, kB1950, kJ2000);
    e.m_h = ReadLittleEndian<std::int16_t>(r, 32) * 0.01L;
    e.m_g = ReadLittleEndian<std::int16_t>(r, 34) * 0.01L;
    e.m_n = ReadLittleEndian<std::int16_t>(r, 36) * 0.01L;
    e.a_1 = ReadLittleEndian<std::int16_t>(r, 38) * 0.001L;
    e.a_2 = ReadLittleEndian<std::int16_t>(r, 40) * 0.001L;
    e.c_c = ReadLittleEndian<std::int16_t>(r, 42);
    return e;
}

bool OUVRE_CATALOGUE(const std::string& path) {
    FERME_CATALOGUE();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    g_catalogue.fd = fd;
    // A trailing part of a record is not a record.
    g_catalogue.count = static_cast<int>(std::min<off_t>(st.st_size / kRecordSize, 0x7FFFFFFF));
    ACCES_FICHE(0);
    return true;
}

void FERME_CATALOGUE() {
    if (g_catalogue.fd >= 0) ::close(g_catalogue.fd);
    g_catalogue.fd = -1;
    g_catalogue.count = 0;
    g_catalogue.buffer.reset();
    g_catalogue.block = -1;
    g_catalogue.block_records = 0;
    g_catalogue.selected = nullptr;
}

int CatalogueRecordCount() { return g_catalogue.count; }

const Record& ACCES_FICHE(int n) {
    Catalogue& c = g_catalogue;
    if (!c.buffer && c.count > 0) {
        c.buffer = std::make_unique<Record[]>(kRecordsPerBlock);
        c.block = -1;
    }
    if (n <= 0 || n > c.count || !c.buffer) {
        c.selected = &DefaultRecord();
        return *c.selected;
    }
    const int block = (n - 1) / kRecordsPerBlock;
    if (block != c.block) {
        c.block = block;
        c.block_records = 0;
        const std::size_t wanted = static_cast<std::size_t>(kRecordsPerBlock) * kRecordSize;
        auto* bytes = reinterpret_cast<char*>(c.buffer.get());
        std::size_t got = 0;
        const off_t start = static_cast<off_t>(block) * kRecordsPerBlock * kRecordSize;
        while (got < wanted) {
            const ssize_t r = ::pread(c.fd, bytes + got, wanted - got, start + static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        c.block_records = static_cast<int>(got / kRecordSize);
    }
    const int position = (n - 1) % kRecordsPerBlock;
    // A record the file did not supply (short last block, read error) is
    // absent: never the bytes a previous block left in the buffer.
    c.selected = position < c.block_records ? &c.buffer[position] : &DefaultRecord();
    return *c.selected;
}

bool TEST_FICHE(int k) {
    const Record& r = g_catalogue.selected ? *g_catalogue.selected : DefaultRecord();
    if (k < 0 || k > 4) return false;
    return (ReadLittleEndian<std::int32_t>(r, 0) >> k) & 1;
}

void CHARGE_ELEMENTS(int n) {
    MET_ELEMENTS(DecodeRecord(ACCES_FICHE(n)));
    g_catalogue.loaded = n;
}

int LoadedRecordIndex() { return g_catalogue.loaded; }

void INIT_ELEMENTS() {
    const std::string path = CHERCHE_FICHIER("orb_omg.cat");
    if (!path.empty()) OUVRE_CATALOGUE(path);
    CHARGE_ELEMENTS(0);
}

}  // namespace pendrax
