#pragma once
// An MDF 4 file as blocks: each read by its offset, checked to lie inside the file and to be
// of the kind its link promises, so that damage is a clear error naming the file and offset.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"

namespace tolvane {

// Blocks that describe (texts, channels, conversions) are small; larger ones are damage.
inline constexpr std::uint64_t kMf4MaxDescriptionBlock = 16u << 20;

struct Mf4Block {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // header included
    std::vector<std::uint64_t> links;
    std::vector<std::uint8_t> data;

    std::uint64_t link(std::size_t index) const { return index < links.size() ? links[index] : 0; }
};

// Where a block's contents start and how long it says it is, without reading them.
struct Mf4BlockHeader {
    char id[4] = {};
    std::uint64_t length = 0;
    std::uint64_t link_count = 0;
};

class Mf4File {
public:
    // Opens `path` (I/O errors as open_file) and checks the identification block.
    explicit Mf4File(std::string path);

    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }
    bool finalized() const { return finalized_; }
    std::uint16_t version() const { return version_; }

    // The block at `offset`, whose id must be "##" and one of `ids` ("DG", "CG|CN").
    Mf4Block read_block(std::uint64_t offset, std::string_view ids) const;
    Mf4BlockHeader read_header(std::uint64_t offset) const;
    // The text of a TX or MD block ("" for the link 0), up to its first zero byte.
    std::string read_text(std::uint64_t offset) const;
    // Exactly `size` bytes from `offset`, or a truncation error.
    void read_at(std::uint64_t offset, std::uint8_t* target, std::size_t size) const;
    // As many bytes as the file holds from `offset`, up to `size`.
    std::size_t read_some_at(std::uint64_t offset, std::uint8_t* target, std::size_t size) const;

    // Raises ValueError "{path} 的 MF4 数据在偏移 {offset} 处{problem}".
    [[noreturn]] void fail(const std::string& problem, KeyedText problem_meaning, std::uint64_t offset) const;

private:
    std::string path_;
    FileHandle file_;
    std::uint64_t size_ = 0;
    bool finalized_ = true;
    std::uint16_t version_ = 0;
};

// Reads little-endian numbers out of a block's data, as zero past its end (a short block
// reads as its fields' zero defaults, which the readers then check where it matters).
template <typename T>
T mf4_field(const std::vector<std::uint8_t>& data, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= data.size()) std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

// Follows a chain of "next" links, refusing a loop: each offset is met once.
class Mf4ChainGuard {
public:
    explicit Mf4ChainGuard(const Mf4File& file) : file_(file) {}
    // Raises when `offset` was met before in this chain.
    void visit(std::uint64_t offset);

private:
    const Mf4File& file_;
    std::unordered_set<std::uint64_t> seen_;
};

}  // namespace tolvane
