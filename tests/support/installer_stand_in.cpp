// Stands in for the update installer in tests: writes the arguments it was given (one
// per line) and then its working folder to the file named by TOLVANE_STAND_IN_RECORD,
// under a temporary name first so that a reader never sees half a record.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The descriptors beyond standard input, output and error that the program was started
// with, one per line, into the file named by TOLVANE_STAND_IN_OPEN_FILES (where the
// system lists them in /proc/self/fd).
bool record_open_files() {
    const char* list = std::getenv("TOLVANE_STAND_IN_OPEN_FILES");
    if (!list) return true;
    std::string open;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code target_error;
        const auto target = std::filesystem::read_symlink(it->path(), target_error);
        // The listing's own descriptor is the one that names /proc/<pid>/fd.
        if (name == "0" || name == "1" || name == "2" || target.string().find("/fd") != std::string::npos) continue;
        open += target.string() + "\n";
    }
    std::ofstream out(list, std::ios::binary);
    out << open;
    return static_cast<bool>(out);
}

int main(int argc, char** argv) {
    if (!record_open_files()) return 1;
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
