// Reaches the test hooks of the stand-in orbit library (the same loaded
// instance the binder uses, since both open it by the same path).
#pragma once

#include <dlfcn.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvik::minor_test {

inline const char* FakeLibrary() { return FAKE_PENDRAX_PATH; }
inline const char* FakeLibraryWithoutLit() { return FAKE_PENDRAX_NO_LIT_PATH; }
// The sixteen routines alone, without ECHEC_INTEGRATION.
inline const char* FakeLibraryOfSixteen() { return FAKE_PENDRAX_SIXTEEN_PATH; }
inline const char* RealLibrary() { return PENDRAX_LIBRARY_PATH; }

class FakeHooks {
public:
    explicit FakeHooks(const char* library = FakeLibrary()) {
        handle_ = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(::dlerror());
        Reset();
    }
    ~FakeHooks() { ::dlclose(handle_); }
    FakeHooks(const FakeHooks&) = delete;
    FakeHooks& operator=(const FakeHooks&) = delete;

    void Reset() { Fn<void (*)()>("FAKE_Reset")(); }
    void SetSleepMicros(int us) { Fn<void (*)(int)>("FAKE_SetSleepMicros")(us); }
    void SetIntegrable(bool b) { Fn<void (*)(bool)>("FAKE_SetIntegrable")(b); }
    void SetIntegrationFails(bool b) { Fn<void (*)(bool)>("FAKE_SetIntegrationFails")(b); }
    void SetFailureReason(int code, double date, int planet) {
        Fn<void (*)(int, double, int)>("FAKE_SetFailureReason")(code, date, planet);
    }
    int Interleavings() { return Fn<int (*)()>("FAKE_Interleavings")(); }
    double LastIntegrationStart() { return Fn<double (*)()>("FAKE_LastIntegrationStart")(); }
    // Each call as "NAME@thread".
    std::vector<std::string> Log() {
        auto fn = Fn<std::size_t (*)(char*, std::size_t)>("FAKE_Log");
        std::string buf(fn(nullptr, 0), '\0');
        fn(buf.data(), buf.size());
        std::vector<std::string> lines;
        std::istringstream in(buf.c_str());
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) lines.push_back(l);
        return lines;
    }
    // The call names alone.
    std::vector<std::string> Calls() {
        std::vector<std::string> names;
        for (const auto& l : Log()) names.push_back(l.substr(0, l.find('@')));
        return names;
    }
    int Count(const std::string& name) {
        int n = 0;
        for (const auto& c : Calls()) n += c == name;
        return n;
    }
    // The thirteen values of the last MET_ELEMENTS (what reached the
    // library; LIT_ELEMENTS gives them moved by a later INTEGRATION).
    std::vector<double> Elements() {
        std::vector<double> v(13);
        Fn<void (*)(double*)>("FAKE_LastSetElements")(v.data());
        return v;
    }

private:
    template <typename F>
    F Fn(const char* name) {
        auto f = reinterpret_cast<F>(::dlsym(handle_, name));
        if (!f) throw std::runtime_error(name);
        return f;
    }
    void* handle_ = nullptr;
};

}  // namespace zarvik::minor_test
