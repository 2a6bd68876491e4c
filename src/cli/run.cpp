#include "cli/run.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "cli/command_line.hpp"
#include "cli/program_status.hpp"
#include "cli/terminal_progress.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/white_space.hpp"
#include "decoding/decoder.hpp"
#include "definitions/number_text.hpp"
#include "definitions/signal_names.hpp"
#include "definitions/xlsx_values.hpp"
#include "log_readers/log_files.hpp"
#include "log_readers/recording.hpp"
#include "report/report_title.hpp"
#include "report/write_html.hpp"

namespace tolvane::cli {
namespace {

// Splits at commas, trims each piece and drops empty ones, so "a,, b" gives "a" and "b". Order and
// duplicates are kept.
std::vector<std::string> split_signal_names(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no comma left, find gives npos and min cuts it to the end of the text, which makes
        // the last name end there.
        const auto comma = std::min(text.find(',', start), text.size());
        // White space as the workbook readers take it, so a name copied from a sheet matches.
        const std::string_view name = trim_white_space(std::string_view(text).substr(start, comma - start));
        if (!name.empty()) names.emplace_back(name);
        // After the last piece this is size + 1, which ends the loop; a trailing comma leaves
        // start at size and yields one empty piece, which is dropped.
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

// Says how many frames were left out for each signal they were too short for.
void say_left_out(const SampleSeries& samples, std::ostream& err) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (const std::uint64_t count = samples.left_out(i))
            err << "已略去 " << count << " 个长度不足、无法解析 " << samples.entries()[i].first << " 的报文\n";
    err.flush();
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
    const SignalDefinitions definitions = load_definition_files(line.definitions);

    if (line.list_signals) {
        for (const std::string& name : distinct_signal_names(definitions)) out << name << '\n';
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
    options.skip_short_frames = line.skip_short_frames;
    ReadNotes notes;
    options.notes = &notes;
    TerminalProgress progress(err, TerminalProgress::shown_on(err), line.logs.front());
    options.progress_callback = progress.callback();
    // Several logs are the parts of one recording, placed by their start times.
    const bool one_log = line.logs.size() == 1;
    const Recording recording = one_log ? Recording{{{line.logs.front()}}, std::nullopt} : plan_recording(line.logs);
    const SampleSeries samples = decode_recording(recording, selected, options);
    progress.clear();
    say_left_out(samples, err);
    if (notes.cut_last_record) err << "警告：日志的最后一条记录不完整（记录仍在写入），已略去\n";

    if (line.channel && samples.all_empty())
        throw ValueError("CAN " + std::to_string(*line.channel) + " 中没有与当前信号匹配的报文");

    const std::string title =
        report_title(recording.parts.front().path, recording.parts.size(), line.channel, notes.cut_last_record);

    if (!has_html_extension(line.output)) throw ValueError("--output 必须使用 .html 或 .htm 扩展名");
    std::vector<std::string> inputs = line.logs;
    for (const std::string& path : line.definitions.paths()) inputs.push_back(path);
    for (const std::string& input : inputs)
        if (is_same_file(input, line.output)) throw_output_is_input(line.output);

    std::optional<DateTime> start_time;
    if (!line.relative_time) start_time = one_log ? parse_log_start_time(line.logs.front()) : recording.start;

    write_html(line.output, samples, title, start_time, Language::zh_cn, definition_texts_of(selected, &definitions));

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
    CommandLine line;
    try {
        line = to_command_line(*parsed);
    } catch (const ArgumentError& error) {
        print_usage_error(parser, error, err);
        return kStatusUsage;
    }
    return report_failures(err, [&] { return execute(line, out, err); });
}

}  // namespace tolvane::cli
