#include "cli/command_line.hpp"

#include "log_readers/log_formats.hpp"

namespace tolvane::cli {

ArgumentParser build_argument_parser() {
    ArgumentParser parser(kProgramName, "解析 " + join_log_formats(LogFormatField::name, "/", "/") +
                                            " CAN 日志并生成交互式 HTML 信号曲线");
    parser
        .add_option({.name = "--log",
                     .key = "log",
                     .help = "输入 " + join_log_formats(LogFormatField::name, "、", " 或 ") +
                             " 日志；可多次给出，作为同一记录的各个部分",
                     .repeatable = true})
        .add_option({.name = "--asc", .key = "log", .value_name = "ASC", .hidden = true, .repeatable = true})
        .add_required_exclusive_group({"--log", "--asc"})
        .add_option({.name = "--definition",
                     .key = "definition",
                     .help = "DBC 或 XLSX 信号定义；N=文件 只用于 CAN N（1-8），可重复",
                     .required = true,
                     .repeatable = true})
        .add_option({.name = "--signals", .key = "signals", .help = "逗号分隔的信号名，支持 Message.Signal"})
        .add_option({.name = "--output", .key = "output", .help = "输出 HTML 路径"})
        .add_option({.name = "--time-start", .key = "time_start", .kind = ValueKind::real, .help = "起始时间戳（秒）"})
        .add_option({.name = "--time-end", .key = "time_end", .kind = ValueKind::real, .help = "结束时间戳（秒）"})
        .add_option({.name = "--channel",
                     .key = "channel",
                     .kind = ValueKind::integer,
                     .value_name = "1-8",
                     .help = "回放 CAN 通道",
                     .integer_range = std::pair<long long, long long>{1, 8}})
        .add_option({.name = "--relative-time",
                     .key = "relative_time",
                     .kind = ValueKind::flag,
                     .help = "HTML 横轴使用相对时间，不叠加 ASC 文件头日期"})
        .add_option(
            {.name = "--list-signals", .key = "list_signals", .kind = ValueKind::flag, .help = "列出定义中的所有信号"})
        .add_option({.name = "--skip-short-frames",
                     .key = "skip_short_frames",
                     .kind = ValueKind::flag,
                     .help = "略去长度不足、无法解析信号的报文（按信号计数），而不中止"});
    return parser;
}

CommandLine to_command_line(const ParsedArguments& parsed) {
    CommandLine line;
    line.logs = parsed.texts("log");
    line.definitions = read_definition_values(parsed.texts("definition"));
    line.signals = parsed.text("signals");
    line.output = parsed.text("output").value_or(kDefaultOutput);
    line.time_start = parsed.real("time_start");
    line.time_end = parsed.real("time_end");
    if (auto channel = parsed.integer("channel")) line.channel = static_cast<int>(*channel);
    line.relative_time = parsed.flag("relative_time");
    line.list_signals = parsed.flag("list_signals");
    line.skip_short_frames = parsed.flag("skip_short_frames");
    return line;
}

}  // namespace tolvane::cli
