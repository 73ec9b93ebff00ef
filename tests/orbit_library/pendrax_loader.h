// Loads the built libPendrax.so by its path and binds its sixteen exports by
// name, as the program's binder does, and the failure's reason.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "orbit_library/pendrax.h"

namespace pendrax_test {

// The tests that run nm and readelf use this same path, so they inspect the very file that gets
// loaded.
inline const char* LibraryPath() { return PENDRAX_LIBRARY_PATH; }

// Owns one dlopen handle. Handles are counted per process, so two live objects share one library
// and its current elements; the state starts afresh once the last is gone.
class LoadedPendrax {
public:
    LoadedPendrax() {
        // RTLD_NOW makes an unresolved symbol fail here and not at a first call; RTLD_LOCAL keeps
        // the exports out of later symbol lookups.
        handle_ = ::dlopen(LibraryPath(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
        Bind(met_elements, "MET_ELEMENTS");
        Bind(lit_elements, "LIT_ELEMENTS");
        Bind(integrable, "INTEGRABLE");
        Bind(integration, "INTEGRATION");
        Bind(coord_objet, "COORD_OBJET");
        Bind(coord_planete, "COORD_PLANETE");
        Bind(tu_a_tt, "TU_A_TT");
        Bind(tt_a_tu, "TT_A_TU");
        Bind(amj_a_jj, "AMJ_A_JJ");
        Bind(jj_a_amj, "JJ_A_AMJ");
        Bind(dms, "DMS");
        Bind(invdms, "INVDMS");
        Bind(precession_ad, "PRECESSION_AD");
        Bind(lieu_a_lonlatalt, "LIEU_A_LONLATALT");
        Bind(latalt_a_rsinrcos, "LATALT_A_RSINRCOS");
        Bind(parallaxe_ad, "PARALLAXE_AD");
        Bind(echec_integration, "ECHEC_INTEGRATION");
    }
    ~LoadedPendrax() {
        // Function pointers copied out of this object must not be called after this.
        if (handle_) ::dlclose(handle_);
    }
    // A copy would close the same handle twice.
    LoadedPendrax(const LoadedPendrax&) = delete;
    LoadedPendrax& operator=(const LoadedPendrax&) = delete;

    pendrax::MetElementsFn met_elements{};
    pendrax::LitElementsFn lit_elements{};
    pendrax::IntegrableFn integrable{};
    pendrax::IntegrationFn integration{};
    pendrax::CoordObjetFn coord_objet{};
    pendrax::CoordPlaneteFn coord_planete{};
    pendrax::TuATtFn tu_a_tt{};
    pendrax::TtATuFn tt_a_tu{};
    pendrax::AmjAJjFn amj_a_jj{};
    pendrax::JjAAmjFn jj_a_amj{};
    pendrax::DmsFn dms{};
    pendrax::InvDmsFn invdms{};
    pendrax::PrecessionAdFn precession_ad{};
    pendrax::LieuALonLatAltFn lieu_a_lonlatalt{};
    pendrax::LatAltARsinRcosFn latalt_a_rsinrcos{};
    pendrax::ParallaxeAdFn parallaxe_ad{};
    pendrax::EchecIntegrationFn echec_integration{};

private:
    template <typename Fn>
    void Bind(Fn& fn, const char* name) {
        // The cast is unchecked: the member's type must match the export's real signature, or
        // calls through it are undefined.
        fn = reinterpret_cast<Fn>(::dlsym(handle_, name));
        if (!fn) throw std::runtime_error(std::string("missing export ") + name);
    }

    void* handle_ = nullptr;
};

// The thirteen values of LIT_ELEMENTS, in its order.
struct ElementValues {
    double v[13];
};

// The library writes through thirteen separate pointers, so their order here fixes what each index
// means; kDefaultBody and the tests' arrays rely on the same order.
inline ElementValues ReadElements(const LoadedPendrax& lib) {
    ElementValues e{};
    lib.lit_elements(&e.v[0], &e.v[1], &e.v[2], &e.v[3], &e.v[4], &e.v[5], &e.v[6], &e.v[7], &e.v[8], &e.v[9],
                     &e.v[10], &e.v[11], &e.v[12]);
    return e;
}

}  // namespace pendrax_test
