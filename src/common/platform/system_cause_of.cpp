/*
 * Translates system error numbers into SystemCause values with one switch for each numbering:
 * errno on all platforms, GetLastError codes on Windows alone. Neither function keeps state or
 * throws, and a number without a case of its own becomes SystemCause::other, so the caller gets a
 * cause for any input.
 */
#include "common/platform/system_cause_of.hpp"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::platform {

SystemCause cause_of_errno(int error_number) noexcept {
    switch (error_number) {
        case ENOSPC: return SystemCause::no_space;
#ifdef EDQUOT  // no disk quota in the Windows C runtime's numbering
        case EDQUOT: return SystemCause::quota_exceeded;
#endif
        case EACCES:
        case EPERM: return SystemCause::permission_denied;
        case EROFS: return SystemCause::read_only;
        case EISDIR: return SystemCause::is_a_folder;
        case ENOTDIR: return SystemCause::not_a_folder;
        case ENOENT: return SystemCause::not_found;
        case EEXIST: return SystemCause::already_exists;
        case EBUSY:
#ifdef ETXTBSY
        // Raised for writing to a program file that is being executed; guarded because not every C
        // library defines it.
        case ETXTBSY:
#endif
            return SystemCause::in_use;
        // EMFILE is the limit of this process, ENFILE that of the whole system.
        case EMFILE:
        case ENFILE: return SystemCause::too_many_open_files;
        case EFBIG: return SystemCause::file_too_large;
        case ENAMETOOLONG: return SystemCause::name_too_long;
        case ESPIPE: return SystemCause::not_seekable;
        case EIO: return SystemCause::device_error;
        case ENOMEM: return SystemCause::out_of_memory;
        // Zero, which means no error, lands here too, so a caller has to know that something
        // failed before asking for the cause.
        default: return SystemCause::other;
    }
}

#ifdef _WIN32
namespace {

// Codes that MinGW's headers lack.
constexpr unsigned long kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
// Both constants have names of their own because a header that does define the ERROR_ macros would
// otherwise replace the names in these declarations.
constexpr unsigned long kDiskQuotaExceeded = 1295;     // ERROR_DISK_QUOTA_EXCEEDED

}  // namespace

// Windows codes overlap with errno values but mean other things: 5 is ERROR_ACCESS_DENIED here and
// EIO on Linux, so a code must go to the function of its own numbering.
SystemCause cause_of_windows_error(unsigned long code) noexcept {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return SystemCause::no_space;
        case kDiskQuotaExceeded: return SystemCause::quota_exceeded;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return SystemCause::permission_denied;
        case ERROR_WRITE_PROTECT: return SystemCause::read_only;
        case kDirectoryNotSupported: return SystemCause::is_a_folder;
        case ERROR_DIRECTORY: return SystemCause::not_a_folder;
        // A missing file, a missing folder on the way, an unknown drive and an unreachable network
        // path all count as not found.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return SystemCause::not_found;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return SystemCause::already_exists;
        // Another open handle, a locked byte range or a mapped view of the file can each block
        // access.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return SystemCause::in_use;
        case ERROR_TOO_MANY_OPEN_FILES: return SystemCause::too_many_open_files;
        case ERROR_FILE_TOO_LARGE: return SystemCause::file_too_large;
        case ERROR_FILENAME_EXCED_RANGE: return SystemCause::name_too_long;
        case ERROR_SEEK_ON_DEVICE: return SystemCause::not_seekable;
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE: return SystemCause::device_error;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return SystemCause::out_of_memory;
        default: return SystemCause::other;
    }
}
#endif

}  // namespace tolvane::platform
