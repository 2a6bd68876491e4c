#pragma once
// The page's packed form of a large trace's samples, which the page unpacks with the
// browser's DecompressionStream (chart_samples.js). A trace is packed when it has more
// samples than the chart draws whole; smaller traces keep their plain JSON columns.
//
// The descriptor is a JSON object:
//   "count"    number of samples;
//   "origin"   with absolute times, the recording start as microseconds since 1970 of its
//              date-time read as UTC (x = origin + tick, as the date-time the plain column
//              writes); absent for times in seconds;
//   "time"     "microseconds": integer ticks of 1 µs, each stored as the zigzag LEB128
//              varint of its difference to the previous tick (the first to 0); used for
//              absolute times and for times in seconds that are exactly tick / 1e6;
//              "float64": the times in seconds as doubles;
//   "times_of" the index (in the figure's data) of an earlier packed trace with the very
//              same times: this trace's blocks hold no times;
//   "values"   "table": each value an index into "table", the distinct values as doubles,
//              1 byte an index for up to 256 of them, 2 bytes (little-endian) for up to
//              65,536; "scaled": value = (base + n) × scale, n an unsigned integer of
//              "width" bytes, where every value is exactly such an integer times one of a
//              list of factors (as a decoder's raw value × factor gives); "float64": doubles;
//   "table"    with "values" "table": the distinct values, one block;
//   "blocks"   the samples in blocks of up to 16,384, each its times, then its values.
// Integers of several bytes (n, table indexes) are little-endian and, like doubles, stored by
// byte planes.
// Doubles are little-endian and stored by byte planes (every first byte, then every second
// one, ...), which lets deflate find their common sign, exponent and leading digits. Every
// block (and the table) is zlib-deflated on its own and base64-encoded.
#include <cstddef>
#include <optional>

#include "common/buffered_output.hpp"
#include "common/worker_threads.hpp"
#include "report/figure.hpp"
#include "report/packed_plan.hpp"

namespace tolvane {

inline constexpr std::size_t kPackedBlockSamples = 16'384;

// Appends the descriptor of a trace that is_packed. With `times_of`, the trace has the very
// times of that earlier trace (same_times) and stores none of its own. The blocks are packed
// on up to `threads` threads (1: the calling thread alone); the text is the same for any number.
void append_packed_samples(const TraceData& data, std::optional<std::size_t> times_of, BufferedOutput& out,
                           unsigned threads = worker_threads());
// The same with the trace's plan_packed made before; the value table's block is one of the
// blocks the threads make.
void append_packed_samples(const TraceData& data, const PackedPlan& plan, std::optional<std::size_t> times_of,
                           BufferedOutput& out, unsigned threads);

}  // namespace tolvane
