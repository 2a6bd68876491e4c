#include "report/figure.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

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

void append_number(double value, std::string& out) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no NaN or infinity; plotly.js leaves a gap
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);  // shortest text that reads back exactly
    out.append(text, result.ptr);
}

void append_digits(std::string& out, std::int64_t value, int width) {
    char text[8];
    for (int i = width - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(text, static_cast<std::size_t>(width));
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
// and the browser's Date read as local time.
void append_date_time(std::int64_t microseconds, std::string& out) {
    const std::int64_t days = floor_div(microseconds, 86'400'000'000LL);
    std::int64_t rest = microseconds - days * 86'400'000'000LL;
    int year, month, day;
    civil_from_days(days, year, month, day);
    if (year < 0 || year > 9999) {
        DateTime fallback = from_epoch_seconds(static_cast<double>(microseconds) / 1e6);
        out += '"' + format_iso(fallback, 'T') + '"';
        return;
    }
    const std::int64_t fraction = rest % 1'000'000;
    rest /= 1'000'000;
    out += '"';
    append_digits(out, year, 4);
    out += '-';
    append_digits(out, month, 2);
    out += '-';
    append_digits(out, day, 2);
    out += 'T';
    append_digits(out, rest / 3600, 2);
    out += ':';
    append_digits(out, rest % 3600 / 60, 2);
    out += ':';
    append_digits(out, rest % 60, 2);
    if (fraction != 0) {
        out += '.';
        append_digits(out, fraction, 6);
    }
    out += '"';
}

void append_x_column(const TraceData& data, std::string& out) {
    out += '[';
    bool first = true;
    if (data.time_origin) {
        const std::int64_t origin = epoch_microseconds(*data.time_origin);
        for (const Sample& sample : data.samples) {
            if (!first) out += ',';
            first = false;
            if (!std::isfinite(sample.time)) {
                out += "null";
                continue;
            }
            append_date_time(origin + std::llround(sample.time * 1e6), out);
        }
    } else {
        for (const Sample& sample : data.samples) {
            if (!first) out += ',';
            first = false;
            append_number(sample.time, out);
        }
    }
    out += ']';
}

void append_y_column(const TraceData& data, std::string& out) {
    out += '[';
    bool first = true;
    for (const Sample& sample : data.samples) {
        if (!first) out += ',';
        first = false;
        append_number(sample.value, out);
    }
    out += ']';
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
        const std::size_t x_width = trace.data.time_origin ? 30 : 25;
        size += trace.data.samples.size() * (x_width + 26) + 1024;
    }
    return size;
}

}  // namespace tolvane
