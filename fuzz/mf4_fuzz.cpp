// Feeds arbitrary bytes to the MF4 reader as a file: it must fail cleanly or deliver frames,
// never crash, hang or read outside its buffers; the frames of the frame source must be the
// reader's data frames, inflating ahead on threads must change nothing, decoding part by part
// (on workers or in turn) must give the samples and the failure of decoding frame by frame, and
// its start time must read or fail as cleanly.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "decoding/decode_mf4.hpp"
#include "log_readers/mf4_frames.hpp"
#include "log_readers/mf4_reader.hpp"
#include "scratch_file.hpp"

namespace {

// Signals of the fixtures' identifiers (classic, extended, CAN FD, one with no payload).
const tolvane::SignalDefinitions& signals() {
    static const tolvane::SignalDefinitions list = [] {
        tolvane::SignalDefinitions made;
        for (const auto& [id, extended] : {std::pair{0x123u, false}, std::pair{0x18FEF100u, true},
                                           std::pair{0x1A2u, false}, std::pair{0x5u, false}}) {
            tolvane::SignalDefinition s;
            s.message_id = id;
            s.is_extended = extended;
            s.message_name = "M" + std::to_string(id);
            s.name = "S";
            s.start_bit = 0;
            s.length = 8;
            s.byte_order = tolvane::ByteOrder::little;
            made.push_back(s);
        }
        return made;
    }();
    return list;
}

struct Decoded {
    tolvane::SampleSeries samples;
    tolvane::ReadNotes notes;
    std::string failure;
};

template <typename Decode>
Decoded decoded(Decode decode) {
    Decoded result;
    tolvane::DecodeOptions options;
    options.notes = &result.notes;
    try {
        result.samples = decode(options);
    } catch (const tolvane::Error& error) {
        result.failure = error.what();
    }
    return result;
}

bool same(const Decoded& a, const Decoded& b) {
    return a.samples == b.samples && a.failure == b.failure && a.notes.cut_last_record == b.notes.cut_last_record &&
           a.notes.skipped_groups == b.notes.skipped_groups;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string* scratch = write_scratch_file("mf4_fuzz", ".mf4", data, size);
    if (!scratch) return 0;
    const std::string& path = *scratch;
    std::uint64_t data_frames = 0;
    std::string failure;
    std::vector<tolvane::LogMessage> messages;
    try {
        tolvane::Mf4Reader reader(path, 0);
        tolvane::LogMessage message;
        while (reader.next(message)) {
            if (message.length > message.bytes.size()) __builtin_trap();
            if (!message.is_error_frame && !message.is_remote_frame) ++data_frames;
            messages.push_back(message);
        }
    } catch (const tolvane::Error& error) {
        failure = error.what();
    }
    // Inflating ahead on threads gives the same records and the same failure.
    std::vector<tolvane::LogMessage> ahead;
    std::string ahead_failure;
    try {
        tolvane::Mf4Reader reader(path, 2);
        tolvane::LogMessage message;
        while (reader.next(message)) ahead.push_back(message);
    } catch (const tolvane::Error& error) {
        ahead_failure = error.what();
    }
    if (ahead != messages || ahead_failure != failure) __builtin_trap();
    std::uint64_t frames = 0;
    std::string frame_failure;
    try {
        tolvane::FrameSourcePtr source = tolvane::parse_mf4(path);
        tolvane::CanFrame frame;
        while (source->next(frame)) {
            if (frame.data.size() > 64) __builtin_trap();
            ++frames;
        }
    } catch (const tolvane::Error& error) {
        frame_failure = error.what();
    }
    if (frames != data_frames || frame_failure != failure) __builtin_trap();
    // Part by part, records cut at many part ends, on workers and in turn: the frame-by-frame samples.
    const Decoded frame_by_frame =
        decoded([&](const tolvane::DecodeOptions& o) { return tolvane::decode_mf4(path, signals(), o, 0); });
    const Decoded on_workers = decoded(
        [&](const tolvane::DecodeOptions& o) { return tolvane::decode_mf4_in_parts(path, signals(), o, 2, 7); });
    const Decoded in_turn = decoded(
        [&](const tolvane::DecodeOptions& o) { return tolvane::decode_mf4_in_parts(path, signals(), o, 0, 64); });
    if (!same(on_workers, frame_by_frame) || !same(in_turn, frame_by_frame)) __builtin_trap();
    try {
        (void)tolvane::parse_mf4_start_time(path);
    } catch (const tolvane::Error&) {
    }
    return 0;
}
