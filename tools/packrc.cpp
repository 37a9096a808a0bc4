// Writes the resource script lines that store the pack: the manifest and
// every item it names, under the names the installer will ask for. Refuses a
// pack whose lines and files do not match.
#include "../src/rules/PackIndex.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: packrc PACK_FOLDER OUTPUT_RC\n";
        return 2;
    }
    const fs::path pack = fs::absolute(argv[1]);
    const char* manifestName = "CONTENTS.txt";
    try {
        std::ifstream in(pack / manifestName, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + (pack / manifestName).string());
        const std::string manifest(std::istreambuf_iterator<char>(in), {});
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(pack)) {
            if (entry.path().filename() != manifestName)
                files.push_back(entry.path().filename().string());
        }
        const auto resources = rules::IndexPack(manifest, files);
        std::ofstream out(argv[2], std::ios::binary);
        // German (Germany), as the pack was published.
        out << "LANGUAGE 7, 1\n";
        out << "CONTENTS TXT \"" << (pack / manifestName).generic_string() << "\"\n";
        for (const rules::PackResource& resource : resources)
            out << resource.name << ' ' << resource.type << " \"" << (pack / resource.file).generic_string() << "\"\n";
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "packrc: " << pack.string() << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
