// The recording start time stated in an ASC log's header.
#include <array>

#include "common/white_space.hpp"
#include "definitions/number_text.hpp"
#include "log_readers/asc_reader.hpp"

namespace tolvane {
namespace {

// Folds ASCII letters only and ignores the locale, so matching gives the same result on every
// machine.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// read_format only needs one of these names to be present; it never compares the weekday with the
// date, so "Mon" passes for any day.
constexpr std::array<std::string_view, 7> kWeekdays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
// The order matters: "%b" stores the index plus one, so "aug" at index 7 becomes month 8.
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
// The formats differ in having am/pm or not and a fraction or not, so a text can match at most one
// of them and their order does not affect the result.
constexpr std::array<std::string_view, 4> kFormats = {"%a %b %d %I:%M:%S %p %Y", "%a %b %d %H:%M:%S %Y",
                                                      "%a %b %d %I:%M:%S.%f %p %Y", "%a %b %d %H:%M:%S.%f %Y"};

// Only `text` is folded to lower case, so a prefix containing a capital would never match.
bool starts_with_lower(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i)
        if (lower(text[i]) != lower_prefix[i]) return false;
    return true;
}

// Index of the three-letter name at text[i] (any letter case), or -1.
template <std::size_t N>
int take_name(std::string_view text, std::size_t& i, const std::array<std::string_view, N>& names) {
    for (std::size_t k = 0; k < N; ++k) {
        if (starts_with_lower(text.substr(i), names[k])) {
            // The fixed step relies on every name in both tables having three letters. When no
            // name matches, `i` stays where it was.
            i += 3;
            return static_cast<int>(k);
        }
    }
    return -1;
}

// A run of 1 to `max_digits` digits not followed by another digit, or -1.
int take_number(std::string_view text, std::size_t& i, std::size_t min_digits, std::size_t max_digits,
                std::size_t* digits_read = nullptr) {
    // The whole run is measured before any digit is taken, so "123" with a maximum of 2 fails
    // instead of yielding 12 and leaving the 3 behind. The callers ask for at most six digits,
    // which an int holds.
    std::size_t end = i;
    while (end < text.size() && is_digit(text[end])) ++end;
    const std::size_t count = end - i;
    if (count < min_digits || count > max_digits) return -1;
    int value = 0;
    for (; i < end; ++i) value = value * 10 + (text[i] - '0');
    if (digits_read) *digits_read = count;
    return value;
}

// One strptime-style format with English names; a blank in the format matches a run of blanks.
std::optional<DateTime> read_format(std::string_view text, std::string_view format) {
    DateTime result;
    // -1 marks an hour or am/pm mark that has not been read. The two are combined only after the
    // loop, because am/pm follows the hour in the text.
    int hour12 = -1;
    int pm = -1;
    std::size_t i = 0;
    for (std::size_t f = 0; f < format.size(); ++f) {
        const char fc = format[f];
        if (fc == ' ') {
            if (i >= text.size() || !is_ascii_space(text[i])) return std::nullopt;
            while (i < text.size() && is_ascii_space(text[i])) ++i;
            continue;
        }
        if (fc != '%') {
            if (i >= text.size() || text[i] != fc) return std::nullopt;
            ++i;
            continue;
        }
        // Kept so that the check after the switch can tell a directive that consumed nothing.
        const std::size_t start = i;
        int value = 0;
        switch (format[++f]) {
            case 'a': value = take_name(text, i, kWeekdays); break;
            case 'b':
                value = take_name(text, i, kMonths);
                result.month = value + 1;
                break;
            case 'd':
                value = take_number(text, i, 1, 2);
                // A failed read gives -1, which passes this and the other range checks here and is
                // rejected after the switch.
                if (value == 0 || value > 31) return std::nullopt;
                result.day = value;
                break;
            case 'H':
                value = take_number(text, i, 1, 2);
                if (value > 23) return std::nullopt;
                result.hour = value;
                break;
            case 'I':
                value = hour12 = take_number(text, i, 1, 2);
                if (value == 0 || value > 12) return std::nullopt;
                break;
            case 'M':
                value = take_number(text, i, 1, 2);
                if (value > 59) return std::nullopt;
                result.minute = value;
                break;
            case 'S':
                value = take_number(text, i, 1, 2);
                // Up to 61 is let through, as strptime does for leap seconds; is_valid_datetime
                // has the last word on the complete value.
                if (value > 61) return std::nullopt;
                result.second = value;
                break;
            case 'f': {
                std::size_t digits = 0;
                value = take_number(text, i, 1, 6, &digits);
                // Scales the fraction to microseconds by its digit count: ".123" reads as 123 with
                // three digits and becomes 123000, while ".000123" stays 123.
                for (; value >= 0 && digits < 6; ++digits) value *= 10;
                result.microsecond = value;
                break;
            }
            case 'p':
                if (starts_with_lower(text.substr(i), "am"))
                    pm = 0;
                else if (starts_with_lower(text.substr(i), "pm"))
                    pm = 1;
                else
                    return std::nullopt;
                // `value` keeps its 0 here, so the check below sees success; the mark itself is
                // carried in `pm`.
                i += 2;
                break;
            case 'Y':
                value = take_number(text, i, 4, 4);
                result.year = value;
                break;
            default: return std::nullopt;
        }
        if (value < 0 || i == start) return std::nullopt;
    }
    // Text left over after the last directive is a mismatch, so callers have to trim trailing
    // blanks first.
    if (i != text.size()) return std::nullopt;
    // The remainder turns 12 into 0 before the afternoon is added: 12 am gives 0, 12 pm gives 12
    // and 10 pm gives 22.
    if (hour12 >= 0) result.hour = hour12 % 12 + (pm == 1 ? 12 : 0);
    // The checks above allow day 31 in any month, so the combination of fields still has to be
    // checked.
    if (!is_valid_datetime(result)) return std::nullopt;
    return result;
}

}  // namespace

// Expects trimmed text: a leading or trailing blank makes every format fail.
std::optional<DateTime> parse_asc_date(std::string_view text) {
    for (const std::string_view format : kFormats)
        if (auto value = read_format(text, format)) return value;
    return std::nullopt;
}

// A trigger block with a readable date ends the search at once and wins over any "date" line
// before it. Otherwise the whole log is read and the last readable "date" line counts.
std::optional<DateTime> parse_asc_start_time(const std::string& path) {
    TextLineReader lines(path);
    std::optional<DateTime> remembered;
    std::string_view line;
    while (lines.next(line)) {
        // The prefix ends in a blank, so a bare "Begin Triggerblock" line is passed over. The 19
        // below is the prefix's length, and the 5 further down is that of "date "; change each
        // pair together.
        if (starts_with_lower(line, "begin triggerblock ")) {
            if (auto date = parse_asc_date(trim_ascii_space(line.substr(19)))) return date;
        } else if (starts_with_lower(line, "date ")) {
            if (auto date = parse_asc_date(trim_ascii_space(line.substr(5)))) remembered = date;
        }
    }
    return remembered;
}

}  // namespace tolvane
