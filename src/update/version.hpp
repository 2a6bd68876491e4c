#pragma once
// Product versions: three decimal numbers, optionally after one "v" or "V".
#include <array>
#include <compare>
#include <string>
#include <string_view>

#include "common/errors.hpp"

namespace tolvane {

// A number of any size, as its decimal digits without leading zeros ("0" for zero), so
// that no version that the pattern allows is too large to compare.
struct VersionNumber {
    std::string digits;

    std::strong_ordering operator<=>(const VersionNumber& other) const {
        if (const auto by_length = digits.size() <=> other.digits.size(); by_length != 0) return by_length;
        return digits.compare(other.digits) <=> 0;
    }
    bool operator==(const VersionNumber&) const = default;
};

using Version = std::array<VersionNumber, 3>;  // major, minor, patch

// The triple of `version` after trimming white space. Anything else (two or four parts,
// a pre-release or build suffix) raises UpdateError "无效版本号：{version}" with the text
// as handed in (shortened when it is long).
Version parse_version(std::string_view version);

// UpdateError "无效版本号：{version}" quoting `version` (shortened when it is long).
UpdateError invalid_version_error(std::string_view version);

// True only when `latest` is a greater triple than `current`; `latest` is parsed first.
bool is_newer_version(std::string_view latest, std::string_view current);

}  // namespace tolvane
