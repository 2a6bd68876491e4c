#pragma once
// Streams the CAN frames of an MDF 4 bus log (data, remote and error frames, as the BLF
// reader delivers its records), earliest first across data groups and in file order within
// one; nothing is collected. Unfinalized files are read as far as their records are whole.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "log_readers/log_message.hpp"
#include "log_readers/mf4_data.hpp"
#include "log_readers/mf4_file.hpp"
#include "log_readers/mf4_layout.hpp"

namespace tolvane {

class Mf4Reader {
public:
    // Opens `path` and reads its description. Missing or unreadable files raise the I/O
    // errors of open_file; a file that is no MDF 4 log, or is damaged, raises ValueError
    // naming it and the offset.
    // Compressed data of larger logs is inflated ahead on worker threads, one per data group,
    // one fewer than worker_threads() in all.
    explicit Mf4Reader(std::string path);
    // The same with at most `inflate_workers` such threads (0: the reading thread alone).
    // Records, their order and failures are the same for any count.
    Mf4Reader(std::string path, unsigned inflate_workers);
    ~Mf4Reader();
    Mf4Reader(const Mf4Reader&) = delete;
    Mf4Reader& operator=(const Mf4Reader&) = delete;

    const std::string& path() const { return file_.path(); }
    // The recording start as a local reading, and that reading as an instant.
    const DateTime& start_time() const { return contents_.header.start; }
    double start_timestamp() const { return start_timestamp_; }

    // Fills `message` with the next frame; its time stamp is the start plus its own time.
    // False after the last.
    bool next(LogMessage& message);
    // The time of the frame last delivered, in seconds since the recording start.
    double time() const { return time_; }

    // Whether an incomplete record at the end of an unfinalized file was left out.
    bool cut_last_record() const { return cut_last_record_; }
    // Channel groups of other buses or of plain signals, passed over.
    std::uint64_t skipped_groups() const { return contents_.skipped_groups; }

    // Bytes of the file consumed so far and the file's size, for progress.
    std::uint64_t position() const;
    std::uint64_t size() const { return file_.size(); }

    struct Cursor;

private:
    Mf4File file_;
    Mf4Contents contents_;
    double start_timestamp_ = 0.0;
    std::vector<std::unique_ptr<Cursor>> cursors_;
    std::vector<Cursor*> earliest_;  // of several, those with a frame ahead: a heap, earliest first
    double time_ = 0.0;
    bool cut_last_record_ = false;
};

// The recording start of an MDF 4 log (a local reading), read from its header alone.
DateTime read_mf4_start_time(const std::string& path);

}  // namespace tolvane
