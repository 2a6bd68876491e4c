/*
 * Asks the system for the running program's own path and returns its parent folder, or an empty
 * string when the query fails.
 */
#include "common/platform/executable_path.hpp"

#include <filesystem>
#include <system_error>

#include "common/file_io.hpp"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace tolvane::platform {

std::string executable_directory() {
    std::filesystem::path self;
#ifdef _WIN32
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer size means the path was cut off, so it counts as a failure too.
    if (length == 0 || length >= buffer.size()) return {};
    self = std::filesystem::path(std::wstring(buffer.data(), length));
#else
    std::error_code ec;
    self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
#endif
    return utf8_path_text(self.parent_path());
}

}  // namespace tolvane::platform
