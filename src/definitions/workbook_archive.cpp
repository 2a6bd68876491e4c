/*
 * Loads a whole workbook file into bytes_ and has libzip open that memory as a read-only archive,
 * from which contains and read look parts up by name. The archive borrows bytes_ instead of
 * copying it, so the buffer must stay unchanged and outlive archive_. The size limit is applied to
 * the packed file, to a part's declared size and to the bytes that really come out. Errors go
 * through fail, which throws, so libzip handles not yet owned by archive_ are released before it
 * is called.
 */
#include "definitions/workbook_archive.hpp"

#include <zip.h>

#include <algorithm>

#include "common/errors.hpp"
#include "common/file_io.hpp"

namespace tolvane::xlsx {
namespace {

// The shift turns bytes into MiB: 256 << 20 gives "256 MiB".
std::string size_limit_text() { return std::to_string(kMaxPartSize >> 20) + " MiB"; }

}  // namespace

// Discarding closes the archive without writing anything back and releases its source too.
void WorkbookArchive::Closer::operator()(zip* archive) const noexcept { zip_discard(archive); }

WorkbookArchive::WorkbookArchive(std::string path) : path_(std::move(path)) {
    // No part may unpack to more than the limit, and a workbook is smaller packed than its parts.
    std::optional<std::string> bytes = read_file_up_to(path_, kMaxPartSize);
    if (!bytes) fail("文件超过 " + size_limit_text(), {"workbook_too_large", {{"limit", size_limit_text()}}});
    // The bytes move into the member before libzip gets a pointer to them; a pointer into the
    // local string could dangle.
    bytes_ = std::move(*bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays owned by bytes_.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        fail("无法读取 ZIP 数据", {"zip_unreadable"});
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // The reason is copied first because its characters belong to the error object. A failed
        // open does not take over the source, so it is freed here.
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        fail("无法作为 ZIP 压缩包打开（" + reason + "）", {"zip_unopenable", {{"reason", reason}}});
    }
    zip_error_fini(&error);
    archive_.reset(archive);
}

// Members are destroyed in reverse order of declaration, so archive_ goes before the bytes_ it
// reads from. Keep that order in the class.
WorkbookArchive::~WorkbookArchive() = default;

void WorkbookArchive::fail(const std::string& detail, KeyedText detail_meaning) const {
    throw ValueError(path_ + " 不是有效的 XLSX 文件：" + detail,
                     {"xlsx_invalid", {{"path", path_}, {"problem", std::move(detail_meaning)}}});
}

// Looks in the archive's directory without inflating; flags of 0 make the match exact, including
// case and folder.
bool WorkbookArchive::contains(const std::string& part) const {
    return zip_name_locate(archive_.get(), part.c_str(), 0) >= 0;
}

std::string WorkbookArchive::read(const std::string& part) const {
    const zip_int64_t index = zip_name_locate(archive_.get(), part.c_str(), 0);
    if (index < 0) fail("缺少部件 " + part, {"part_missing", {{"part", part}}});
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        fail("无法读取部件 " + part, {"part_unreadable", {{"part", part}}});
    }
    // Check the declared size first, then keep counting while inflating: the header may lie.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxPartSize) {
        fail("部件 " + part + " 解压后超过 " + size_limit_text(),
             {"part_too_large", {{"part", part}, {"limit", size_limit_text()}}});
    }
    zip_file_t* file = zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        const std::string reason = zip_strerror(archive_.get());
        fail("无法解压部件 " + part + "（" + reason + "）",
             {"part_uninflatable", {{"part", part}, {"reason", reason}}});
    }

    std::string data;
    // The declared size is just a hint, so at most 16 MiB is reserved up front; a larger part
    // grows the string as data arrives.
    if (stat.valid & ZIP_STAT_SIZE) data.reserve(std::min<std::uint64_t>(stat.size, 16u << 20));
    char buffer[1 << 16];
    // Errors inside the loop are noted here and raised after zip_fclose, since throwing from the
    // loop would leak the open file.
    std::string failure;
    KeyedText failure_meaning;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            const std::string reason = zip_error_strerror(zip_file_get_error(file));
            failure = "无法解压部件 " + part + "（" + reason + "）";
            failure_meaning = {"part_uninflatable", {{"part", part}, {"reason", reason}}};
            break;
        }
        if (got == 0) break;
        // Tested before appending, so data stays within the limit; a part of exactly kMaxPartSize
        // bytes is accepted.
        if (data.size() + static_cast<std::uint64_t>(got) > kMaxPartSize) {
            failure = "部件 " + part + " 解压后超过 " + size_limit_text();
            failure_meaning = {"part_too_large", {{"part", part}, {"limit", size_limit_text()}}};
            break;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    zip_fclose(file);
    if (!failure.empty()) fail(failure, std::move(failure_meaning));
    return data;
}

}  // namespace tolvane::xlsx
