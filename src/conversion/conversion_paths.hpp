#pragma once
// The plain parts of the window's conversion dialogue: which format a log converts to,
// the output name proposed and typed, and the texts shown for a finished conversion.
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// The suffix of the first format the source converts to (conversion_targets): ".blf" for an
// ASC source, ".asc" for any other.
std::string conversion_target_extension(const std::string& source_path);

// Every suffix the source converts to, the proposed one first: [".blf"] for an ASC source,
// [".asc"] for a BLF one, [".asc", ".blf"] for an MF4 log (or one of no known format).
std::vector<std::string> conversion_target_extensions(const std::string& source_path);
// For the parts of one recording: every suffix some part converts to, the first part's in
// its order first, then the others' as they come ([".blf", ".asc"] for an ASC and a BLF part).
std::vector<std::string> conversion_target_extensions(const std::vector<std::string>& source_paths);

// The target format's label: "Vector BLF" for ".blf", "Vector ASC" for ".asc" (and for
// any suffix the program does not write).
std::string conversion_format_label(const std::string& target_extension);

// Whether `path` can be converted as it is: an existing regular file of a known log format.
bool is_conversion_source(const std::string& path);

// The source's file name with its last extension replaced by the target extension.
std::string conversion_file_name(const std::string& source_path, const std::string& target_extension);

// `path` unchanged (letter case included) when its last extension in lower case is the
// target extension; otherwise with its last extension replaced by the target extension,
// or with the target extension appended when the name has none. A last extension starts
// at the name's last dot when that dot is neither its first nor its last character.
std::string normalize_conversion_path(const std::string& path, const std::string& target_extension);
// The same for a choice of targets: `path` unchanged when its last extension is one of them,
// otherwise normalized to the first.
std::string normalize_conversion_path(const std::string& path, const std::vector<std::string>& target_extensions);

// An extension as the status line shows it: ".asc" -> ".ASC".
std::string extension_label(const std::string& extension);

// 1234567 -> "1,234,567", in every language.
std::string group_thousands(std::uint64_t count);

// "{complete} · {output file name} · {grouped count}" for the status line.
std::string conversion_complete_status(const std::string& complete_text, const std::string& output_path,
                                       std::uint64_t count);

}  // namespace tolvane
