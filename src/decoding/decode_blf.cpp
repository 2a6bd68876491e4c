// BLF logs decoded in one pass. Once the first data record has set time zero, the reader's
// workers parse and decode whole containers ahead into batches of samples; the reading thread
// decodes the few records that cross container ends and joins the batches in file order, so
// samples, failures and progress are those of decoding every record here, one by one.
#include "decoding/decode_blf.hpp"

#include <exception>
#include <optional>

#include "log_readers/blf_progress.hpp"
#include "log_readers/blf_reader.hpp"

namespace tolvane {
namespace {

// The decode step of one record, once time zero is known.
class RecordDecoder {
public:
    RecordDecoder(const DecodeContext& context, const DecodeOptions& options, double first_time)
        : context_(context), options_(options), first_time_(first_time), no_samples_(context.samples.empty_copy()) {}

    void decode(const LogMessage& message, SampleSeries& samples) const {
        if (message.is_error_frame || message.is_remote_frame) return;
        const double time = message.timestamp - first_time_;
        if (!passes_filters(time, message.channel.value_or(0), options_)) return;
        const MessageSignals* signals =
            context_.find(message.channel.value_or(0), message.arbitration_id, message.is_extended);
        if (!signals) return;
        detail::append_decoded_samples(
            context_, FrameOrigin{time, message.channel.value_or(0), message.arbitration_id, message.is_extended},
            message.data(), *signals, samples);
    }

    // The series' keys, every list empty; read by the workers while the series itself grows.
    const SampleSeries& no_samples() const { return no_samples_; }

private:
    const DecodeContext& context_;
    const DecodeOptions& options_;
    double first_time_;
    SampleSeries no_samples_;
};

struct SampleBatch final : BlfRecordBatch {
    explicit SampleBatch(const RecordDecoder& record_decoder)
        : decoder(record_decoder), samples(record_decoder.no_samples().empty_copy()) {}
    void add(const LogMessage& message) override { decoder.decode(message, samples); }

    const RecordDecoder& decoder;
    SampleSeries samples;
};

class SampleBatches final : public BlfBatchMaker {
public:
    explicit SampleBatches(const RecordDecoder& decoder) : decoder_(decoder) {}
    std::unique_ptr<BlfRecordBatch> make_batch() const override { return std::make_unique<SampleBatch>(decoder_); }

private:
    const RecordDecoder& decoder_;
};

SampleSeries decode(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                    std::optional<unsigned> workers) {
    DecodeContext context = detail::build_decode_context(selected, options);
    BlfProgress progress(path, options.progress_callback);
    // Declared before the reader, so that they outlive its workers.
    std::optional<RecordDecoder> decoder;
    std::optional<SampleBatches> batches;
    BlfReader reader(path, workers, BlfReader::ParseAhead{});
    LogMessage message;
    BlfParsedRun run;
    for (;;) {
        const BlfNext next = reader.next(message, run);
        if (next == BlfNext::end) break;
        if (next == BlfNext::run) {
            progress.records(reader, run.records);
            if (run.failure) std::rethrow_exception(run.failure);
            context.samples.append(static_cast<const SampleBatch&>(*run.batch).samples);
            run = BlfParsedRun();
            continue;
        }
        progress.record(reader);
        if (!decoder && !message.is_error_frame && !message.is_remote_frame) {
            decoder.emplace(context, options, message.timestamp);
            batches.emplace(*decoder);
            reader.parse_ahead(*batches);
        }
        if (decoder) decoder->decode(message, context.samples);
    }
    progress.done();
    return std::move(context.samples);
}

}  // namespace

SampleSeries decode_blf(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    return decode(path, selected, options, std::nullopt);
}

SampleSeries decode_blf(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned workers) {
    return decode(path, selected, options, workers);
}

}  // namespace tolvane
