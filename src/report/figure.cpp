/*
 * Turns a figure's traces into JSON text, one after another, straight into an output buffer.
 * FigurePacking decides how a trace is stored: as a packed descriptor, or as an x and a y column
 * formatted in place in reserved blocks, which relies on kMaxColumnEntry bounding an entry's
 * length. The trace's other attributes then close its object. Each x column has its own
 * TimeEntryWriter, which keeps the date text between samples. Layout changes are merged separately
 * and are not part of this text.
 */
#include "report/figure.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "report/figure_packing.hpp"
#include "report/packed_samples.hpp"

namespace tolvane {
namespace {

// Recurses only where both sides hold an object, so merging {"xaxis":{"title":"t"}} into
// {"xaxis":{"showgrid":true}} keeps showgrid. Arrays and scalars are replaced whole.
void merge_into(ordered_json& target, const ordered_json& updates) {
    for (const auto& [key, value] : updates.items()) {
        auto found = target.find(key);
        if (found != target.end() && found->is_object() && value.is_object()) {
            merge_into(*found, value);
        } else {
            target[key] = value;
        }
    }
}

// Offsets from a date origin are bounded to ±20000 years before the sum, which keeps it
// in range for any origin; the date is clamped to four-digit years when written.
constexpr double kMaxDateOffset = 20000 * 366 * 86'400e6;
constexpr std::int64_t kDay = 86'400'000'000LL;  // microseconds

char* write_number(double value, char* out) {
    if (!std::isfinite(value)) {
        return std::copy_n("null", 4, out);  // JSON has no NaN or infinity; plotly.js leaves a gap
    }
    // The error code can go unchecked: the longest shortest-form double, such as
    // -1.7976931348623157e+308, takes 24 characters of the 32.
    return std::to_chars(out, out + kMaxColumnEntry, value).ptr;  // shortest text that reads back exactly
}

// "00" to "99", so two digits are one copy.
constexpr auto kTwoDigits = [] {
    std::array<char, 200> table{};
    for (int i = 0; i < 100; ++i) {
        table[2 * i] = static_cast<char>('0' + i / 10);
        table[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return table;
}();

// `value` must be 0 to 99, as the table lookup has no check.
char* write_two_digits(char* out, std::int64_t value) {
    std::memcpy(out, &kTwoDigits[2 * value], 2);
    return out + 2;
}

// C++ division truncates toward zero, which would put -1 µs on day 0; here it falls on day -1, so
// the time left within the day is never negative.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Appends "[e0,e1,...]" with `write(sample, cursor)` producing each entry in place.
template <typename WriteEntry>
void append_column(const SampleList& samples, BufferedOutput& out, WriteEntry write) {
    constexpr std::size_t kBlock = 64 * 1024;
    char* cursor = out.reserve(1);
    *cursor++ = '[';
    // Equal to the cursor at first, so the first sample commits the bracket and reserves a block;
    // an empty list reserves no block and gives "[]".
    char* limit = cursor;  // below it there is room for one more entry
    bool first = true;
    for (const std::span<const Sample> chunk : samples.chunks()) {
        for (const Sample& sample : chunk) {
            if (cursor >= limit) {
                out.commit(cursor);
                cursor = out.reserve(kBlock);
                // Below the limit at least 35 bytes remain, enough for a comma and an entry of 32.
                limit = cursor + kBlock - (kMaxColumnEntry + 2);
            }
            if (!first) *cursor++ = ',';
            first = false;
            cursor = write(sample, cursor);
        }
    }
    out.commit(cursor);
    out.append(']');
}

void append_x_column(const TraceData& data, BufferedOutput& out) {
    TimeEntryWriter writer(data.time_origin);
    append_column(*data.samples, out, [&writer](const Sample& s, char* at) { return writer.write(s.time, at); });
}

void append_y_column(const TraceData& data, BufferedOutput& out) {
    append_column(*data.samples, out, [](const Sample& s, char* at) { return write_number(s.value, at); });
}

}  // namespace

void Figure::update_layout(const ordered_json& updates) { merge_into(layout_, updates); }

void append_script_safe_json(const ordered_json& value, std::string& out, NonAscii non_ascii) {
    const std::string text =
        value.dump(-1, ' ', non_ascii == NonAscii::escaped, ordered_json::error_handler_t::replace);
    out.reserve(out.size() + text.size());
    for (char c : text) {
        if (c == '<') {
            out += "\\u003c";  // "<" only occurs inside strings, where the escape reads back the same
        } else {
            out += c;
        }
    }
}

std::string script_safe_json(const ordered_json& value, NonAscii non_ascii) {
    std::string out;
    append_script_safe_json(value, out, non_ascii);
    return out;
}

TimeEntryWriter::TimeEntryWriter(const std::optional<DateTime>& origin)
    : absolute_(origin.has_value()), origin_(origin ? to_epoch_microseconds(*origin) : 0) {}

char* TimeEntryWriter::write(double time, char* out) {
    if (!absolute_ || !std::isfinite(time)) return write_number(time, out);
    // Clamping precedes the cast because converting a double outside the int64 range is undefined.
    // A time of 1.5 s becomes 1,500,000.
    const double offset = std::clamp(std::round(time * 1e6), -kMaxDateOffset, kMaxDateOffset);
    return write_date_time(origin_ + static_cast<std::int64_t>(offset), out);
}

// "YYYY-MM-DDTHH:MM:SS[.ffffff]": local date-time without zone, which both plotly.js
// and the browser's Date read as local time. Years outside 0..9999 are clamped.
char* TimeEntryWriter::write_date_time(std::int64_t microseconds, char* out) {
    // The date is rebuilt when the time leaves the cached day in either direction. have_day_ is
    // needed because day_start_ begins at 0, which would otherwise pass 1 January 1970 off as
    // cached while its text is still empty.
    if (!have_day_ || microseconds < day_start_ || microseconds - day_start_ >= kDay) {
        const std::int64_t days = floor_div(microseconds, kDay);
        day_start_ = days * kDay;
        int year, month, day;
        civil_from_days(days, year, month, day);
        // Also keeps both halves of the year within the two-digit table.
        year = year < 0 ? 0 : year > 9999 ? 9999 : year;
        char* text = day_text_;
        *text++ = '"';
        text = write_two_digits(text, year / 100);
        text = write_two_digits(text, year % 100);
        *text++ = '-';
        text = write_two_digits(text, month);
        *text++ = '-';
        text = write_two_digits(text, day);
        *text = 'T';
        have_day_ = true;
    }
    // Twelve bytes without a terminator; with 8 for the time, up to 7 for the fraction and the
    // closing quote, an entry takes at most 28.
    std::memcpy(out, day_text_, sizeof day_text_);
    out += sizeof day_text_;
    // Never negative, since day_start_ is a floor: 50,709,123,000 gives 14:05:09 and a fraction of
    // 123,000, written as 12, 30, 00.
    std::int64_t rest = microseconds - day_start_;
    const std::int64_t fraction = rest % 1'000'000;
    rest /= 1'000'000;
    out = write_two_digits(out, rest / 3600);
    *out++ = ':';
    out = write_two_digits(out, rest % 3600 / 60);
    *out++ = ':';
    out = write_two_digits(out, rest % 60);
    if (fraction != 0) {
        *out++ = '.';
        out = write_two_digits(out, fraction / 10'000);
        out = write_two_digits(out, fraction / 100 % 100);
        out = write_two_digits(out, fraction % 100);
    }
    *out++ = '"';
    return out;
}

void append_figure_data(const Figure& figure, std::string& out, SampleForm form) {
    BufferedOutput buffered(append_to(out));
    append_figure_data(figure, buffered, form);
    buffered.flush();
}

void append_figure_data(const Figure& figure, BufferedOutput& out, SampleForm form, unsigned threads) {
    out += '[';
    const auto& traces = figure.traces();
    FigurePacking packing(traces, threads);
    for (std::size_t i = 0; i < traces.size(); ++i) {
        const Trace& trace = traces[i];
        if (i != 0) out += ',';
        // Asked in trace order, as FigurePacking requires, and used up before the next trace is
        // asked for.
        const TracePacking* packed = form == SampleForm::packed_when_large ? packing.packing_of(i) : nullptr;
        if (packed) {
            out += "{\"packed\":";
            append_packed_samples(trace.data, packed->plan, packed->times_of, out, threads);
        } else {
            out += "{\"x\":";
            append_x_column(trace.data, out);
            out += ",\"y\":";
            append_y_column(trace.data, out);
        }
        const std::string attributes = script_safe_json(trace.attributes, NonAscii::escaped);
        // An empty object is the two characters "{}". Otherwise dropping the opening brace leaves
        // "type":"scattergl"}, whose own closing brace ends the trace.
        if (attributes.size() > 2) {  // splice the other attributes in after the columns
            out += ',';
            out.append(std::string_view(attributes).substr(1));
        } else {
            out += '}';
        }
    }
    out += ']';
}

}  // namespace tolvane
