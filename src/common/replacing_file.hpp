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
    // stays. A link whose target is no path (a standard stream's pipe or socket) is written
    // through as it is. In a sticky folder that everybody may write to, a link, file, FIFO
    // or device that belongs neither to this user nor to the folder's owner is refused
    // (EACCES), as the kernel's protection of such folders would have it. An existing
    // target that this process may not write fails at once.
    //
    // The whole text is written to a temporary file first, made exclusively under a short
    // name of its own, with the target's permission bits, in the target's folder; temporary
    // files that killed writers left there are removed. It replaces the target only once
    // complete. Where no file can be made in that folder, or the folder refuses the
    // replacement (a sticky folder and the folder owner's file), the temporary file is made
    // in the system's temporary folder, or kept where it is, and copied into the writable
    // target on commit, under an exclusive lock on the target, after room for its full
    // length was taken; only a kill during that copy can leave the target cut. Should no
    // temporary file be possible at all, the target is written in place under that lock.
    // Targets that are no regular file (a FIFO, a device) are written in place as a stream.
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
    // Whether the stream can move back to rewrite what it wrote (not so for a FIFO or pipe).
    bool seekable() const;

    // The prefix and suffix of the temporary files' names.
    static constexpr std::string_view kTemporaryPrefix = ".tolvane-";
    static constexpr std::string_view kTemporarySuffix = ".tmp";

private:
    bool try_create_temporary(const std::filesystem::path& folder, const char* mode, unsigned permissions,
                              bool set_exactly, int& error_number);
    void open_stream_in_place(const char* mode);
    void open_locked_in_place();
    void close_stream();
    void copy_into_place();
    [[noreturn]] void fail(int error_number) const;

    std::string path_;                 // as given, for messages
    std::filesystem::path target_;     // the file that gets the text, links followed
    std::filesystem::path temporary_;  // empty when writing in place
    bool through_link_ = false;        // target_ is a link to no path, written through
    bool copy_on_commit_ = false;      // the temporary is copied into the target, not renamed
    FileHandle file_;
    platform::InUseMark mark_;
    std::unique_ptr<platform::RemovedOnInterrupt> interrupt_removal_;
    bool finished_ = false;
};

}  // namespace tolvane
