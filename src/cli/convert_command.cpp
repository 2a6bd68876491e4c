#include "cli/convert_command.hpp"

#include "cli/program_status.hpp"
#include "cli/terminal_progress.hpp"
#include "conversion/convert_log.hpp"

namespace tolvane::cli {

ArgumentParser build_convert_argument_parser() {
    ArgumentParser parser(kConvertProgramName, "在 ASC 与 BLF 之间转换 CAN 日志");
    parser.add_positional({.name = "INPUT", .key = "input", .help = "源日志（.asc 或 .blf）"})
        .add_positional({.name = "OUTPUT", .key = "output", .help = "输出日志（另一种格式：.blf 或 .asc）"});
    return parser;
}

int run_convert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const ArgumentParser parser = build_convert_argument_parser();
    int status = kStatusUsage;
    const std::optional<ParsedArguments> parsed = parse_command_line(parser, arguments, out, err, status);
    if (!parsed) return status;
    const std::string input = parsed->text("input").value_or("");
    const std::string output = parsed->text("output").value_or("");
    return report_failures(err, [&] {
        TerminalProgress progress(err, TerminalProgress::shown_on(err), input);
        const std::uint64_t count = convert_log(input, output, {}, progress.callback());
        progress.clear();
        out << "已转换 " << count << " 条 CAN 报文：" << output << '\n';
        flush_or_fail(out);
        return kStatusOk;
    });
}

}  // namespace tolvane::cli
