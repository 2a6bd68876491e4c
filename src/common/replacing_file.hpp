#pragma once
// Writes a file under a temporary name beside it and moves it over the target only
// once complete, so a failed write never leaves a damaged or half-written file.
#include <string>
#include <string_view>

#include "common/file_io.hpp"

namespace tolvane {

class ReplacingFile {
public:
    // Failures name `path`, the file the caller asked for. `mode` is a C stdio write
    // mode: "w" writes the platform's text line ends, "wb" the bytes as given.
    explicit ReplacingFile(std::string path, const char* mode = "wb");
    ~ReplacingFile();  // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(std::string_view data);
    std::FILE* handle() const { return file_.get(); }
    // Flushes, closes and renames over the target (replacing an existing file).
    void commit();

private:
    std::string path_;
    std::string temporary_;
    FileHandle file_;
    bool committed_ = false;
};

}  // namespace tolvane
