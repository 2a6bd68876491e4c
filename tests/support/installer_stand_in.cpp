// Stands in for the update installer in tests: writes the arguments it was given (one
// per line) and then its working folder to the file named by TOLVANE_STAND_IN_RECORD,
// under a temporary name first so that a reader never sees half a record.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("TOLVANE_STAND_IN_RECORD");
    if (!record) return 2;
    const std::string temporary = std::string(record) + ".writing";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << "arguments:" << (argc - 1) << '\n';
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
        out << "folder:" << std::filesystem::current_path().string() << '\n';
        if (!out) return 1;
    }
    return std::rename(temporary.c_str(), record) == 0 ? 0 : 1;
}
