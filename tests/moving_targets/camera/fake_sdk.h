#pragma once
// Test access to the camera SDK stand-in: its file, and its set-up object
// reached through the library's extra entry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "simulators/camera/fake_asi_control.h"

namespace zarvik::test {

inline const std::string kFakeSdk = ZARVIK_FAKE_ASI_LIBRARY;
inline const std::string kFakeSdkNoGainOffset = ZARVIK_FAKE_ASI_NO_GAIN_OFFSET_LIBRARY;
inline const std::string kFakeSdkNoVideo = ZARVIK_FAKE_ASI_NO_VIDEO_LIBRARY;

// The set-up object of the stand-in at path (the library stays loaded).
inline fake_asi::Control& FakeControl(const std::string& path = kFakeSdk) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(dlerror());
    using Entry = fake_asi::Control* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(h, fake_asi::FakeAsiControlEntryName));
    if (!entry) throw std::runtime_error("no set-up entry");
    return *entry();
}

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zarvik::test
