#pragma once
// A plotly.js figure: traces plus layout. Attributes are ordered JSON so the page
// text is deterministic; the sample columns are read in place when the figure is
// written, so a million-sample trace is never copied into a JSON tree.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/buffered_output.hpp"
#include "common/dates.hpp"
#include "common/worker_threads.hpp"
#include "decoding/sample_series.hpp"

namespace tolvane {

using ordered_json = nlohmann::ordered_json;

// The x and y columns of a trace: x from each sample's time, y from its value.
struct TraceData {
    const SampleList* samples = nullptr;
    // With an origin, x is written as the date-time origin + time (to the microsecond);
    // without one, x is the time in seconds.
    std::optional<DateTime> time_origin;
};

struct Trace {
    ordered_json attributes = ordered_json::object();  // "type", "mode", "name", ... (never "x" or "y")
    TraceData data;
};

class Figure {
public:
    void add_trace(Trace trace) { traces_.push_back(std::move(trace)); }
    // Merges `updates` into the layout: objects key by key, any other value replaces.
    void update_layout(const ordered_json& updates);

    const std::vector<Trace>& traces() const { return traces_; }
    const ordered_json& layout() const { return layout_; }

private:
    std::vector<Trace> traces_;
    ordered_json layout_ = ordered_json::object();
};

// How JSON text writes characters beyond ASCII: as themselves, or as \uXXXX escapes (a
// surrogate pair above U+FFFF). The browser keeps a script text at one byte a character only
// while every character is ASCII, so the figure's drawing script, which holds every sample,
// is written escaped; a single other character would double its memory.
enum class NonAscii { kept, escaped };

// JSON text safe inside a script element: every "<" is written as \u003c (ill-formed UTF-8
// becomes U+FFFD) and non-ASCII characters as `non_ascii` says.
std::string script_safe_json(const ordered_json& value, NonAscii non_ascii = NonAscii::kept);
void append_script_safe_json(const ordered_json& value, std::string& out, NonAscii non_ascii = NonAscii::kept);

// The traces as a JSON array, appended to `out` (script safe, in ASCII alone; numbers
// round-trip). A large trace holds its samples packed under "packed" instead of "x" and "y"
// (packed_samples.hpp).
// Samples form of a page: large traces packed, or every trace in plain columns.
enum class SampleForm { packed_when_large, plain };

// The packed traces are planned and packed on up to `threads` threads (1: the calling thread
// alone); the text is the same for any number.
void append_figure_data(const Figure& figure, BufferedOutput& out, SampleForm form = SampleForm::packed_when_large,
                        unsigned threads = worker_threads());
void append_figure_data(const Figure& figure, std::string& out, SampleForm form = SampleForm::packed_when_large);

// Longest text of one column entry: a quoted date-time, or a double in shortest form.
inline constexpr std::size_t kMaxColumnEntry = 32;

// The text of x entries: a time in seconds, or with an origin the quoted date-time
// origin + time to the microsecond ("2025-03-01T14:05:09.123000", years clamped to
// 0..9999). The text of the last day is kept, so times on one day skip the calendar.
class TimeEntryWriter {
public:
    explicit TimeEntryWriter(const std::optional<DateTime>& origin);
    // Writes one entry (at most kMaxColumnEntry bytes) at `out`; returns its end.
    char* write(double time, char* out);

private:
    char* write_date_time(std::int64_t microseconds, char* out);

    bool absolute_;
    std::int64_t origin_ = 0;     // microseconds since 1970
    std::int64_t day_start_ = 0;  // the first microsecond of the day of `day_text_`
    bool have_day_ = false;
    char day_text_[12] = {};  // "\"YYYY-MM-DDT"
};

}  // namespace tolvane
