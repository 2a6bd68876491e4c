#include "cli/run.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "cli/command_line.hpp"
#include "cli/program_status.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/white_space.hpp"
#include "decoding/decoder.hpp"
#include "definitions/load_definitions.hpp"
#include "definitions/number_text.hpp"
#include "definitions/xlsx_values.hpp"
#include "log_readers/log_files.hpp"
#include "report/write_html.hpp"

namespace tolvane::cli {
namespace {

std::vector<std::string> split_signal_names(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        // White space as the workbook readers take it, so a name copied from a sheet matches.
        const std::string_view name = trim_white_space(std::string_view(text).substr(start, comma - start));
        if (!name.empty()) names.emplace_back(name);
        start = comma + 1;
    }
    return names;
}

// Paths are UTF-8 text, so they are taken apart as text: a std::filesystem::path made
// from a narrow string would read them in the ANSI code page on Windows.
bool has_html_extension(const std::string& path) {
    const std::string extension = lower_extension(path);
    return extension == ".html" || extension == ".htm";
}

// The chosen signals without a sample, which the report leaves out: "没有样本，未写入报告：A.x, B.y",
// with the channel named when one was chosen; empty when every signal has samples.
std::string left_out_note(const SampleSeries& samples, const std::optional<int>& channel) {
    std::string names;
    for (const auto& [key, pairs] : samples.entries()) {
        if (!pairs.empty()) continue;
        if (!names.empty()) names += ", ";
        names += key;
    }
    if (names.empty()) return {};
    const std::string where = channel ? "CAN " + std::to_string(*channel) + " 中" : "";
    return where + "没有样本，未写入报告：" + names + '\n';
}

// Steps after a successful parse; failures are raised.
int execute(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const SignalDefinitions definitions = load_definitions(line.definition);

    if (line.list_signals) {
        for (const auto& definition : definitions) out << definition.key() << '\n';
        flush_or_fail(out);
        return kStatusOk;
    }

    if (!line.signals || line.signals->empty()) throw ValueError("请通过 --signals 指定至少一个信号");
    if (line.time_start && line.time_end && *line.time_start > *line.time_end)
        throw ValueError("--time-start 不能大于 --time-end");

    const SignalDefinitions selected = select_signals(definitions, split_signal_names(*line.signals));

    DecodeOptions options;
    options.time_start = line.time_start;
    options.time_end = line.time_end;
    options.definitions = &definitions;
    if (line.channel) options.channel = *line.channel - 1;
    const SampleSeries samples = decode_log(line.log, selected, options);

    if (line.channel && samples.all_empty())
        throw ValueError("CAN " + std::to_string(*line.channel) + " 中没有与当前信号匹配的报文");

    std::string title = "CAN signals: " + file_name(line.log);
    if (line.channel) title += " · CAN " + std::to_string(*line.channel);

    if (!has_html_extension(line.output)) throw ValueError("--output 必须使用 .html 或 .htm 扩展名");
    for (const std::string& input : {line.log, line.definition})
        if (is_same_file(input, line.output)) throw ValueError(same_file_message(line.output));

    const std::optional<DateTime> start_time = line.relative_time ? std::nullopt : parse_log_start_time(line.log);

    write_html(line.output, samples, title, start_time, "zh-CN", value_labels_of(selected));

    out << "已生成交互报告：" << line.output << '\n';
    flush_or_fail(out);
    err << left_out_note(samples, line.channel) << std::flush;
    return kStatusOk;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const ArgumentParser parser = build_argument_parser();
    int status = kStatusUsage;
    const std::optional<ParsedArguments> parsed = parse_command_line(parser, arguments, out, err, status);
    if (!parsed) return status;
    const CommandLine line = to_command_line(*parsed);
    return report_failures(err, [&] { return execute(line, out, err); });
}

}  // namespace tolvane::cli
