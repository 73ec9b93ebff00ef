/*
 * Turns a bare file name into a full path by trying the name itself, the program's folder and then
 * a colon-separated folder list, stopping at the first regular file. CHERCHE_FICHIER gathers the
 * process's own program path and PATH and hands them to FindDataFile, which does the search with
 * the small helpers. The path and command-line routines beside it work on text alone. Nothing is
 * kept between calls, and a search that fails gives an empty text.
 */
#include "orbit_library/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pendrax {

namespace {

// Each pass erases one character and searches again from the front, so a run of any length shrinks
// to one: "///" becomes "//", then "/".
void CollapseDoubled(std::string& text, const std::string& doubled) {
    for (auto pos = text.find(doubled); pos != std::string::npos; pos = text.find(doubled)) text.erase(pos, 1);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string NORMALISE_CHEMIN(int mode, const std::string& path) {
    if (mode < 0 || mode > 3) return std::string();
    std::string text = path.substr(0, 255);
    // Collapsing comes before the mapping, so mixed neighbours stay two characters: in mode 2,
    // "a/\b" becomes "a//b".
    CollapseDoubled(text, "||");
    CollapseDoubled(text, "\\\\");
    CollapseDoubled(text, "//");
    for (char& ch : text) {
        switch (mode) {
            case 0:
                if (ch == '/' || ch == '\\') ch = '|';
                break;
            case 1:
            case 3:
                if (ch == '/' || ch == '|') ch = '\\';
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
                break;
            case 2:
                if (ch == '\\' || ch == '|') ch = '/';
                break;
            default:
                break;
        }
    }
    return text;
}

std::string PARAMETRE_LIGNE(const std::vector<std::string>& pieces, int n) {
    std::vector<std::string> logical;
    bool quoted = false;
    for (std::string piece : pieces) {
        const bool opens = !quoted && !piece.empty() && piece.front() == '"';
        if (opens) piece.erase(0, 1);
        const bool closes = (quoted || opens) && !piece.empty() && piece.back() == '"';
        if (closes) piece.pop_back();
        // The pieces x, "a, b" and y give the parameters x, a b and y. A quote left open takes in
        // the rest of the line. quoted is set only after a push, so logical.back() exists here.
        if (quoted) {
            logical.back() += ' ' + piece;
        } else {
            logical.push_back(piece);
        }
        quoted = (quoted || opens) && !closes;
    }
    if (n < 0 || n >= static_cast<int>(logical.size())) return std::string();
    return logical[static_cast<std::size_t>(n)];
}

std::string FindDataFile(const std::string& name, const std::string& program_path, const std::string& search_path) {
    if (name.empty() || name.find_first_of("?*") != std::string::npos) return std::string();
    if (IsRegularFile(name)) return Absolute(name);
    std::vector<std::string> folders;
    const std::string program_folder = FolderOf(program_path);
    if (!program_folder.empty()) folders.push_back(program_folder);
    std::size_t start = 0;
    while (start <= search_path.size()) {
        const auto end = search_path.find(':', start);
        const std::string folder = search_path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Dropping empty entries also keeps folder.back() valid in the loop below.
        if (!folder.empty()) folders.push_back(folder);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (std::string folder : folders) {
        if (folder.back() != '/') folder += '/';
        const std::string candidate = folder + name;
        if (IsRegularFile(candidate)) return Absolute(candidate);
    }
    return std::string();
}

std::string CHERCHE_FICHIER(const std::string& name) {
    std::string program;
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminator, so the length comes from n; on failure program stays empty and
    // its folder is skipped.
    if (n > 0) program.assign(buffer, static_cast<std::size_t>(n));
    const char* path = std::getenv("PATH");
    return FindDataFile(name, program, path ? path : "");
}

}  // namespace pendrax
