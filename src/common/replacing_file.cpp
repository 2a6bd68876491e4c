#include "common/replacing_file.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/errors.hpp"

namespace tolvane {
namespace {

std::filesystem::path native(const std::string& path) { return std::filesystem::path(std::u8string(path.begin(), path.end())); }

}  // namespace

ReplacingFile::ReplacingFile(std::string path, const char* mode) : path_(std::move(path)), temporary_(path_ + ".partial") {
    try {
        file_ = open_file(temporary_, mode);
    } catch (const IoError&) {
        raise_io_error(path_, errno ? errno : EIO);
    }
}

ReplacingFile::~ReplacingFile() {
    if (committed_) return;
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove(native(temporary_), ignored);
}

void ReplacingFile::write(std::string_view data) {
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), file_.get()) != data.size()) raise_io_error(path_, errno ? errno : EIO);
}

void ReplacingFile::commit() {
    errno = 0;
    if (std::fclose(file_.release()) != 0) raise_io_error(path_, errno ? errno : EIO);
    std::error_code ec;
    std::filesystem::rename(native(temporary_), native(path_), ec);
    if (ec) raise_io_error(path_, ec.value());
    committed_ = true;
}

}  // namespace tolvane
