#include "report/figure.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tolvane {
namespace {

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
constexpr double MAX_DATE_OFFSET = 20000 * 366 * 86'400e6;

// Longest text of one column entry: a quoted date-time, or a double in shortest form.
constexpr std::size_t MAX_ENTRY = 32;

char* write_number(double value, char* out) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);  // JSON has no NaN or infinity; plotly.js leaves a gap
        return out + 4;
    }
    return std::to_chars(out, out + MAX_ENTRY, value).ptr;  // shortest text that reads back exactly
}

char* write_digits(char* out, std::int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

std::int64_t epoch_microseconds(const DateTime& value) {
    const std::int64_t days = days_from_civil(value.year, value.month, value.day);
    return ((days * 24 + value.hour) * 60 + value.minute) * 60'000'000LL + value.second * 1'000'000LL +
           value.microsecond;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// "YYYY-MM-DDTHH:MM:SS[.ffffff]": local date-time without zone, which both plotly.js
// and the browser's Date read as local time. Years outside 0..9999 are clamped.
char* write_date_time(std::int64_t microseconds, char* out) {
    const std::int64_t days = floor_div(microseconds, 86'400'000'000LL);
    std::int64_t rest = microseconds - days * 86'400'000'000LL;
    int year, month, day;
    civil_from_days(days, year, month, day);
    year = year < 0 ? 0 : year > 9999 ? 9999 : year;
    const std::int64_t fraction = rest % 1'000'000;
    rest /= 1'000'000;
    *out++ = '"';
    out = write_digits(out, year, 4);
    *out++ = '-';
    out = write_digits(out, month, 2);
    *out++ = '-';
    out = write_digits(out, day, 2);
    *out++ = 'T';
    out = write_digits(out, rest / 3600, 2);
    *out++ = ':';
    out = write_digits(out, rest % 3600 / 60, 2);
    *out++ = ':';
    out = write_digits(out, rest % 60, 2);
    if (fraction != 0) {
        *out++ = '.';
        out = write_digits(out, fraction, 6);
    }
    *out++ = '"';
    return out;
}

// Appends "[e0,e1,...]" with `write(sample, cursor)` producing each entry in place;
// entries are gathered in a small buffer so the output grows in large steps.
template <typename WriteEntry>
void append_column(std::span<const Sample> samples, std::string& out, WriteEntry write) {
    char buffer[64 * 1024];
    char* const limit = buffer + sizeof buffer - (MAX_ENTRY + 2);
    char* cursor = buffer;
    *cursor++ = '[';
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (cursor > limit) {
            out.append(buffer, cursor);
            cursor = buffer;
        }
        if (i != 0) *cursor++ = ',';
        cursor = write(samples[i], cursor);
    }
    *cursor++ = ']';
    out.append(buffer, cursor);
}

void append_x_column(const TraceData& data, std::string& out) {
    if (!data.time_origin) {
        append_column(data.samples, out, [](const Sample& s, char* at) { return write_number(s.time, at); });
        return;
    }
    const std::int64_t origin = epoch_microseconds(*data.time_origin);
    append_column(data.samples, out, [origin](const Sample& s, char* at) {
        if (!std::isfinite(s.time)) return write_number(s.time, at);
        const double offset = std::clamp(std::round(s.time * 1e6), -MAX_DATE_OFFSET, MAX_DATE_OFFSET);
        return write_date_time(origin + static_cast<std::int64_t>(offset), at);
    });
}

void append_y_column(const TraceData& data, std::string& out) {
    append_column(data.samples, out, [](const Sample& s, char* at) { return write_number(s.value, at); });
}

}  // namespace

void Figure::update_layout(const ordered_json& updates) { merge_into(layout_, updates); }

void append_script_safe_json(const ordered_json& value, std::string& out) {
    const std::string text = value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    out.reserve(out.size() + text.size());
    for (char c : text) {
        if (c == '<') {
            out += "\\u003c";  // "<" only occurs inside strings, where the escape reads back the same
        } else {
            out += c;
        }
    }
}

std::string script_safe_json(const ordered_json& value) {
    std::string out;
    append_script_safe_json(value, out);
    return out;
}

void append_figure_data(const Figure& figure, std::string& out) {
    out += '[';
    bool first = true;
    for (const Trace& trace : figure.traces()) {
        if (!first) out += ',';
        first = false;
        out += "{\"x\":";
        append_x_column(trace.data, out);
        out += ",\"y\":";
        append_y_column(trace.data, out);
        const std::string attributes = script_safe_json(trace.attributes);
        if (attributes.size() > 2) {  // splice the other attributes in after the columns
            out += ',';
            out.append(attributes, 1);
        } else {
            out += '}';
        }
    }
    out += ']';
}

std::size_t estimate_figure_data_size(const Figure& figure) {
    std::size_t size = 2;
    for (const Trace& trace : figure.traces()) {
        size += trace.data.samples.size() * (2 * MAX_ENTRY + 2) + 1024;
    }
    return size;
}

}  // namespace tolvane
