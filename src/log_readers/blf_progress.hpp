#pragma once
// Read progress of a BLF reader: every 500 records, when the whole percent grew,
// never above 0.99 before the final 1.0.
#include <algorithm>
#include <cstdint>
#include <string>

#include "common/file_io.hpp"
#include "common/progress.hpp"
#include "log_readers/blf_reader.hpp"

namespace tolvane {

class BlfProgress {
public:
    BlfProgress(const std::string& path, ProgressCallback callback) : callback_(std::move(callback)) {
        if (callback_) size_ = std::max<std::uint64_t>(file_size(path).value_or(1), 1);
    }
    // Called once per record the reader delivers, before the record is looked at.
    void record(const BlfReader& reader) {
        if (callback_ && ++count_ % 500 == 0) report(reader);
    }
    // `count` records the reader delivered at one position, as `count` calls of record() take them.
    void records(const BlfReader& reader, std::uint64_t count) {
        if (!callback_) return;
        const std::uint64_t before = count_;
        count_ += count;
        if (count_ / 500 != before / 500) report(reader);
    }
    void done() {
        if (callback_) callback_(1.0);
    }

private:
    void report(const BlfReader& reader) {
        const auto percent = static_cast<int>(std::min<std::uint64_t>(reader.position() * 100 / size_, 99));
        if (percent > last_) {
            last_ = percent;
            callback_(percent / 100.0);
        }
    }

    ProgressCallback callback_;
    std::uint64_t size_ = 1;
    std::uint64_t count_ = 0;
    int last_ = -1;
};

}  // namespace tolvane
