// Compiles a window description: reads its source, takes in the files that
// @references name (relative to the payload folder the build was given, so a
// different payload brings its own logo) and writes the stored form.
#include "../src/rules/FormDescription.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void TakeInFiles(rules::DescObject& object, const std::filesystem::path& folder)
{
    for (rules::DescProperty& property : object.properties) {
        if (property.value.type == rules::DescValue::Type::FileRef) {
            property.value.text = ReadFile(folder / property.value.text);
            property.value.type = rules::DescValue::Type::Bytes;
        }
    }
    for (rules::DescObject& child : object.children)
        TakeInFiles(child, folder);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: formc SOURCE PAYLOAD_FOLDER OUTPUT\n";
        return 2;
    }
    try {
        const std::filesystem::path source = argv[1];
        rules::DescObject form = rules::ParseDescription(ReadFile(source));
        TakeInFiles(form, argv[2]);
        std::ofstream out(argv[3], std::ios::binary);
        out << rules::WriteDescription(form);
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "formc: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
