// Demo catalogue server: serves every file of a folder under
// "/NORAD/elements/" on 127.0.0.1 until the standard input closes.
#include "simulators/catalogue_server/catalogue_server.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "simulators/command_line.h"

using zarvik::sim::CommandLine;

namespace {

constexpr char kUsage[] =
    "usage: zarvik_sim_catalogue_server FOLDER [--tls CERTIFICATE.pem]\n"
    "  Serves every file of FOLDER under /NORAD/elements/ on 127.0.0.1 (a port\n"
    "  of the system's choice, printed once it listens) until the standard\n"
    "  input closes. With --tls it serves HTTPS and writes its throw-away\n"
    "  certificate to CERTIFICATE.pem, for the client to trust.\n";

}  // namespace

// Returns 2 for refused arguments or an unreadable folder, 1 when a file, the certificate or the
// server fails, and 0 after help or a normal end.
int main(int argc, char** argv) {
    CommandLine cl(argc, argv, kUsage);
    std::optional<std::string> folder;
    std::optional<std::string> certificate;
    while (cl.More()) {
        const std::string_view arg = cl.Next();
        if (CommandLine::IsHelp(arg)) return cl.PrintUsage();
        if (arg == "--tls") {
            const auto file = cl.ValueOf(arg);
            // ValueOf has already printed the message, so only the status is left to return.
            if (!file) return zarvik::sim::kBadArguments;
            if (file->empty()) return cl.Refuse("option --tls needs a file name");
            certificate = std::string(*file);
        } else if (!folder && !arg.empty() && arg[0] != '-') {
            // Only the first word without a leading dash is the folder; a second one is refused as
            // unknown.
            folder = std::string(arg);
        } else {
            return cl.RefuseUnknown(arg);
        }
    }
    if (!folder) return cl.Refuse("give the folder of the files to serve");

    // Every file is read before anything is served: a folder that cannot be
    // read is said at once.
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    std::filesystem::directory_iterator entries(*folder, ec);
    if (ec) return cl.Refuse("folder '" + *folder + "' cannot be read: " + ec.message());
    for (const auto& entry : entries) {
        std::error_code kind;
        // Subfolders are skipped, not searched, and so is an entry whose kind cannot be
        // determined.
        if (!entry.is_regular_file(kind)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        // A file that fails to open is caught here; an empty one passes and is served empty.
        if (!in && !in.eof()) {
            std::cerr << cl.Program() << ": " << entry.path().string() << " cannot be read\n";
            return 1;
        }
        // Only the file name enters the path: "amateur.txt" becomes "/NORAD/elements/amateur.txt".
        files.emplace_back("/NORAD/elements/" + entry.path().filename().string(), std::move(bytes));
    }

    zarvik::sim::CatalogueServerOptions options;
    // A non-empty list switches the server to TLS; with both names a client may connect by address
    // or as localhost.
    if (certificate) options.tlsNames = {"127.0.0.1", "localhost"};
    zarvik::sim::CatalogueServer server(options);
    for (auto& [path, bytes] : files) server.addFile(path, std::move(bytes));
    // The certificate exists once the server is constructed, so it is on disk before the address
    // is announced.
    if (certificate) {
        std::ofstream out(*certificate);
        out << server.certificatePem();
        // Flushing brings out a failed open or write now, rather than unnoticed when the stream is
        // destroyed.
        if (!out.flush()) {
            std::cerr << cl.Program() << ": the certificate cannot be written to " << *certificate << "\n";
            return 1;
        }
    }
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << cl.Program() << ": " << e.what() << "\n";
        return 1;
    }
    // The port is known only after start(). The flush at the end lets a program reading this
    // through a pipe see the line at once.
    std::cout << "serving " << files.size() << " files at " << server.baseAddress() << "/NORAD/elements/"
              << " (close the standard input to stop)" << std::endl;
    std::string line;
    // Lines typed are discarded; at end of input main returns, and the server's destructor stops
    // and joins its thread.
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
