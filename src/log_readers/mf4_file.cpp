/*
 * Opens an MDF 4 file and hands out its blocks by offset. The constructor checks the
 * identification once; after that read_text builds on read_block, which builds on read_header and
 * read_at, each adding its own checks, and damage ends in fail with the path and offset. The read
 * methods are const but share one file handle whose position every read moves, so one object must
 * not serve two threads at once.
 */
#include "log_readers/mf4_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tolvane {
namespace {

constexpr std::size_t kIdentificationSize = 64;
constexpr std::size_t kBlockHeaderSize = 24;

}  // namespace

Mf4File::Mf4File(std::string path) : path_(std::move(path)), file_(open_file(path_, "rb")) {
    // An unknown size counts as 0, so the read below returns nothing and the file is refused as
    // incomplete.
    const std::optional<std::uint64_t> size = file_size(path_);
    size_ = size.value_or(0);
    std::uint8_t id[kIdentificationSize] = {};
    if (read_some_at(0, id, sizeof id) < sizeof id) fail("截断：标识块不完整", {"mf4_identification_incomplete"}, 0);
    const bool finished = std::memcmp(id, "MDF     ", 8) == 0;
    const bool unfinished = std::memcmp(id, "UnFinMF ", 8) == 0;
    if (!finished && !unfinished) fail("文件不是 MDF 4 文件", {"mf4_not_mdf"}, 0);
    std::memcpy(&version_, id + 28, 2);
    if (version_ < 400 || version_ >= 500) fail("文件不是 MDF 4 文件", {"mf4_not_mdf"}, 28);
    std::uint16_t unfinished_flags = 0;
    std::memcpy(&unfinished_flags, id + 60, 2);
    // Either the other id or a nonzero flag word is enough to make the file count as not
    // finalized.
    finalized_ = finished && unfinished_flags == 0;
}

void Mf4File::fail(const std::string& problem, KeyedText problem_meaning, std::uint64_t offset) const {
    throw ValueError(
        path_ + " 的 MF4 数据在偏移 " + std::to_string(offset) + " 处" + problem,
        {"mf4_data_problem", {{"path", path_}, {"offset", offset}, {"problem", std::move(problem_meaning)}}});
}

std::size_t Mf4File::read_some_at(std::uint64_t offset, std::uint8_t* target, std::size_t size) const {
    if (offset >= size_) return 0;
    // The request is cut to what the file holds: 100 bytes wanted at offset 4060 of 4096 become
    // 36.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    seek_file(file_.get(), offset, path_);
    const std::size_t got = std::fread(target, 1, size, file_.get());
    if (got < size && std::ferror(file_.get())) throw_io_error(path_, EIO);
    return got;
}

void Mf4File::read_at(std::uint64_t offset, std::uint8_t* target, std::size_t size) const {
    if (read_some_at(offset, target, size) != size) fail("截断：文件提前结束", {"mf4_ends_early"}, offset);
}

Mf4BlockHeader Mf4File::read_header(std::uint64_t offset) const {
    // The offset is compared with the size before the subtraction, which would wrap for an offset
    // past the end.
    if (offset < kIdentificationSize || offset % 8 != 0 || offset > size_ || size_ - offset < kBlockHeaderSize)
        fail("块位于文件之外", {"mf4_block_outside"}, offset);
    std::uint8_t raw[kBlockHeaderSize];
    read_at(offset, raw, sizeof raw);
    Mf4BlockHeader header;
    std::memcpy(header.id, raw, 4);
    std::memcpy(&header.length, raw + 8, 8);
    std::memcpy(&header.link_count, raw + 16, 8);
    if (header.id[0] != '#' || header.id[1] != '#') fail("块标识无效", {"mf4_block_id"}, offset);
    // Dividing the length, rather than multiplying the count, keeps a huge link count from
    // overflowing: a length of 88 leaves 64 bytes, so at most 8 links.
    if (header.length < kBlockHeaderSize || header.link_count > (header.length - kBlockHeaderSize) / 8)
        fail("块长度无效", {"mf4_block_length"}, offset);
    return header;
}

Mf4Block Mf4File::read_block(std::uint64_t offset, std::string_view ids) const {
    const Mf4BlockHeader header = read_header(offset);
    const std::string_view id(header.id + 2, 2);
    bool expected = false;
    // Each step covers two letters and a separator, so "CG|CN" is tried at 0 and at 3.
    for (std::size_t at = 0; at + 2 <= ids.size(); at += 3) expected = expected || ids.substr(at, 2) == id;
    if (!expected) fail("块类型不符", {"mf4_block_kind"}, offset);
    // This and the next check come before the allocation, so a damaged length cannot ask for a
    // huge buffer.
    if (header.length > kMf4MaxDescriptionBlock) fail("块长度无效", {"mf4_block_length"}, offset);
    if (header.length > size_ - offset) fail("块位于文件之外", {"mf4_block_outside"}, offset);
    std::vector<std::uint8_t> body(static_cast<std::size_t>(header.length - kBlockHeaderSize));
    read_at(offset + kBlockHeaderSize, body.data(), body.size());
    Mf4Block block;
    block.offset = offset;
    block.length = header.length;
    block.links.resize(static_cast<std::size_t>(header.link_count));
    if (!block.links.empty()) std::memcpy(block.links.data(), body.data(), block.links.size() * 8);
    // Data offsets used by callers count from the end of the links, not from the block header.
    block.data.assign(body.begin() + static_cast<std::ptrdiff_t>(block.links.size() * 8), body.end());
    return block;
}

std::string Mf4File::read_text(std::uint64_t offset) const {
    if (offset == 0) return {};
    const Mf4Block block = read_block(offset, "TX|MD");
    const auto end = std::find(block.data.begin(), block.data.end(), std::uint8_t{0});
    return std::string(block.data.begin(), end);
}

void Mf4ChainGuard::visit(std::uint64_t offset) {
    if (!seen_.insert(offset).second) file_.fail("块链接形成循环", {"mf4_link_loop"}, offset);
}

}  // namespace tolvane
