// Class factories, registration into a scratch store, the switches and the
// end of a run started for clients.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "ascom_server/class_factories.h"
#include "platform/settings_store.h"
#include "platform/user_prompt.h"
#include "tests/ascom_server/stub_telescope.h"

namespace zarvik::ascom {
namespace {

namespace fs = std::filesystem;
using testing::StubMount;
using testing::StubTelescope;

// Runs the server's registration switches against a scratch store and reads the resulting keys
// back, then checks the class factories and when a server asks to quit. The Registration fixture
// gives each test its own store, a server and one factory per class; Run hands the server a
// command line and returns its exit code. Text turns a stored value into a string by dropping its
// last byte, the terminator, so a stored empty string reads as "" while an absent value reads as
// "<missing>". The tests at the end use process-wide factories and object counts instead of the
// fixture, so they must leave nothing behind.
std::string Text(platform::SettingsStore& store, const std::string& key, const std::string& name = "") {
    const platform::RegistryRead r = store.read(key, name);
    if (r.status != platform::RegistryRead::Status::Found || r.value.data.empty()) return "<missing>";
    return std::string(r.value.data.begin(), r.value.data.end() - 1);
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders of tests running at the same time
        // apart.
        dir_ = fs::temp_directory_path() / ("zarvik_ascom_reg_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name; its keys would make
        // the checks for absent keys fail.
        fs::remove_all(dir_);
        store_ = std::make_shared<platform::SettingsStore>(dir_ / "store.sqlite3");
        server_.SetStore(store_);
        server_.ServerFileName = "/opt/zarvik/Zarvik_ASTRO_ASCOM_control";
        server_.UIInteractive = false;
        for (const ClassInfo& c : Classes()) {
            // The class index is the entry's position in Classes(), found by pointer subtraction,
            // so c must stay a reference into the table; a copy would have an unrelated address.
            factories_.push_back(std::make_unique<TAutoObjectRegister>(
                server_, static_cast<ClassIndex>(&c - Classes().data()), nullptr));
            // The server gets a plain pointer; factories_ keeps the ownership.
            server_.RegisterFactory(factories_.back().get());
        }
    }
    void TearDown() override {
        // Taken out while the factories still exist, since factories_ is destroyed before server_
        // and the server would otherwise be left with dangling pointers.
        for (auto& f : factories_) server_.UnregisterFactory(f.get());
        store_.reset();
        fs::remove_all(dir_);
    }

    int Run(std::vector<std::string> parameters) {
        // Starts at -1 so that an Initialize which sets no exit code isn't mistaken for success.
        int exitCode = -1;
        // True means the switch was the whole job and the program should end with exitCode; an
        // ordinary start returns false, as the last test shows.
        EXPECT_TRUE(server_.Initialize(parameters, exitCode));
        return exitCode;
    }

    fs::path dir_;
    std::shared_ptr<platform::SettingsStore> store_;
    TComServer server_;
    std::vector<std::unique_ptr<TAutoObjectRegister>> factories_;
};

// The order of the known switches counts, not only that of the parameters: /embedding wins
// although /unregserver stands before it. Case is ignored, unknown parameters such as /dev are
// passed over, and the whole word must match, so /regserverx is no switch.
TEST(ServerSwitches, FirstMatchingRowDecides) {
    const struct {
        std::vector<std::string> params;
        ServerSwitch expected;
    } cases[] = {
        {{}, ServerSwitch::None},
        {{"/Embedding"}, ServerSwitch::Automation},
        {{"-AUTOMATION"}, ServerSwitch::Automation},
        {{"/regserver"}, ServerSwitch::RegServer},
        {{"-UnRegServer"}, ServerSwitch::UnregServer},
        {{"/REGSERVERPERUSER"}, ServerSwitch::RegServerPerUser},
        {{"/unregserverperuser"}, ServerSwitch::UnregServerPerUser},
        {{"REGSERVER"}, ServerSwitch::None},  // a switch begins with / or -
        {{"/dev", "/REGSERVER"}, ServerSwitch::RegServer},
        {{"/unregserver", "/embedding"}, ServerSwitch::Automation},
        {{"/regserver", "/unregserver"}, ServerSwitch::RegServer},
        {{"/regserverx"}, ServerSwitch::None},
        {{"/"}, ServerSwitch::None},
    };
    for (const auto& c : cases) {
        // back() on an empty vector is undefined, hence the guard for the case without parameters.
        EXPECT_EQ(ParseServerSwitches(c.params), c.expected) << (c.params.empty() ? "" : c.params.back());
    }
}

TEST_F(Registration, RegisterWritesTheClassesAndTheLibrary) {
    EXPECT_EQ(Run({"/REGSERVER"}), 0);
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Local time, because DateRegistered is compared as a local day/month/year date.
    localtime_r(&now, &local);
    std::strftime(today, sizeof today, "%d/%m/%Y", &local);
    for (const ClassInfo& c : Classes()) {
        const std::string clsid = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(c.Guid);
        const std::string progId = "HKEY_CLASSES_ROOT\\" + std::string(c.ProgId);
        // Without a name, Text reads the key's unnamed default value.
        EXPECT_EQ(Text(*store_, clsid), c.Documentation);
        EXPECT_EQ(Text(*store_, clsid + "\\LocalServer32"), "/opt/zarvik/Zarvik_ASTRO_ASCOM_control");
        EXPECT_EQ(Text(*store_, clsid + "\\ProgID"), c.ProgId);
        EXPECT_EQ(Text(*store_, clsid + "\\TypeLib"), LibraryGuid);
        EXPECT_EQ(Text(*store_, clsid + "\\Version"), "1.0");
        EXPECT_EQ(Text(*store_, progId), c.Documentation);
        // The link runs both ways: the class key names the ProgId, and the ProgId's key leads back
        // to the class.
        EXPECT_EQ(Text(*store_, progId + "\\Clsid"), c.Guid);
        // Only the ten characters of the date are compared, so anything written after them is left
        // open.
        EXPECT_EQ(Text(*store_, progId, "DateRegistered").substr(0, 10), today);
        // Empty but present: no SoftwarepathName was set, and an absent value would read as
        // "<missing>".
        EXPECT_EQ(Text(*store_, progId, "ProgName"), "");
    }
    EXPECT_EQ(Text(*store_, "HKEY_CLASSES_ROOT\\TypeLib\\" + std::string(LibraryGuid) + "\\1.0"), "Zarvik_ASCOM");
    EXPECT_EQ(Text(*store_, "HKEY_CLASSES_ROOT\\Interface\\" + std::string(ITelescopeInfo.Guid)), "ITelescope");
}

TEST_F(Registration, UnregisterRemovesThemAndMayRunTwice) {
    // A stored setting beside the classes is left alone.
    const platform::RegistryWrite other{"Software\\Zarvik_ASTRO\\General", "Keep", platform::RegistryValue::dword(7)};
    // Asserted because the last check of this test means nothing unless the setting was really
    // stored.
    ASSERT_EQ(store_->write(std::span(&other, 1)).status, platform::RegistryWriteResult::Status::Written);
    EXPECT_EQ(Run({"/REGSERVER"}), 0);
    EXPECT_EQ(Run({"/UNREGSERVER"}), 0);
    // By now the keys are gone, and removing what isn't there must still end with exit code 0.
    EXPECT_EQ(Run({"-unregserver"}), 0);
    for (const ClassInfo& c : Classes()) {
        EXPECT_FALSE(store_->keyExists("HKEY_CLASSES_ROOT\\CLSID\\" + std::string(c.Guid)));
        EXPECT_FALSE(store_->keyExists("HKEY_CLASSES_ROOT\\" + std::string(c.ProgId)));
    }
    EXPECT_FALSE(store_->keyExists("HKEY_CLASSES_ROOT\\TypeLib\\" + std::string(LibraryGuid)));
    EXPECT_FALSE(store_->keyExists("HKEY_CLASSES_ROOT\\Interface\\" + std::string(IRateInfo.Guid)));
    EXPECT_TRUE(store_->keyExists("HKEY_CLASSES_ROOT"));  // parents stay, as the registry's do
    EXPECT_EQ(store_->read("Software\\Zarvik_ASTRO\\General", "Keep").status, platform::RegistryRead::Status::Found);
}

TEST_F(Registration, PerUserRegistrationGoesToTheUsersClasses) {
    EXPECT_EQ(Run({"/RegServerPerUser"}), 0);
    const ClassInfo& tel = ClassOf(ClassIndex::Telescope);
    EXPECT_EQ(Text(*store_, "Software\\Classes\\CLSID\\" + std::string(tel.Guid) + "\\ProgID"), tel.ProgId);
    // A per-user registration must not touch the machine's class keys.
    EXPECT_FALSE(store_->keyExists("HKEY_CLASSES_ROOT\\CLSID\\" + std::string(tel.Guid)));
    // The program's two values stay under the machine's classes.
    EXPECT_NE(Text(*store_, "HKEY_CLASSES_ROOT\\" + std::string(tel.ProgId), "DateRegistered"), "<missing>");
    EXPECT_EQ(Run({"/UnregServerPerUser"}), 0);
    EXPECT_FALSE(store_->keyExists("Software\\Classes\\CLSID\\" + std::string(tel.Guid)));
    EXPECT_FALSE(store_->keyExists("Software\\Classes\\" + std::string(tel.ProgId)));
}

TEST_F(Registration, ProgNameAndFixedLocalServer) {
    // Set before the run, since registration copies it into ProgName.
    factories_[0]->SoftwarepathName = "/usr/bin/Zarvik_ASTRO_ASCOM_control";
    EXPECT_EQ(Run({"/regserver"}), 0);
    EXPECT_EQ(Text(*store_, "HKEY_CLASSES_ROOT\\Zarvik_ASCOM.Telescope", "ProgName"),
              "/usr/bin/Zarvik_ASTRO_ASCOM_control");
    const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(ClassOf(ClassIndex::Telescope).Guid) +
                            "\\LocalServer32";
    // A stray value beside the path shows that FixEXENAME renews the whole key: afterwards the new
    // path is there and Stale is gone.
    const platform::RegistryWrite extra{key, "Stale", platform::RegistryValue::dword(1)};
    store_->write(std::span(&extra, 1));
    factories_[0]->FixEXENAME(std::string(ClassOf(ClassIndex::Telescope).Guid), "/new/path with blank");
    EXPECT_EQ(Text(*store_, key), "/new/path with blank");
    EXPECT_EQ(store_->read(key, "Stale").status, platform::RegistryRead::Status::Missing);
}

TEST_F(Registration, AFailedStoreEndsTheRunWithAnError) {
    // Building the store on a folder must not throw; the failure has to come out of the run as
    // exit code 1.
    auto broken = std::make_shared<platform::SettingsStore>(dir_);  // a folder is no database
    server_.SetStore(broken);
    EXPECT_EQ(Run({"/regserver"}), 1);
}

TEST_F(Registration, DriverProfileRowAndItsFailure) {
    // The profile row is separate from the class registration: Register_ASCOM writes it, and
    // /unregserver leaves it in place.
    EXPECT_FALSE(AscomProfileRegistered(*store_));
    factories_[0]->Register_ASCOM("Telescope", "Zarvik_ASCOM.Telescope", "ASCOM Zarvik driver");
    EXPECT_TRUE(AscomProfileRegistered(*store_));
    EXPECT_EQ(Text(*store_, "Software\\ASCOM\\Telescope Drivers\\Zarvik_ASCOM.Telescope"), "ASCOM Zarvik driver");
    // Unregistering the classes leaves the profile row.
    EXPECT_EQ(Run({"/unregserver"}), 0);
    EXPECT_TRUE(AscomProfileRegistered(*store_));

    platform::ScriptedPrompt prompt;
    platform::setUserPrompt(&prompt);
    server_.SetStore(std::make_shared<platform::SettingsStore>(dir_));
    // With a store that can't be written, the failure is told to the user in one message and no
    // exception leaves the call.
    EXPECT_NO_THROW(factories_[0]->Register_ASCOM("Telescope", "Zarvik_ASCOM.Telescope", "ASCOM Zarvik driver"));
    // The prompt is a local object installed by pointer, so it has to be withdrawn before it goes
    // out of scope.
    platform::setUserPrompt(nullptr);
    ASSERT_EQ(prompt.messages().size(), 1u);
    // rfind with position 0 matches at the start only, so this tests the beginning of the message
    // and leaves the rest free.
    EXPECT_EQ(prompt.messages()[0].rfind("La plateforme ASCOM n'est pas installé sur cette machine", 0), 0u);
}

TEST(ClassFactories, CreateOrderAndTelescopeObjects) {
    CreateComFactories();
    for (const ClassInfo& c : Classes()) {
        const auto index = static_cast<ClassIndex>(&c - Classes().data());
        ASSERT_NE(ClassFactory(index), nullptr);
        EXPECT_EQ(ClassFactory(index)->Info().Name, c.Name);
    }
    // No Telescope class offered yet: creation is refused.
    SetTelescopeMaker(nullptr);
    EXPECT_FALSE(TelescopeClassAvailable());
    EXPECT_THROW(ClassFactory(ClassIndex::Telescope)->CreateInstance(), ComError);

    auto mount = std::make_shared<StubMount>();
    // The lambda holds its own share of the mount, so every telescope it makes drives the same
    // one.
    SetTelescopeMaker([mount] { return std::make_shared<StubTelescope>(mount); });
    // The counter is global, so the checks are relative to its value here. Four objects are
    // created but only the two telescopes count as clients, hence before + 2.
    const int before = AscomClientCount.load();
    auto a = ClassFactory(ClassIndex::Telescope)->CreateInstance();
    auto b = ClassFactory(ClassIndex::Telescope)->CreateInstance();
    auto rates = ClassFactory(ClassIndex::Rates)->CreateInstance();
    auto col = ClassFactory(ClassIndex::TrackingRatesCol)->CreateInstance();
    EXPECT_EQ(AscomClientCount.load(), before + 2);
    a.reset();
    EXPECT_EQ(AscomClientCount.load(), before + 1);
    EXPECT_EQ(rates->ProgId(), "Zarvik_ASCOM.Rates");
    b.reset();
    // Clearing the maker also releases the mount it captured and leaves no Telescope class on
    // offer to later tests.
    SetTelescopeMaker(nullptr);
    FreeComFactories();
    EXPECT_EQ(ClassFactory(ClassIndex::Rate), nullptr);
}

// The same sequence runs twice, and only the start with /EMBEDDING may ask to quit. Neither start
// ends in Initialize, which therefore returns false.
TEST(ComServerRun, AStartForClientsEndsAfterTheLastReleaseAUserStartStays) {
    for (const bool forClients : {true, false}) {
        TComServer server;
        int quits = 0;
        server.SetQuitHandler([&] { ++quits; });
        int exitCode = -1;
        const std::vector<std::string> params =
            forClients ? std::vector<std::string>{"/EMBEDDING"} : std::vector<std::string>{};
        EXPECT_FALSE(server.Initialize(params, exitCode));
        EXPECT_EQ(server.StartedForClients(), forClients);
        // The count belongs to no single server; an object still alive from elsewhere would keep
        // the last release below from being the last.
        ASSERT_EQ(LiveObjectCount(), 0);
        {
            auto mount = std::make_shared<StubMount>();
            auto first = std::make_shared<StubTelescope>(mount);
            auto second = std::make_shared<StubTelescope>(mount);
            // Made by first but outliving both telescopes, so its release at the closing brace is
            // the one that brings the count to zero.
            auto rates = first->AxisRates(0);
            first.reset();
            second.reset();
            EXPECT_EQ(quits, 0);  // the Rates object still lives
        }
        EXPECT_EQ(quits, forClients ? 1 : 0);
    }
}

}  // namespace
}  // namespace zarvik::ascom
