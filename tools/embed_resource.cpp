// Writes a C++ source that holds a file's bytes as a constant array.
// Usage: embed_resource <input> <output.cpp> <symbol>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: embed_resource <input> <output.cpp> <symbol>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "embed_resource: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    text.reserve(bytes.size() * 4 + 256);
    text += "#include <cstddef>\n";
    text += "extern const unsigned char " + std::string(argv[3]) + "[];\n";
    text += "extern const std::size_t " + std::string(argv[3]) + "_size;\n";
    text += "alignas(16) const unsigned char " + std::string(argv[3]) + "[] = {\n";
    char number[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(number, sizeof number, "%u,", bytes[i]);
        text += number;
        if (i % 32 == 31) text += '\n';
    }
    text += "0};\n";  // a trailing NUL keeps text resources usable as C strings
    text += "const std::size_t " + std::string(argv[3]) + "_size = " + std::to_string(bytes.size()) + ";\n";
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
