// Demo catalogue server: serves every file of a folder under
// "/NORAD/elements/" on 127.0.0.1 until the standard input closes.
//   zarvik_sim_catalogue_server <folder> [--tls <certificate.pem>]
// With --tls it writes its throw-away certificate to the given file, for the
// client to trust.
#include "simulators/catalogue_server/catalogue_server.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--tls")) {
        std::cerr << "usage: " << argv[0] << " <folder> [--tls <certificate.pem>]\n";
        return 2;
    }
    zarvik::sim::CatalogueServerOptions options;
    if (argc == 4) options.tlsNames = {"127.0.0.1", "localhost"};
    zarvik::sim::CatalogueServer server(options);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        server.addFile("/NORAD/elements/" + entry.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        ++files;
    }
    if (argc == 4) std::ofstream(argv[3]) << server.certificatePem();
    server.start();
    std::cout << "serving " << files << " files at " << server.baseAddress() << "/NORAD/elements/"
              << " (close the standard input to stop)" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
