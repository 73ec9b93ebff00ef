#include "moving_targets/camera/sdk_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <algorithm>

#include "foundations/settings/settings_registry.h"
#include "moving_targets/camera/camera_records.h"
#include "tests/moving_targets/camera/fake_sdk.h"

namespace zarvik {
namespace {

using test::kFakeSdk;
using test::kFakeSdkNoGainOffset;
using test::kFakeSdkNoVideo;

// A fresh folder of this test's own.
std::filesystem::path ScratchDir() {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array. The caller
    // deletes the folder.
    char pattern[] = "/tmp/zarvik_camera_lib_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) throw std::runtime_error("mkdtemp");
    return dir;
}

// Returns the text of the load failure, or an empty string when the load succeeds, so that a
// caller looking for a fragment then fails. It also checks that a failed load leaves the object
// unloaded.
std::string LoadError(const std::string& path) {
    TAsiLibrary lib;
    try {
        lib.Load(path);
    } catch (const ECameraError& e) {
        EXPECT_FALSE(lib.Loaded());
        return e.what();
    }
    return {};
}

TEST(CameraSdkLibrary, BindsEveryEntryOfTheFullLibrary) {
    TAsiLibrary lib;
    lib.Load(kFakeSdk);
    ASSERT_TRUE(lib.Loaded());
    const TAsiEntryPoints& e = lib.Entries();
    for (const void* p : {reinterpret_cast<const void*>(e.ASICloseCamera), reinterpret_cast<const void*>(e.ASIGetGainOffset),
                          reinterpret_cast<const void*>(e.ASIInitCamera), reinterpret_cast<const void*>(e.ASIStopExposure),
                          reinterpret_cast<const void*>(e.ASIGetVideoData),
                          reinterpret_cast<const void*>(e.ASIGetDroppedFrames)})
        EXPECT_NE(p, nullptr);
    EXPECT_EQ(lib.VersionText(), "");
}

TEST(CameraSdkLibrary, Binds26DistinctNamesWithTheVideoOnesLast) {
    const auto order = TAsiLibrary::BindingOrder();
    ASSERT_EQ(order.size(), 26u);
    EXPECT_EQ(order.front(), "ASICloseCamera");
    EXPECT_EQ(order[2], "ASIStopExposure");
    EXPECT_EQ(order[21], "ASIInitCamera");
    // These four are the names that VideoEntriesAreOptional expects to be null when the library
    // lacks them.
    EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()),
              (std::vector<std::string>{"ASIStartVideoCapture", "ASIStopVideoCapture", "ASIGetDroppedFrames",
                                        "ASIGetVideoData"}));
    // std::unique drops adjacent repeats only, hence the sorted copy; 26 names left means that
    // none is listed twice.
    std::vector<std::string> unique(order);
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), 26u);
}

TEST(CameraSdkLibrary, MissingRequiredEntryFailsNamingLibraryVersionAndEntry) {
    const std::string text = LoadError(kFakeSdkNoGainOffset);
    EXPECT_NE(text.find(kFakeSdkNoGainOffset), std::string::npos) << text;
    EXPECT_NE(text.find("version \"\""), std::string::npos) << text;
    EXPECT_NE(text.find("ASIGetGainOffset"), std::string::npos) << text;
}

TEST(CameraSdkLibrary, VideoEntriesAreOptional) {
    TAsiLibrary lib;
    lib.Load(kFakeSdkNoVideo);
    const TAsiEntryPoints& e = lib.Entries();
    EXPECT_EQ(e.ASIStartVideoCapture, nullptr);
    EXPECT_EQ(e.ASIStopVideoCapture, nullptr);
    EXPECT_EQ(e.ASIGetDroppedFrames, nullptr);
    EXPECT_EQ(e.ASIGetVideoData, nullptr);
    EXPECT_NE(e.ASIOpenCamera, nullptr);
}

TEST(CameraSdkLibrary, MissingOrBrokenFileFailsNamingTheLibrary) {
    const auto dir = ScratchDir();
    const std::string notElf = (dir / "libASICamera2.so").string();
    // The file exists under a plausible name but holds text, so the loader fails on its content
    // rather than on a missing path.
    std::ofstream(notElf) << "not a shared object";
    for (const std::string& path : {std::string("/nonexistent/libASICamera2.so"), notElf}) {
        const std::string text = LoadError(path);
        EXPECT_NE(text.find("Cannot load the camera library " + path), std::string::npos) << text;
    }
    std::filesystem::remove_all(dir);
}

TEST(CameraSdkLibrary, VersionTextComesFromTheResolvedFileName) {
    const auto dir = ScratchDir();
    // The content is a dummy: the version comes from the name at the end of the link, without
    // loading the file.
    std::ofstream(dir / "libASICamera2.so.1.36.0.7") << "x";
    std::filesystem::create_symlink(dir / "libASICamera2.so.1.36.0.7", dir / "libASICamera2.so");
    EXPECT_EQ(SharedObjectVersionText((dir / "libASICamera2.so").string()), "1.36.0.7");
    struct Case {
        const char* name;
        const char* version;
    };
    // Up to four numeric parts are accepted. A fifth part, a word or a part as large as 70000
    // makes the whole version empty rather than shortened.
    const Case cases[] = {{"libX.so", ""},           {"libX.so.2", "2"},       {"libX.so.1.2.3.4.5", ""},
                          {"libX.so.1.beta", ""},    {"libX.so.70000", ""},    {"/a/b/libX.so.1.17", "1.17"}};
    for (const Case& c : cases) EXPECT_EQ(SharedObjectVersionText(c.name), c.version) << c.name;
    std::filesystem::remove_all(dir);
}

TEST(CameraSdkLibrary, LibraryNameComesFromTheSettingsWithTheSdkNameAsDefault) {
    // An empty setting counts as unset and gives the default name.
    WriteRegisteryValue("\\SatelliteTrack", "CameraLibrary", "");
    EXPECT_EQ(CameraLibraryFileName(), DefaultCameraLibraryName);
    WriteRegisteryValue("\\SatelliteTrack", "CameraLibrary", "/opt/camera/libASICamera2.so");
    EXPECT_EQ(CameraLibraryFileName(), "/opt/camera/libASICamera2.so");
}

}  // namespace
}  // namespace zarvik
