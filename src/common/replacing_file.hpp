#pragma once
// Writes a file under a temporary name beside it and moves it over the target only
// once complete, so a failed or interrupted write never leaves a damaged or
// half-written file, and two writers of one target never mix their texts.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_io.hpp"
#include "common/platform/file_system.hpp"
#include "common/platform/interrupt_cleanup.hpp"

namespace tolvane {

class ReplacingFile {
public:
    // Failures name `path`, the file the caller asked for. `mode` is a C stdio write
    // mode: "w" writes the platform's text line ends, "wb" the bytes as given.
    //
    // A `path` that is a link is followed: the file it names is replaced and the link
    // stays. A link in a sticky folder that everybody may write to is followed only when
    // it belongs to this user or to the folder's owner (EACCES otherwise), as the kernel's
    // protection of such folders would have it. The temporary file is made exclusively,
    // under a short name of its own, in that file's folder; temporary files that killed
    // writers left there are removed.
    // An existing target that this process may not write fails at once. Where no file
    // can be made in the folder, or the folder refuses the replacement (a sticky folder and
    // another user's file), but the target itself is writable, and for targets that are no
    // regular file (a FIFO, a device), the target is written in place. A replaced file
    // keeps its permission bits.
    explicit ReplacingFile(std::string path, const char* mode = "wb");
    ~ReplacingFile();  // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Appends `data`; raises IoError naming the target on failure.
    void write(std::string_view data);
    // The open stream, for writers that format into it directly; check with commit().
    std::FILE* handle() const { return file_.get(); }
    // Flushes and closes, checking every error, then renames over the target.
    void commit();
    // The path as given, for messages.
    const std::string& path() const { return path_; }

    // The prefix and suffix of the temporary files' names.
    static constexpr std::string_view kTemporaryPrefix = ".tolvane-";
    static constexpr std::string_view kTemporarySuffix = ".tmp";

private:
    void create_temporary(const char* mode, unsigned permissions, bool target_exists);
    void open_in_place(const char* mode);
    void copy_into_place();
    [[noreturn]] void fail(int error_number) const;

    std::string path_;                 // as given, for messages
    std::filesystem::path target_;     // the file that gets the text, links followed
    std::filesystem::path temporary_;  // empty when writing in place
    FileHandle file_;
    platform::InUseMark mark_;
    std::unique_ptr<platform::RemovedOnInterrupt> interrupt_removal_;
    bool finished_ = false;
};

}  // namespace tolvane
