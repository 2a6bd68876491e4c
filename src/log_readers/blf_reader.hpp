#pragma once
// Streams the CAN objects of a Vector BLF log in file order, through compressed or
// stored containers and objects outside any container.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "log_readers/blf_objects.hpp"
#include "log_readers/log_message.hpp"

struct libdeflate_decompressor;

namespace tolvane {

struct BlfFileHeader {
    std::uint32_t header_size = 0;
    std::uint8_t application_id = 0;
    std::uint64_t file_size = 0;  // as stated by the writer
    std::uint64_t uncompressed_size = 0;
    std::uint32_t object_count = 0;
    DateTime start_time;  // the stored calendar reading (local clock)
    bool has_start_time = false;
    double start_timestamp = 0.0;  // that reading as an instant; 0 without one
};

// Records parsed ahead on the reader's worker threads, one batch per container. The consumer
// makes the batches and takes each one back in file order, where its records fall in the file.
class BlfRecordBatch {
public:
    virtual ~BlfRecordBatch() = default;
    // Takes the container's next record, on a worker thread. A failure ends the reading there.
    virtual void add(const LogMessage& message) = 0;
};

class BlfBatchMaker {
public:
    virtual ~BlfBatchMaker() = default;
    // An empty batch; called on worker threads, several at once.
    virtual std::unique_ptr<BlfRecordBatch> make_batch() const = 0;
};

// The records of one container parsed ahead, in the order the reading delivers them.
struct BlfParsedRun {
    std::unique_ptr<BlfRecordBatch> batch;
    std::uint64_t records = 0;   // given to the batch, a record the batch failed on included
    std::exception_ptr failure;  // what ended the run early; the reading ends with it
};

enum class BlfNext { message, run, end };

class BlfReader {
public:
    // Opens `path` and reads its file header. Missing or unreadable files raise the I/O
    // errors of open_file; a file that is no BLF log raises ValueError naming it.
    // Compressed containers of larger logs are inflated ahead on worker threads: one fewer
    // than worker_threads(), at most 4.
    explicit BlfReader(std::string path);
    // The same with `inflate_workers` threads inflating ahead of the reading thread (0: none).
    BlfReader(std::string path, unsigned inflate_workers);
    // A reader whose workers also parse the containers they inflate, into batches of the maker
    // that parse_ahead() names; they start only then, and until then the reading thread reads
    // alone. Without `workers`, logs from 2 MiB get one fewer than worker_threads().
    struct ParseAhead {};
    BlfReader(std::string path, std::optional<unsigned> workers, ParseAhead);
    ~BlfReader();
    BlfReader(const BlfReader&) = delete;
    BlfReader& operator=(const BlfReader&) = delete;

    const BlfFileHeader& header() const { return header_; }
    const std::string& path() const { return path_; }

    // Fills `message` with the next CAN data, remote or error frame; false after the last.
    // Objects of other types are passed over. Damage raises ValueError naming the file.
    bool next(LogMessage& message);

    // From now on containers inflated on workers are parsed there too, into batches of `maker`,
    // which must outlive the reader.
    void parse_ahead(const BlfBatchMaker& maker);

    // Like next(message), but where a worker parsed a run of records ahead, hands the run over
    // instead of its records one by one. Records, their order and failures are next()'s own.
    BlfNext next(LogMessage& message, BlfParsedRun& run);

    // Bytes of the file consumed so far, for progress.
    std::uint64_t position() const { return consumed_position_; }

    struct TopObject;  // one object of the file's top level, as read ahead

    // A run parsed ahead and the loop's state at its two ends.
    struct RunAhead {
        bool present = false;
        std::size_t start = 0;  // in the container's data
        blf::ObjectScan after;  // positions in the container's data
        BlfParsedRun run;
    };

private:
    class Inflaters;

    BlfReader(std::string path, std::optional<unsigned> inflate_workers, bool parse_ahead);

    bool fill_stream();
    bool refill();
    bool read_object_header(std::uint8_t* header);
    void read_exact(std::uint8_t* target, std::size_t size);
    void skip_header_rest(std::uint64_t size);
    bool read_top_object(TopObject& top);
    void read_container(TopObject& top, std::uint32_t object_size);
    void append_to_stream(TopObject& top);
    void check_complete();
    [[noreturn]] void fail(const std::string& what, KeyedText what_meaning, std::uint64_t offset) const;

    std::string path_;
    FileHandle file_;
    std::uint64_t actual_size_ = 0;
    std::uint64_t file_position_ = 0;      // where reading (perhaps ahead) has got to
    std::uint64_t consumed_position_ = 0;  // the end of the last object in the stream
    BlfFileHeader header_;
    struct InflaterDeleter {
        void operator()(libdeflate_decompressor* decompressor) const noexcept;
    };
    std::unique_ptr<libdeflate_decompressor, InflaterDeleter> inflater_;
    std::vector<std::uint8_t> stream_;  // object bytes not yet delivered, from containers
    blf::ObjectScan scan_;
    std::uint64_t stream_offset_ = 0;  // file offset of the container being read
    RunAhead run_ahead_;               // parsed ahead in the container being read
    bool finished_ = false;

    unsigned inflate_workers_ = 0;
    bool awaiting_maker_ = false;  // workers start once parse_ahead() names it
    const BlfBatchMaker* maker_ = nullptr;
    std::uint64_t containers_read_ = 0;
    std::uint64_t containers_before_threads_ = 0;
    std::uint64_t container_bytes_read_ = 0;         // their data, inflated
    std::uint64_t smallest_threaded_container_ = 0;  // on average, for workers to start
    std::unique_ptr<TopObject> current_;             // read and inflated here, one at a time
    std::unique_ptr<Inflaters> inflaters_;           // once the log proves long enough
};

}  // namespace tolvane
