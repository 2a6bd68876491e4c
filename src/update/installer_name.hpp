#pragma once
// The names a download makes in the updates folder: the installer, named for its version,
// and the temporary file it is written to first. Nothing else there is this program's.
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

// "Tolvane_CAN_Setup_<major>.<minor>.<patch>.exe", each number without leading zeros, so
// that "09.00.001" and "9.0.1" name the same installer. `version` must be valid.
std::string installer_file_name(std::string_view version);

// What a download appends to the installer's name for its temporary file: ".<16 hex>.part".
inline constexpr std::size_t kTemporarySuffixLength = 22;
// The longest name a folder entry may have on the file systems the program runs on
// (bytes on Linux, UTF-16 units on Windows; these names are ASCII).
inline constexpr std::size_t kMaxFileNameLength = 255;

// Whether the installer of the valid `version` and its temporary file can be named at all.
bool installer_name_fits(std::string_view version);

// "Tolvane_CAN_Setup_<d>.<d>.<d>.exe.<16 hex>.part", or the older "…exe.part", where each
// <d> is a run of decimal digits: the temporary files that downloads make.
bool is_download_temporary_name(std::string_view name);

}  // namespace tolvane
