#pragma once
// A scratch folder removed after the test, for writing real fixture files.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace tolvane::test {

// The program's paths are UTF-8 text; on Windows a path's plain string() is in the ANSI
// code page, which loses characters outside it.
inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class TempDir {
public:
    TempDir() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("tolvane-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return utf8_text(path_); }
    // Joined with '/', which Windows takes too, so that it equals path() + "/" + name everywhere.
    std::string file(std::string_view name) const { return path() + "/" + std::string(name); }

    // Writes `content` as `name` and returns its full path.
    std::string write(std::string_view name, std::string_view content) const {
        std::string target = file(name);
        std::ofstream(utf8_path(target), std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return target;
    }

private:
    std::filesystem::path path_;
};

// Path of a committed fixture under tests/data.
inline std::string data_path(std::string_view relative) {
    return std::string(TOLVANE_TEST_DATA_DIR) + "/" + std::string(relative);
}

}  // namespace tolvane::test
