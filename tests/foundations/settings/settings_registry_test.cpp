/*
 * Checks the typed readers, the writer and the transactions of the settings store against the raw
 * type and bytes that end up in it. Values enter either through the writer or as raw entries,
 * which allows forms the writer does not produce, and are then read back through the typed readers
 * or raw. A reader gives its default whenever the value is absent, has the wrong type or has the
 * wrong size. The later tests cover grouped writes, their isolation between threads, and a store
 * file that cannot be read.
 */
#include "foundations/settings/settings_registry.h"
#include "settings_test_support.h"

#include <cmath>
#include <limits>
#include <thread>

namespace zarvik {
namespace {

using platform::RegistryRead;
using platform::RegistryType;
using platform::RegistryValue;

class SettingsRegistry : public testing::SettingsFixture {};

// Takes ints so that a row can mix characters and hexadecimal values without a cast on each; every
// element is cut to its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> v;
    for (int x : b) v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

TEST_F(SettingsRegistry, ReadingAMissingSectionGivesEveryDefaultAndCreatesNothing) {
    // Each variable starts at a value other than its default, so a reader that returned without
    // touching its output would fail the checks below.
    std::int32_t i = 1;
    double f = 1;
    std::string s = "x";
    bool b = false;
    std::int64_t i64 = 0;
    ReadRegistryInteger("\\Nowhere\\", "I", i, -7);
    ReadRegistryFloat("\\Nowhere\\", "F", f, 2.5);
    ReadRegistryString("\\Nowhere\\", "S", s, "Aucun");
    ReadRegistryBool("\\Nowhere\\", "B", b, true);
    // The 64-bit reader's default is a 32-bit value taken without its sign.
    ReadRegistryInt64("\\Nowhere\\", "L", i64, 0xFFFFFFFFu);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, 2.5);
    EXPECT_EQ(s, "Aucun");
    EXPECT_TRUE(b);
    EXPECT_EQ(i64, 4294967295LL);
    EXPECT_FALSE(SectionExists("\\Nowhere"));
    // With nothing stored, the empty path does not count as an existing section either.
    EXPECT_FALSE(SectionExists(""));
}

TEST_F(SettingsRegistry, IntegerReadersUseOnlyA32BitIntegerValueAndKeepTheirWidth) {
    PutRaw("\\T\\", "Big", RegistryValue::dword(0x12345678u));
    PutRaw("\\T\\", "Neg", RegistryValue::dword(0xFFFFFF85u));  // -123
    PutRaw("\\T\\", "Two", RegistryValue::dword(2));
    PutRaw("\\T\\", "Text", RegistryValue::text("42"));
    // Eight bytes holding 42 would suit a 64-bit integer, yet even the 64-bit reader must refuse
    // them, since it too reads the 32-bit type.
    const std::uint8_t eight[8] = {42, 0, 0, 0, 0, 0, 0, 0};
    PutRaw("\\T\\", "Eight", RegistryValue::binary(eight, 8));
    const std::uint8_t two[2] = {42, 0};
    // Carries the right type with only two bytes of data: the readers must check the size as well
    // as the type.
    PutRaw("\\T\\", "Short", RegistryValue{RegistryType::DWord, {two, two + 2}});

    // The columns are 64 bits wide so that signed and unsigned results fit side by side. Take Neg,
    // stored as 0xFFFFFF85: the byte reader keeps the low 8 bits, 0x85, the word reader 0xFF85,
    // the smallint reader sees -123, the cardinal reader 4294967173, and the 64-bit reader extends
    // the sign to -123. Narrow readers cut silently, so Big gives 0x78 as a byte and not the
    // default.
    struct Case {
        const char* name;
        std::int64_t integer, byte, word, smallint, cardinal, int64;
    } cases[] = {
        {"Big", 0x12345678, 0x78, 0x5678, 0x5678, 0x12345678, 0x12345678},
        {"Neg", -123, 0x85, 0xFF85, -123, 0xFFFFFF85, -123},
        {"Two", 2, 2, 2, 2, 2, 2},
        // Another type or another size is unusable: every reader gives its default.
        {"Text", -1, 0xEE, 0xEEEE, -2, 0xEEEEEEEE, 0xEEEEEEEE},
        {"Eight", -1, 0xEE, 0xEEEE, -2, 0xEEEEEEEE, 0xEEEEEEEE},
        {"Short", -1, 0xEE, 0xEEEE, -2, 0xEEEEEEEE, 0xEEEEEEEE},
        {"Missing", -1, 0xEE, 0xEEEE, -2, 0xEEEEEEEE, 0xEEEEEEEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects zero, so each output proves that its reader wrote it, be it a value or a
        // default.
        std::int32_t i = 0;
        std::uint8_t by = 0;
        std::uint16_t w = 0;
        std::int16_t si = 0;
        std::uint32_t ca = 0;
        std::int64_t l = 0;
        ReadRegistryInteger("\\T\\", c.name, i, -1);
        ReadRegistryByte("\\T\\", c.name, by, 0xEE);
        ReadRegistryWord("\\T\\", c.name, w, 0xEEEE);
        ReadRegistrySmallInt("\\T\\", c.name, si, -2);
        ReadRegistryCardinal("\\T\\", c.name, ca, 0xEEEEEEEE);
        ReadRegistryInt64("\\T\\", c.name, l, 0xEEEEEEEE);
        EXPECT_EQ(i, c.integer);
        EXPECT_EQ(by, c.byte);
        EXPECT_EQ(w, c.word);
        EXPECT_EQ(si, c.smallint);
        EXPECT_EQ(ca, c.cardinal);
        EXPECT_EQ(l, c.int64);
    }
    bool b = false;
    ReadRegistryBool("\\T\\", "Two", b, false);
    EXPECT_TRUE(b) << "any non-zero integer is True";
    // The variable is still true from the read above, so false can only come from the default.
    ReadRegistryBool("\\T\\", "Text", b, false);
    EXPECT_FALSE(b);
}

TEST_F(SettingsRegistry, TheWriterStoresEachKindAsTheRegistryWould) {
    // The kind is taken from the C++ type of the initializer, which is why each row spells its
    // width. Signed integers are widened with their sign, so the 16-bit -2 becomes FE FF FF FF;
    // unsigned ones are filled with zeros, so 200 becomes C8 00 00 00. A text is stored with its
    // closing zero byte, so even an empty one has one byte of data.
    struct Case {
        const char* name;
        SettingsVariant value;
        RegistryType type;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"smallint", std::int16_t{-2}, RegistryType::DWord, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"integer", std::int32_t{0x01020304}, RegistryType::DWord, Bytes({4, 3, 2, 1})},
        {"shortint", std::int8_t{-5}, RegistryType::DWord, Bytes({0xFB, 0xFF, 0xFF, 0xFF})},
        {"byte", std::uint8_t{200}, RegistryType::DWord, Bytes({200, 0, 0, 0})},
        {"word", std::uint16_t{65535}, RegistryType::DWord, Bytes({0xFF, 0xFF, 0, 0})},
        {"longword", std::uint32_t{4000000000u}, RegistryType::DWord, Bytes({0x00, 0x28, 0x6B, 0xEE})},
        // Only the low 32 bits of a 64-bit integer are kept.
        {"int64", std::int64_t{0x180000001LL}, RegistryType::DWord, Bytes({1, 0, 0, 0x80})},
        {"boolean", true, RegistryType::DWord, Bytes({1, 0, 0, 0})},
        // IEEE 754 double, least significant byte first; a float is widened first.
        {"double", 1.0, RegistryType::Binary, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"single", 1.5f, RegistryType::Binary, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"date", SettingsVariant::DateTime(-2.0), RegistryType::Binary, Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0})},
        {"text", "Aucun", RegistryType::String, Bytes({'A', 'u', 'c', 'u', 'n', 0})},
        {"ansi", SettingsVariant::AnsiText(""), RegistryType::String, Bytes({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRegisteryValue("\\Kinds", c.name, c.value);
        RegistryRead r = Raw("\\Kinds", c.name);
        // Stops the test if the value is missing, because the type and bytes compared next would
        // then mean nothing.
        ASSERT_EQ(r.status, RegistryRead::Status::Found);
        EXPECT_EQ(r.value.type, c.type);
        EXPECT_EQ(r.value.data, c.bytes);
    }
    // The value written was 6442450945, or 0x180000001. Dropping the high half leaves 0x80000001,
    // whose top bit is set, so the 64-bit reader returns a negative number.
    std::int64_t back = 0;
    ReadRegistryInt64("\\Kinds", "int64", back, 0);
    EXPECT_EQ(back, -2147483647LL) << "low 32 bits, sign-extended";
}

TEST_F(SettingsRegistry, AnUnknownKindIsRefusedWithItsTypeCodeAndNothingIsWritten) {
    // 257 does not fit in one byte, so the message can show it correctly only if the whole 16-bit
    // code is kept.
    for (std::uint16_t code : {std::uint16_t{6}, std::uint16_t{8}, std::uint16_t{0}, std::uint16_t{257}}) {
        try {
            WriteRegisteryValue("\\Kinds\\", "bad", SettingsVariant::OfType(code));
            ADD_FAILURE() << "type " << code << " was accepted";
        } catch (const ESettingsWrite& e) {
            // The message is compared word for word, accent included, so any change to its wording
            // must be made here too.
            EXPECT_EQ(std::string(e.what()), "WriteRegisteryValue : type non implementé -> " + std::to_string(code));
        }
    }
    EXPECT_EQ(Raw("\\Kinds\\", "bad").status, RegistryRead::Status::Missing);
    // The refusal must come before the section is created, not merely before the value is stored.
    EXPECT_FALSE(SectionExists("\\Kinds"));
}

TEST_F(SettingsRegistry, FloatsTextsAndTheirUnusableForms) {
    WriteRegisteryValue("\\F\\", "Pi", 3.141592653589793);
    WriteRegisteryValue("\\F\\", "Huge", 1e300);
    WriteRegisteryValue("\\F\\", "Int", std::int32_t{3});
    WriteRegisteryValue("\\F\\", "Empty", "");
    WriteRegisteryValue("\\F\\", "Texte", "Montée à 45°");
    const std::uint8_t four[4] = {0, 0, 0x80, 0x3F};
    PutRaw("\\F\\", "Four", RegistryValue::binary(four, 4));
    // Differs from the text written as "" above, which holds one zero byte: this entry has no data
    // at all, and the string reader treats the two differently.
    PutRaw("\\F\\", "NoData", RegistryValue{RegistryType::String, {}});
    PutRaw("\\F\\", "Expand", RegistryValue::text("%HOME%", RegistryType::ExpandString));

    double d = 0;
    ReadRegistryFloat("\\F\\", "Pi", d, 0);
    EXPECT_EQ(d, 3.141592653589793);
    ReadRegistryFloat("\\F\\", "Int", d, -1);
    // The variable held pi from the previous read, so -1 shows that the default was really
    // assigned.
    EXPECT_EQ(d, -1) << "an integer value is not a float";
    ReadRegistryFloat("\\F\\", "Four", d, -1);
    EXPECT_EQ(d, -1) << "four bytes are not a double";

    float f = 0;
    ReadRegistrySingle("\\F\\", "Pi", f, 0);
    // The stored double is narrowed to the nearest float, so the comparison is with the rounded
    // constant.
    EXPECT_EQ(f, 3.14159274f);
    ReadRegistrySingle("\\F\\", "Huge", f, 7.0f);
    // A float ends near 3.4e38, so narrowing 1e300 would give infinity; the reader returns the
    // default instead.
    EXPECT_EQ(f, 7.0f) << "beyond the float range";

    std::string s;
    ReadRegistryString("\\F\\", "Empty", s, "Aucun");
    EXPECT_EQ(s, "") << "a text written empty reads back empty";
    ReadRegistryString("\\F\\", "NoData", s, "Aucun");
    EXPECT_EQ(s, "Aucun") << "a value without data gives the default";
    ReadRegistryString("\\F\\", "Texte", s, "");
    EXPECT_EQ(s, "Montée à 45°");
    ReadRegistryString("\\F\\", "Expand", s, "");
    // The expandable type is accepted as text, but the variable name inside it is returned as
    // written and not replaced.
    EXPECT_EQ(s, "%HOME%");
    ReadRegistryString("\\F\\", "Pi", s, "def");
    // A float is stored as binary, which the string reader does not convert to text.
    EXPECT_EQ(s, "def");
}

// Transactions nest. Committing an inner one only hands its writes to the outer one, and leaving
// an inner one without a commit drops its own writes and no others. So A and B arrive together
// when the outer one commits, and C never does.
TEST_F(SettingsRegistry, ATransactionLandsWholeOnCommitAndNotAtAllOtherwise) {
    {
        SettingsTransaction outer;
        WriteRegisteryValue("\\Tx\\", "A", std::int32_t{1});
        {
            SettingsTransaction inner;
            WriteRegisteryValue("\\Tx\\", "B", std::int32_t{2});
            inner.Commit();
        }
        {
            SettingsTransaction dropped;
            WriteRegisteryValue("\\Tx\\", "C", std::int32_t{3});
        }
        EXPECT_EQ(Raw("\\Tx\\", "A").status, RegistryRead::Status::Missing) << "held back until the commit";
        outer.Commit();
    }
    EXPECT_EQ(Raw("\\Tx\\", "A").status, RegistryRead::Status::Found);
    EXPECT_EQ(Raw("\\Tx\\", "B").status, RegistryRead::Status::Found);
    EXPECT_EQ(Raw("\\Tx\\", "C").status, RegistryRead::Status::Missing);

    // An exception half-way through a save leaves nothing of it.
    try {
        // The second write throws, so Commit is never reached. The transaction is destroyed while
        // the exception unwinds, before the handler runs, and that takes back the A already
        // written.
        SettingsTransaction t;
        WriteRegisteryValue("\\Tx2\\", "A", std::int32_t{1});
        WriteRegisteryValue("\\Tx2\\", "B", SettingsVariant::OfType(6));
        t.Commit();
    } catch (const ESettingsWrite&) {
    }
    EXPECT_FALSE(SectionExists("\\Tx2"));
    // And the thread's next writes are not affected by the abandoned one.
    WriteRegisteryValue("\\Tx3\\", "A", std::int32_t{1});
    EXPECT_EQ(Raw("\\Tx3\\", "A").status, RegistryRead::Status::Found);
}

// A transaction belongs to the thread that opened it. The open one here must neither capture the
// other thread's write nor block it: if it did block, the join would never return.
TEST_F(SettingsRegistry, TransactionsOfOtherThreadsDoNotMix) {
    SettingsTransaction mine;
    WriteRegisteryValue("\\Mine\\", "A", std::int32_t{1});
    std::thread other([] { WriteRegisteryValue("\\Other\\", "A", std::int32_t{1}); });
    other.join();
    EXPECT_EQ(Raw("\\Other\\", "A").status, RegistryRead::Status::Found) << "another thread writes at once";
    EXPECT_EQ(Raw("\\Mine\\", "A").status, RegistryRead::Status::Missing);
    mine.Commit();
    EXPECT_EQ(Raw("\\Mine\\", "A").status, RegistryRead::Status::Found);
}

TEST_F(SettingsRegistry, AnUnreadableStoreGivesDefaultsLogsItsCauseOnceAndRefusesWrites) {
    // Any text will do, as long as the file is not a database. Its exact bytes are kept next, to
    // prove that neither reads nor writes touch the file.
    db_.overwrite("this is not a settings database, but the user's stored site may be recoverable from it");
    const std::string before = db_.bytes();

    double lat = 0;
    std::int32_t n = 0;
    ReadRegistryFloat("\\Site\\", "Latitude_rad", lat, 0.79);
    ReadRegistryInteger("\\General\\", "XPos", n, 12);
    EXPECT_EQ(lat, 0.79);
    EXPECT_EQ(n, 12);
    // An ordinary write must also return without an exception here, unlike the write of an unknown
    // kind.
    WriteRegisteryValue("\\Site\\", "Latitude_rad", 0.79);
    {
        SettingsTransaction t;
        WriteRegisteryValue("\\Park\\", "AHpark", 0.0);
        t.Commit();  // refused without raising: the caller's state is not in question
    }
    EXPECT_TRUE(db_.bytes() == before) << "the unreadable file was changed";

    const std::string log = ErrorLogText();
    EXPECT_NE(log.find(db_.file().string()), std::string::npos) << log;
    EXPECT_NE(log.find("file is not a database"), std::string::npos) << log;
    // One report for the reads and one for the writes, not one per value.
    std::size_t lines = 0;
    // Counts how often the file's path occurs in the log, moving on one character after each hit.
    // Two reads and two writes were tried but two reports are expected, so each report must name
    // the path exactly once.
    for (std::size_t p = log.find(db_.file().string()); p != std::string::npos;
         p = log.find(db_.file().string(), p + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
}

}  // namespace
}  // namespace zarvik
