// Path texts, the program's own command line and the data-file search.
#include "orbit_library/data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace pendrax {
namespace {

namespace fs = std::filesystem;

TEST(PathText, ModesCollapseDoubledSeparatorsAndMapThem) {
    // The literal holds a doubled backslash, a doubled slash and a single backslash, so one input
    // covers both runs and a lone separator.
    const std::string path = "C:\\\\Program Files//Zarvik\\ORB_omg.CAT";
    EXPECT_EQ(NORMALISE_CHEMIN(3, path), "c:\\program files\\zarvik\\orb_omg.cat");
    EXPECT_EQ(NORMALISE_CHEMIN(1, "A||B/C"), "a\\b\\c");
    // Modes 0 and 2 keep the letter case; modes 1 and 3 lower it.
    EXPECT_EQ(NORMALISE_CHEMIN(0, path), "C:|Program Files|Zarvik|ORB_omg.CAT");
    EXPECT_EQ(NORMALISE_CHEMIN(2, "a\\\\b|c//D"), "a/b/c/D");
    EXPECT_EQ(NORMALISE_CHEMIN(4, path), "");
    EXPECT_EQ(NORMALISE_CHEMIN(-1, path), "");
    // A run of any length becomes one separator: replacing pairs once would leave two here.
    EXPECT_EQ(NORMALISE_CHEMIN(0, "////x"), "|x");
    // Results are cut at 255 characters.
    EXPECT_EQ(NORMALISE_CHEMIN(2, std::string(400, 'a')).size(), 255u);
}

TEST(CommandLine, QuotedPiecesJoinIntoOneParameter) {
    // The first three pieces form one quoted parameter, rejoined with single spaces, so index 1 is
    // already "/embedding".
    const std::vector<std::string> line = {"\"C:\\My", "Programs\\Zarvik", "x.exe\"", "/embedding", "\"one\"", "last"};
    EXPECT_EQ(PARAMETRE_LIGNE(line, 0), "C:\\My Programs\\Zarvik x.exe");
    EXPECT_EQ(PARAMETRE_LIGNE(line, 1), "/embedding");
    EXPECT_EQ(PARAMETRE_LIGNE(line, 2), "one");
    EXPECT_EQ(PARAMETRE_LIGNE(line, 3), "last");
    EXPECT_EQ(PARAMETRE_LIGNE(line, 4), "");
    EXPECT_EQ(PARAMETRE_LIGNE({"plain"}, 0), "plain");
}

class DataFileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/pendrax_find_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* d : {"cwd", "Prog Dir", "p1", "p2"}) fs::create_directories(root_ / d);
        old_cwd_ = fs::current_path();
        fs::current_path(root_ / "cwd");
    }
    void TearDown() override {
        // The current folder belongs to the whole process, so it is restored for later tests
        // before the tree is removed.
        fs::current_path(old_cwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::string Find(const std::string& name) {
        // No file named "program" is created; only its folder matters. The doubled colon puts an
        // empty entry in the path list, which must not hide p2.
        return FindDataFile(name, (root_ / "Prog Dir" / "program").string(),
                            (root_ / "p1").string() + "::" + (root_ / "p2").string());
    }

    fs::path root_, old_cwd_;
};

// Copies are added from the lowest priority to the highest, so each new one must win over those
// already there.
TEST_F(DataFileSearch, OrderIsCurrentFolderProgramFolderThenPath) {
    EXPECT_EQ(Find("Data.Cat"), "");
    Touch(root_ / "p2" / "Data.Cat");
    EXPECT_EQ(Find("Data.Cat"), (root_ / "p2" / "Data.Cat").string());
    EXPECT_EQ(Find("data.cat"), "") << "the name is looked up as given";
    Touch(root_ / "p1" / "Data.Cat");
    EXPECT_EQ(Find("Data.Cat"), (root_ / "p1" / "Data.Cat").string());
    Touch(root_ / "Prog Dir" / "Data.Cat");
    EXPECT_EQ(Find("Data.Cat"), (root_ / "Prog Dir" / "Data.Cat").string());
    Touch(root_ / "cwd" / "Data.Cat");
    EXPECT_EQ(Find("Data.Cat"), (root_ / "cwd" / "Data.Cat").string());
}

TEST_F(DataFileSearch, WildcardsAndFoldersFindNothing) {
    Touch(root_ / "p1" / "a.cat");
    // p1 holds a.cat, which both patterns would match if they were expanded.
    EXPECT_EQ(Find("*.cat"), "");
    EXPECT_EQ(Find("a.ca?"), "");
    fs::create_directories(root_ / "p1" / "folder.cat");
    EXPECT_EQ(Find("folder.cat"), "");
    EXPECT_EQ(Find(""), "");
}

}  // namespace
}  // namespace pendrax
