// Coefficient files of both models: the hand-written fixtures of each layout
// (CR LF and LF) and the exact texts of every kind of bad file.
#include "tests/support/source_path.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "axis_control/pointing_model/coefficient_files.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;

// Fixtures are looked up beside this source file, so the result does not hang on the directory the
// tests are started from.
std::string Fixture(const char* name) { return (zarvik_test::SourcePath(__FILE__).parent_path() / "fixtures" / name).string(); }

// Owns a scratch directory named after the process id, which keeps test processes running side by
// side apart. Two objects alive in one process would share it, and the first to go would delete
// the other's files.
class TempFiles {
public:
    TempFiles() {
        dir_ = fs::temp_directory_path() / ("pointing_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~TempFiles() {
        // The error_code form keeps a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::string& content) {
        const fs::path p = dir_ / name;
        // Binary mode keeps CR LF and LF exactly as the case spells them. The temporary stream
        // closes at the end of this statement, so the file is complete before its path is
        // returned; an existing file of that name is overwritten.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // Nothing may write a file of this name, or the missing-file check loses its meaning.
    std::string Missing() const { return (dir_ / "absent.cor").string(); }

private:
    fs::path dir_;
};


// One bare number per line: 1e-5, 2e-5 and so on. Each call starts again at 1, which does no harm
// when pieces are joined, as this layout goes by position.
std::string LegacyBody(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += std::to_string(i) + "e-5\n";
    return s;
}

// The labels also restart at T1 in joined pieces, so the bad files built from them rely on the
// reader taking terms by position and not checking the label.
std::string VersionedBody(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "T" + std::to_string(i) + " = " + std::to_string(i) + "e-5\n";
    return s;
}

// Takes the names from the term table in its own order, since the altaz reader compares each name
// with the table. The count must not exceed the 40 terms; the value is the field after the second
// equals sign.
std::string AltazBody(int count) {
    const TAparam_Altaz table = BuildAltazTermTable();
    std::string s;
    for (int i = 0; i < count; ++i) s += table[i].Name + " = x = 1e-6\n";
    return s;
}

TEST(CoefficientFiles, LegacyLayoutWithCrLf) {
    const TEqCoefficientFile f = ReadEqCoefficientFile(Fixture("eq_legacy_crlf.cor"));
    EXPECT_FALSE(f.Versioned);
    EXPECT_EQ(f.Type_Model, TModelMountType::EQ_FORK_Mount);
    EXPECT_EQ(f.Coefs.NameModel, "Default, model_legacy");
    // File order: CH NP ME MA ID IH TF FO DAF DAB DNP HCEC HCES DCEC DCES.
    EXPECT_DOUBLE_EQ(f.Coefs.CH, 1.5e-4);
    EXPECT_DOUBLE_EQ(f.Coefs.NP, -2.0e-4);
    EXPECT_DOUBLE_EQ(f.Coefs.ME, 3.0e-4);
    EXPECT_DOUBLE_EQ(f.Coefs.MA, -4.0e-4);
    EXPECT_DOUBLE_EQ(f.Coefs.ID, 5.0e-4);
    EXPECT_DOUBLE_EQ(f.Coefs.IH, -6.0e-4);
    EXPECT_DOUBLE_EQ(f.Coefs.TF, 7.0e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.FO, -8.0e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.DAF, 9.0e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.DAB, -1.0e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.DNP, 1.1e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.HCEC, -1.2e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.HCES, 1.3e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.DCEC, -1.4e-5);
    EXPECT_DOUBLE_EQ(f.Coefs.DCES, 1.5e-5);
}

TEST(CoefficientFiles, VersionedLayoutsGiveMountTypeAndName) {
    const TEqCoefficientFile fork = ReadEqCoefficientFile(Fixture("eq_versioned_fork_lf.cor"));
    EXPECT_TRUE(fork.Versioned);
    EXPECT_EQ(fork.Type_Model, TModelMountType::EQ_FORK_Mount);
    EXPECT_EQ(fork.Coefs.NameModel, "Fork type");
    EXPECT_DOUBLE_EQ(fork.Coefs.CH, 0.000151);
    EXPECT_DOUBLE_EQ(fork.Coefs.IH, -0.000606);
    EXPECT_DOUBLE_EQ(fork.Coefs.DCES, 0.0000151);

    // CR LF, and blank lines where the skipped lines go.
    const TEqCoefficientFile german = ReadEqCoefficientFile(Fixture("eq_versioned_german_crlf.cor"));
    EXPECT_EQ(german.Type_Model, TModelMountType::EQ_GEM_Mount);
    EXPECT_EQ(german.Coefs.NameModel, "German, All Sky Model");
    int i = 0;
    for (const TEqTermSlot& slot : kEqFileTermOrder) {
        ++i;
        // Terms 1 to 9 are 1e-4 to 9e-4, and terms 10 to 15 start again at 1e-5 and end at 6e-5.
        // Field is a pointer to member, so the loop follows the same order table as the file
        // layout.
        const double want = i <= 9 ? i * 1e-4 : (i - 9) * 1e-5;
        EXPECT_DOUBLE_EQ(german.Coefs.*slot.Field, want) << slot.Name;
    }
}

TEST(CoefficientFiles, AltazLayoutWithEitherLineEnd) {
    for (const char* name : {"altaz_lf.cor", "altaz_crlf.cor"}) {
        SCOPED_TRACE(name);
        TAparam_Altaz table = BuildAltazTermTable();
        ReadAltazCoefFile(Fixture(name), table);
        // Stops the test here on a wrong size, before the loop indexes 40 entries.
        ASSERT_EQ(table.size(), 40u);
        for (int i = 0; i < 40; ++i) {
            // Signs alternate from plus: the first term is 1e-5, the second -2e-5, the fortieth
            // -40e-5.
            EXPECT_DOUBLE_EQ(table[i].Coef, (i + 1) * 1e-5 * (i % 2 ? -1 : 1)) << table[i].Name;
        }
    }
}

TEST(CoefficientFiles, BadEquatorialFilesFailWithTheirTexts) {
    TempFiles tmp;
    const std::string prefix = "Erreur de lecture sur le fichier de modèle de pointage : ";
    struct Case {
        const char* Name;
        std::string Content;
        std::string Reason;  // after prefix + file + " : "; "@" stands for the file name
    };
    const Case cases[] = {
        {"legacy_magic.cor", "789955492\n" + LegacyBody(15),
         "Le fichier contenant les coefficients de modèle de pointage n'est pas de la bonne version : "},
        {"versioned_magic.cor", "Version = 789955491\nType = 1\n\n\n" + VersionedBody(15),
         "la version du fichier modele de pointage (@) n'est pas de la bonne version !"},
        {"legacy_short.cor", "789955491\n" + LegacyBody(10), "unexpected end of file at line 12"},
        {"versioned_short.cor", "Version = 789955496\r\nType = 0\r\n\r\n\r\n" + VersionedBody(6),
         "unexpected end of file at line 11"},
        {"empty.cor", "", "unexpected end of file at line 1"},
        {"decimal_comma.cor", "789955491\n1,5e-4\n" + LegacyBody(14), "'1,5e-4' is not a valid floating point value"},
        {"trailing_text.cor", "789955491\n" + LegacyBody(3) + "4e-5 rad\n" + LegacyBody(11),
         "'4e-5 rad' is not a valid floating point value"},
        {"not_a_number.cor", "pointing\n" + LegacyBody(15), "'pointing' is not a valid integer value"},
        {"bad_type.cor", "Version = 789955496\nType = fork\n\n\n" + VersionedBody(15),
         "'fork' is not a valid integer value"},
        {"missing_value.cor", "Version = 789955496\nType = 1\n\n\n" + VersionedBody(3) + "T4 =\n" + VersionedBody(11),
         "'' is not a valid floating point value"},
        // A file in arcseconds or with an absurd term: refused, naming the term.
        {"arcseconds.cor", "789955491\n" + LegacyBody(5) + "120.5\n" + LegacyBody(9),
         "the term IH = 120.5 is beyond one radian (coefficients are in radians)"},
        {"absurd.cor", "Version = 789955496\nType = 1\n\n\n" + VersionedBody(13) + "T14 = 1e9\n" + VersionedBody(1),
         "the term DCEC = 1e9 is beyond one radian (coefficients are in radians)"},
        {"negative.cor", "789955491\n-1.0000001\n" + LegacyBody(14),
         "the term CH = -1.0000001 is beyond one radian (coefficients are in radians)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = tmp.Write(c.Name, c.Content);
        std::string reason = c.Reason;
        // The full path is known only once the file is written, so the one reason that quotes it
        // carries a placeholder until now.
        if (const auto at = reason.find('@'); at != std::string::npos) reason.replace(at, 1, file);
        try {
            ReadEqCoefficientFile(file);
            // Without this, a reader that accepts a bad file would pass unnoticed. It is not
            // fatal, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EPointingModelFile& e) {
            EXPECT_EQ(std::string(e.what()), prefix + file + " : " + reason);
        }
    }
    try {
        ReadEqCoefficientFile(tmp.Missing());
        ADD_FAILURE() << "no error";
    } catch (const EPointingModelFile& e) {
        // The words in brackets are the system's own text for a path that does not exist.
        EXPECT_EQ(std::string(e.what()), prefix + tmp.Missing() + " : cannot open the file (No such file or directory)");
    }
}

TEST(CoefficientFiles, BadAltazFilesFailWithTheirTexts) {
    TempFiles tmp;
    const std::string prefix = "Erreur de lecture sur le fichier de modèle de pointage : ";
    const TAparam_Altaz table = BuildAltazTermTable();
    std::string swapped = AltazBody(40);
    {
        // IE before IA
        const std::string ia = "IA = x = 1e-6\n", ie = "IE = x = 1e-6\n";
        // Both lines have the same form, so cutting their joint length removes the first two terms
        // and the body keeps 40 lines, with only the order wrong.
        swapped = ie + ia + swapped.substr(ia.size() + ie.size());
    }
    struct Case {
        const char* Name;
        std::string Content;
        std::string Reason;  // after prefix + file + " : ", as in the equatorial files
    };
    // The first line of no_field.cor has no equals sign, so the version field is empty and the
    // error quotes ''. In case.cor, 14 is the length of the IA line being replaced. The AW cases
    // keep five good lines, put their own in sixth place and skip six from the full body, so the
    // bad value is the only thing wrong.
    const Case cases[] = {
        {"magic.cor", "Version = 77952496\n" + AltazBody(40), "Bad Magic Number, file version error !"},
        {"no_field.cor", "77952497\n" + AltazBody(40), "'' is not a valid integer value"},
        {"order.cor", "Version = 77952497\n" + swapped, "Bad Tpoint term IE <> IA"},
        {"case.cor", "Version = 77952497\nia = x = 1e-6\n" + AltazBody(40).substr(14), "Bad Tpoint term ia <> IA"},
        {"short.cor", "Version = 77952497\r\n" + AltazBody(20), "unexpected end of file at line 22"},
        {"value.cor", "Version = 77952497\n" + AltazBody(5) + "AW = x = 1.0.0\n" + AltazBody(40).substr(AltazBody(6).size()),
         "'1.0.0' is not a valid floating point value"},
        {"absurd.cor", "Version = 77952497\n" + AltazBody(5) + "AW = x = 36.5\n" + AltazBody(40).substr(AltazBody(6).size()),
         "the term AW = 36.5 is beyond one radian (coefficients are in radians)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = tmp.Write(c.Name, c.Content);
        // Each case starts from a fresh copy, so terms read before a failure cannot leak into the
        // next one.
        TAparam_Altaz t = table;
        try {
            ReadAltazCoefFile(file, t);
            ADD_FAILURE() << "no error";
        } catch (const EPointingModelFile& e) {
            EXPECT_EQ(std::string(e.what()), prefix + file + " : " + c.Reason);
        }
    }
}

TEST(CoefficientFiles, NumbersReadTheWayTheToolWritesThem) {
    TempFiles tmp;
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"1e-4", 1e-4},        {"+2.5E-05", 2.5e-5}, {"-0.000123", -0.000123},
                          {"  7.5e-6  ", 7.5e-6}, {"0", 0.0},          {"-1", -1.0}};  // one radian is the largest term a file may hold
    for (const Case& c : cases) {
        // CH is the first term, so the text under test goes right after the version line, and
        // fourteen valid values complete the file. The same name is overwritten on each pass.
        const std::string file = tmp.Write("n.cor", "789955491\n" + std::string(c.text) + "\n" + LegacyBody(14));
        EXPECT_DOUBLE_EQ(ReadEqCoefficientFile(file).Coefs.CH, c.value) << c.text;
    }
}

}  // namespace
}  // namespace zarvik
