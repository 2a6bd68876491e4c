#pragma once
// Product versions: three decimal numbers, optionally after one "v" or "V".
#include <array>
#include <cstdint>
#include <string_view>

namespace tolvane {

using Version = std::array<std::uint64_t, 3>;  // major, minor, patch

// The triple of `version` after trimming white space. Anything else (two or four parts,
// a pre-release or build suffix, a number too large to hold) raises UpdateError
// "无效版本号：{version}" with the text as handed in.
Version parse_version(std::string_view version);

// True only when `latest` is a greater triple than `current`; `latest` is parsed first.
bool is_newer_version(std::string_view latest, std::string_view current);

}  // namespace tolvane
