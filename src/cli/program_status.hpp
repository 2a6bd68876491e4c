#pragma once
// What every command of the program does with its command line and its failures: help on
// standard output with status 0, a usage error with status 2, the program's own failures
// as "错误：" and the message with status 1.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/argument_parser.hpp"

namespace tolvane::cli {

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusUsage = 2;

// The accepted command line; after -h/--help (help printed to `out`, `status` 0, or
// status 1 and the failure on `err` when the help did not reach `out`) or a usage error
// (usage and error printed to `err`, `status` 2), none.
std::optional<ParsedArguments> parse_command_line(const ArgumentParser& parser,
                                                  const std::vector<std::string>& arguments, std::ostream& out,
                                                  std::ostream& err, int& status);

// Prints the usage line and `error` after the program name, as for every usage error.
void print_usage_error(const ArgumentParser& parser, const ArgumentError& error, std::ostream& err);

// Flushes `out`, raising IoError for "<stdout>" when what was written did not reach its
// reader: a list or a success line that was lost is a failure, not a success.
void flush_or_fail(std::ostream& out);

// The message for a run that memory, or the threads the system would give, ran out for.
inline constexpr const char* kOutOfMemoryMessage = "内存不足，无法继续";

// The status `body` returns; value, runtime and I/O errors it raises are printed to `err`
// as "错误：" and the message, and give status 1, as do memory and system resources that
// ran out (what unwinding then frees: temporary files are removed). Failures of other
// kinds propagate.
int report_failures(std::ostream& err, const std::function<int()>& body);

}  // namespace tolvane::cli
