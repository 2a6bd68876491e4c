#pragma once
// The ZIP container of a workbook, held in memory, with every part's inflated size capped
// so that a crafted archive cannot exhaust memory.
#include <cstdint>
#include <memory>
#include <string>

#include "common/errors.hpp"

struct zip;

namespace tolvane::xlsx {

// Largest inflated size of one part.
inline constexpr std::uint64_t kMaxPartSize = 256ull << 20;

class WorkbookArchive {
public:
    // Reads the file at `path`; file-system failures raise IoError/FileNotFoundError, a
    // file that is no ZIP archive raises ValueError. Messages name `path`.
    explicit WorkbookArchive(std::string path);
    ~WorkbookArchive();
    WorkbookArchive(const WorkbookArchive&) = delete;
    WorkbookArchive& operator=(const WorkbookArchive&) = delete;

    const std::string& path() const { return path_; }
    bool contains(const std::string& part) const;
    // The inflated bytes of `part` (a name inside the archive, without a leading slash).
    std::string read(const std::string& part) const;

    // Raises ValueError "{path} 不是有效的 XLSX 文件：{detail}"; `detail_meaning` is the
    // detail as a catalogue phrase.
    [[noreturn]] void fail(const std::string& detail, KeyedText detail_meaning) const;

private:
    std::string path_;
    std::string bytes_;
    struct Closer {
        void operator()(zip* archive) const noexcept;
    };
    std::unique_ptr<zip, Closer> archive_;
};

}  // namespace tolvane::xlsx
