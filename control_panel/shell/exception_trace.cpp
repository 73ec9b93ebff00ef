#include "control_panel/shell/exception_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank ExceptionTraceModules;
}  // namespace platform::lock_rank

namespace zarvik {
namespace {

constexpr int kMaxFrames = 64;

std::atomic<bool> tracking{false};

struct ThrowStack {
    void* frames[kMaxFrames];
    int count = 0;
    int first = 1;  // the thrower's frame
};
thread_local ThrowStack lastThrow;

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

CxaThrow RealCxaThrow() {
    static const CxaThrow real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

// The function symbols of one module file, from its full symbol table, so
// functions the dynamic table does not list (internal ones) get names too.
struct ModuleSymbols {
    struct Symbol {
        std::uintptr_t start = 0;
        std::uintptr_t size = 0;
        std::string name;
    };
    bool positionIndependent = true;
    std::vector<Symbol> symbols;  // by start

    const Symbol* find(std::uintptr_t address) const {
        auto it = std::upper_bound(symbols.begin(), symbols.end(), address,
                                   [](std::uintptr_t a, const Symbol& s) { return a < s.start; });
        if (it == symbols.begin()) return nullptr;
        --it;
        return address < it->start + it->size ? &*it : nullptr;
    }
};

template <typename T>
bool ReadAt(int fd, std::uint64_t offset, T* out, std::size_t count = 1) {
    const auto bytes = static_cast<ssize_t>(sizeof(T) * count);
    return ::pread(fd, out, sizeof(T) * count, static_cast<off_t>(offset)) == bytes;
}

ModuleSymbols LoadModuleSymbols(const char* file) {
    ModuleSymbols module;
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return module;
    Elf64_Ehdr header{};
    if (ReadAt(fd, 0, &header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr) && header.e_shnum > 0 &&
        header.e_shnum < 4096) {
        module.positionIndependent = header.e_type == ET_DYN;
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        if (ReadAt(fd, header.e_shoff, sections.data(), sections.size())) {
            const Elf64_Shdr* table = nullptr;
            for (const auto& sec : sections)
                if (sec.sh_type == SHT_SYMTAB) table = &sec;
            if (!table)
                for (const auto& sec : sections)
                    if (sec.sh_type == SHT_DYNSYM) table = &sec;
            if (table && table->sh_link < sections.size() && table->sh_entsize == sizeof(Elf64_Sym) &&
                table->sh_size < (256u << 20)) {
                const Elf64_Shdr& strings = sections[table->sh_link];
                std::vector<Elf64_Sym> syms(table->sh_size / sizeof(Elf64_Sym));
                std::string names(strings.sh_size, '\0');
                if (strings.sh_size < (256u << 20) && ReadAt(fd, table->sh_offset, syms.data(), syms.size()) &&
                    ReadAt(fd, strings.sh_offset, names.data(), names.size())) {
                    for (const auto& sym : syms) {
                        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_size == 0 || sym.st_name >= names.size())
                            continue;
                        module.symbols.push_back({sym.st_value, sym.st_size, names.c_str() + sym.st_name});
                    }
                    std::sort(module.symbols.begin(), module.symbols.end(),
                              [](const auto& a, const auto& b) { return a.start < b.start; });
                }
            }
        }
    }
    ::close(fd);
    return module;
}

platform::TRankedMutex modulesLock{platform::lock_rank::ExceptionTraceModules};
std::map<std::string, ModuleSymbols> modules;

// The function holding a return address of a module, or "" when unknown.
std::string FunctionName(const Dl_info& info, std::uintptr_t address, std::uintptr_t& inFunction) {
    if (info.dli_fname) {
        std::lock_guard g(modulesLock);
        auto it = modules.find(info.dli_fname);
        if (it == modules.end()) it = modules.emplace(info.dli_fname, LoadModuleSymbols(info.dli_fname)).first;
        const ModuleSymbols& m = it->second;
        const std::uintptr_t base = m.positionIndependent ? reinterpret_cast<std::uintptr_t>(info.dli_fbase) : 0;
        // A return address may lie just past the end of a call that never returns.
        if (const auto* sym = m.find(address - 1 - base)) {
            inFunction = address - base - sym->start;
            return sym->name;
        }
    }
    if (info.dli_sname) {
        inFunction = address - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        return info.dli_sname;
    }
    return {};
}

std::string FrameLine(void* address) {
    Dl_info info{};
    char line[512];
    if (dladdr(address, &info) == 0) {
        std::snprintf(line, sizeof line, "?");
        return line;
    }
    const auto addr = reinterpret_cast<std::uintptr_t>(address);
    const auto moduleOffset = addr - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    std::uintptr_t inFunction = 0;
    const std::string symbol = FunctionName(info, addr, inFunction);
    if (symbol.empty()) {
        std::snprintf(line, sizeof line, "? [+0x%zx]", static_cast<std::size_t>(moduleOffset));
        return line;
    }
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                          &std::free);
    const char* name = status == 0 && demangled ? demangled.get() : symbol.c_str();
    std::snprintf(line, sizeof line, "%.400s + 0x%zx [+0x%zx]", name, static_cast<std::size_t>(inFunction),
                  static_cast<std::size_t>(moduleOffset));
    return line;
}

}  // namespace

void StartExceptionStackTracking() {
    // Resolved now rather than inside the first throw: the run time's throw,
    // and the unwinder that backtrace() loads on its first call.
    if (!RealCxaThrow()) return;
    void* frame[1];
    backtrace(frame, 1);
    tracking = true;
}
void StopExceptionStackTracking() { tracking = false; }
bool ExceptionStackTrackingOn() { return tracking; }

std::vector<std::string> LastExceptionStackLines() {
    std::vector<std::string> lines;
    if (!tracking) return lines;
    // The frames before the thrower's are the throw hook's.
    for (int i = lastThrow.first; i < lastThrow.count; ++i) lines.push_back(FrameLine(lastThrow.frames[i]));
    return lines;
}

}  // namespace zarvik

// Every throw of the program passes here first: the stack is noted, then the
// run time's own throw goes on as usual.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* thrownException, std::type_info* type, void (*destructor)(void*)) {
    if (zarvik::tracking.load(std::memory_order_relaxed)) {
        zarvik::ThrowStack& s = zarvik::lastThrow;
        s.count = backtrace(s.frames, zarvik::kMaxFrames);
        // The stack starts at the thrower: whatever wraps backtrace itself (a
        // sanitizer's interceptor) and this function are left out.
        void* const thrower = __builtin_return_address(0);
        s.first = 1;
        for (int i = 0; i < s.count; ++i)
            if (s.frames[i] == thrower) {
                s.first = i;
                break;
            }
    }
    if (const auto real = zarvik::RealCxaThrow()) real(thrownException, type, destructor);
    std::abort();
}
}  // namespace __cxxabiv1
