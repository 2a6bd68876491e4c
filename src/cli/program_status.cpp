#include "cli/program_status.hpp"

#include "common/errors.hpp"

namespace tolvane::cli {

std::optional<ParsedArguments> parse_command_line(const ArgumentParser& parser, const std::vector<std::string>& arguments,
                                                  std::ostream& out, std::ostream& err, int& status) {
    try {
        return parser.parse(arguments);
    } catch (const HelpRequested&) {
        out << parser.format_help();
        out.flush();
        status = kStatusOk;
    } catch (const ArgumentError& error) {
        err << parser.format_usage() << parser.program_name() << ": error: " << error.what() << '\n';
        err.flush();
        status = kStatusUsage;
    }
    return std::nullopt;
}

int report_failures(std::ostream& err, const std::function<int()>& body) {
    try {
        return body();
    } catch (const Error& error) {  // value, runtime and I/O errors: the program's own failures
        err << "错误：" << failure_text(error) << '\n';
    }
    err.flush();
    return kStatusFailed;
}

}  // namespace tolvane::cli
