// Feeds arbitrary bytes to the BLF reader as a file: it must fail cleanly or deliver
// records, never crash, hang or read outside its buffers; with containers inflated ahead on
// worker threads, and parsed there too, it must deliver the same records and fail the same
// way, and so must the fused decode.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/errors.hpp"
#include "decoding/decode_blf.hpp"
#include "log_readers/blf_reader.hpp"
#include "scratch_file.hpp"

namespace {

// What one pass over the file gives. messages[i] and positions[i] belong together, and failure
// stays empty when the pass reached the end. Records delivered before an error are kept, so
// comparing two passes checks both what came out and where it stopped.
struct Reading {
    std::vector<tolvane::LogMessage> messages;
    std::vector<std::uint64_t> positions;
    std::string failure;
};

Reading read(const std::string& path, unsigned inflate_workers) {
    Reading reading;
    try {
        tolvane::BlfReader reader(path, inflate_workers);
        tolvane::LogMessage message;
        while (reader.next(message)) {
            if (message.length > message.bytes.size()) __builtin_trap();
            reading.messages.push_back(message);
            reading.positions.push_back(reader.position());
        }
    } catch (const tolvane::Error& error) {
        reading.failure = error.what();
    }
    return reading;
}

struct CollectedBatch final : tolvane::BlfRecordBatch {
    void add(const tolvane::LogMessage& message) override { messages.push_back(message); }
    std::vector<tolvane::LogMessage> messages;
};

struct Collector final : tolvane::BlfBatchMaker {
    std::unique_ptr<tolvane::BlfRecordBatch> make_batch() const override { return std::make_unique<CollectedBatch>(); }
};

// Flattens single records and whole runs into the same shape as read(), so the two results can be
// compared member by member. The collector is declared outside the try block and so outlives the
// reader that was given it.
Reading read_parsing_ahead(const std::string& path, unsigned workers) {
    Reading reading;
    const Collector collector;
    try {
        tolvane::BlfReader reader(path, workers, tolvane::BlfReader::ParseAhead{});
        reader.parse_ahead(collector);
        tolvane::LogMessage message;
        tolvane::BlfParsedRun run;
        for (tolvane::BlfNext next; (next = reader.next(message, run)) != tolvane::BlfNext::end;) {
            const std::vector<tolvane::LogMessage> one{message};
            // A single record is wrapped in a list of one so that both cases share the loop below.
            // The cast holds because Collector, the batch maker handed to the reader, makes
            // nothing but CollectedBatch.
            const auto& messages =
                next == tolvane::BlfNext::run ? static_cast<const CollectedBatch&>(*run.batch).messages : one;
            for (const tolvane::LogMessage& m : messages) {
                reading.messages.push_back(m);
                // The reader does not advance inside this loop, so all records of a run get one
                // position; the comparison with read() therefore demands that the plain reader
                // reports that same position for each of them.
                reading.positions.push_back(reader.position());
            }
            // Rethrown only after the run's records are stored: read() also keeps the records that
            // come before an error, and throwing earlier would make the two readings differ.
            if (next == tolvane::BlfNext::run && run.failure) std::rethrow_exception(run.failure);
        }
    } catch (const tolvane::Error& error) {
        reading.failure = error.what();
    }
    return reading;
}

// Two signals of a few identifiers; one needs more than eight bytes, so short payloads fail.
const tolvane::SignalDefinitions& selection() {
    static const tolvane::SignalDefinitions signals = [] {
        tolvane::SignalDefinitions list;
        // In little-endian order, start 60 with length 16 covers bits 60 to 75, that is bytes 7 to
        // 9, so the payload must hold ten bytes; start 4 with length 12 ends at bit 15 and needs
        // two.
        for (const auto& [id, start, length] :
             {std::tuple{0x1u, 0, 8}, std::tuple{0x2u, 4, 12}, std::tuple{0x3u, 60, 16}}) {
            tolvane::SignalDefinition s;
            s.message_id = id;
            s.message_name = "M" + std::to_string(id);
            s.name = "S";
            s.start_bit = start;
            s.length = length;
            s.byte_order = tolvane::ByteOrder::little;
            list.push_back(s);
        }
        return list;
    }();
    return signals;
}

struct Decoding {
    std::optional<tolvane::SampleSeries> samples;
    std::vector<double> progress;
    std::string failure;
};

Decoding decode(const std::string& path, unsigned workers) {
    Decoding decoding;
    tolvane::DecodeOptions options;
    // The fractions are kept in the order they arrive, so a threaded decode must report the same
    // progress steps as the serial one, not only the same samples.
    options.progress_callback = [&](double fraction) { decoding.progress.push_back(fraction); };
    try {
        decoding.samples = tolvane::decode_blf(path, selection(), options, workers);
    } catch (const tolvane::Error& error) {
        decoding.failure = error.what();
    }
    return decoding;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string* scratch = write_scratch_file("blf_fuzz", ".blf", data, size);
    // Without the file there is nothing to compare, so the input is passed over instead of
    // counting as a failure.
    if (!scratch) return 0;
    const std::string& path = *scratch;
    const Reading one = read(path, 0);
    const Reading ahead = read(path, 2);
    if (ahead.failure != one.failure || ahead.positions != one.positions || ahead.messages != one.messages)
        __builtin_trap();
    const Reading parsed = read_parsing_ahead(path, 2);
    if (parsed.failure != one.failure || parsed.positions != one.positions || parsed.messages != one.messages)
        __builtin_trap();
    // A decode that throws leaves samples unset but keeps the progress reported until then, so
    // failing inputs are compared on how far they got as well.
    const Decoding serial = decode(path, 0), threaded = decode(path, 2);
    if (threaded.failure != serial.failure || threaded.progress != serial.progress ||
        threaded.samples != serial.samples)
        __builtin_trap();
    return 0;
}
