/*
 * Turns one or more CAN logs into a single output log, with help texts built from the table of log
 * formats so that they follow it. run_convert parses first and, when nothing was accepted, returns
 * the status that parse_command_line set. The conversion then runs inside report_failures, so an
 * error of the program's own becomes a message and status 1.
 */
#include "cli/convert_command.hpp"

#include "cli/program_status.hpp"
#include "cli/terminal_progress.hpp"
#include "conversion/convert_log.hpp"
#include "log_readers/log_formats.hpp"

namespace tolvane::cli {
namespace {

std::string joined(bool writable_only, bool suffixes, std::string_view separator, std::string_view last_separator) {
    return join_log_formats(suffixes ? LogFormatField::suffix : LogFormatField::name, separator, last_separator,
                            writable_only);
}

bool every_format_writable() {
    for (const LogFormat& format : log_formats())
        if (!format.writable) return false;
    return true;
}

std::string convert_description() {
    // With every format writable, sources and targets are the same set and one list serves for
    // both; otherwise the readable formats and the writable ones are listed apart.
    if (every_format_writable()) return "在 " + joined(true, false, "、", " 与 ") + " 之间转换 CAN 日志";
    return "将 " + joined(false, false, "、", " 或 ") + " CAN 日志转换为 " + joined(true, false, "、", " 或 ");
}

}  // namespace

ArgumentParser build_convert_argument_parser() {
    ArgumentParser parser(kConvertProgramName, convert_description());
    parser
        .add_positional(
            {.name = "INPUT",
             .key = "input",
             .help = "源日志（" + joined(false, true, "、", " 或 ") + "）；多个源日志作为同一记录的各个部分合并",
             .repeatable = true})
        .add_positional({.name = "OUTPUT",
                         .key = "output",
                         .help = "输出日志（另一种格式：" + joined(true, true, "、", " 或 ") + "）"});
    return parser;
}

int run_convert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const ArgumentParser parser = build_convert_argument_parser();
    int status = kStatusUsage;
    const std::optional<ParsedArguments> parsed = parse_command_line(parser, arguments, out, err, status);
    if (!parsed) return status;
    const std::vector<std::string> inputs = parsed->texts("input");
    const std::string output = parsed->text("output").value_or("");
    return report_failures(err, [&] {
        // Declared inside the guarded body: when the conversion throws, unwinding destroys it and
        // takes the progress line away before report_failures prints the error.
        TerminalProgress progress(err, TerminalProgress::shown_on(err), inputs.front());
        const std::uint64_t count = convert_logs(inputs, output, {}, progress.callback());
        progress.clear();
        out << "已转换 " << count << " 条 CAN 报文：" << output << '\n';
        flush_or_fail(out);
        return kStatusOk;
    });
}

}  // namespace tolvane::cli
