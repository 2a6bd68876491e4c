#include "cli/program_status.hpp"

#include <cerrno>
#include <new>
#include <system_error>

#include "common/errors.hpp"
#include "common/file_io.hpp"

namespace tolvane::cli {

std::optional<ParsedArguments> parse_command_line(const ArgumentParser& parser,
                                                  const std::vector<std::string>& arguments, std::ostream& out,
                                                  std::ostream& err, int& status) {
    try {
        return parser.parse(arguments);
    } catch (const HelpRequested&) {
        status = report_failures(err, [&] {
            out << parser.format_help();
            flush_or_fail(out);
            return kStatusOk;
        });
    } catch (const ArgumentError& error) {
        print_usage_error(parser, error, err);
        status = kStatusUsage;
    }
    return std::nullopt;
}

void print_usage_error(const ArgumentParser& parser, const ArgumentError& error, std::ostream& err) {
    err << parser.format_usage() << parser.program_name() << ": error: " << error.what() << '\n';
    err.flush();
}

void flush_or_fail(std::ostream& out) {
    if (out) {  // a stream that failed already keeps the errno of its failed write
        // Cleared so that a failed flush is not blamed on an older error; when the stream sets no
        // errno, EIO stands in.
        errno = 0;
        out.flush();
    }
    if (!out) throw_io_error("<stdout>", errno ? errno : EIO);
}

int report_failures(std::ostream& err, const std::function<int()>& body) {
    try {
        return body();
    } catch (const Error& error) {  // value, runtime and I/O errors: the program's own failures
        err << "错误：" << failure_text(error) << '\n';
    } catch (const std::bad_alloc&) {  // even the calling thread found no room to go on
        err << "错误：" << kOutOfMemoryMessage << '\n';
    } catch (const std::system_error& error) {  // a resource the system would not give
        err << "错误：" << error.what() << '\n';
    }
    err.flush();
    return kStatusFailed;
}

}  // namespace tolvane::cli
