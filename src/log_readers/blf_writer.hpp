#pragma once
// Writes Vector BLF logs: CAN and CAN FD objects (data, remote and error frames) in
// compressed containers, with the file header's statistics completed on finish.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/replacing_file.hpp"
#include "log_readers/log_message.hpp"

struct libdeflate_compressor;

namespace tolvane {

struct BlfWriterOptions {
    int compression_level = 6;                // 0 stores the containers uncompressed
    std::size_t container_size = 128 * 1024;  // uncompressed bytes per container
    std::uint8_t application_id = 0;
    // Containers compressed at once, each on a thread of its own (the caller's among them);
    // the file is the same for any count.
    unsigned compression_threads = 1;
    // The file's start time, which object times count from; the first record's when none is
    // given. Records before it are refused, since object times cannot be negative.
    std::optional<double> start_timestamp;
};

class BlfWriter {
public:
    // Writes into `output`, which must be seekable (the header is completed at the end):
    // one that is not (a FIFO, a pipe) raises IoError ESPIPE before anything is written.
    // The file is the caller's to commit. Raises IoError.
    explicit BlfWriter(ReplacingFile& output, BlfWriterOptions options = {});
    BlfWriter(const BlfWriter&) = delete;
    BlfWriter& operator=(const BlfWriter&) = delete;

    // Appends one record. A record timed before the file's start, or on a channel that
    // the file cannot hold (CAN FD error frames above 255, anything above 65535), raises
    // ValueError.
    void write(const LogMessage& message);
    // Writes what is buffered and the final header; later calls do nothing.
    void finish();

    std::uint32_t object_count() const { return object_count_; }

private:
    std::uint8_t* begin_object(std::uint32_t type, std::size_t body_size, double timestamp);
    void flush_containers(bool all);
    std::size_t batch_containers() const;
    void compress_containers(const std::uint8_t* data, std::size_t size, std::size_t count);
    void write_container(const std::uint8_t* data, std::size_t size, const std::vector<std::uint8_t>* compressed);
    void write_bytes(const void* data, std::size_t size);
    void write_header();

    ReplacingFile& output_;
    BlfWriterOptions options_;
    struct DeflaterDeleter {
        void operator()(libdeflate_compressor* compressor) const noexcept;
    };
    std::vector<std::unique_ptr<libdeflate_compressor, DeflaterDeleter>> deflaters_;  // one per thread
    std::vector<std::vector<std::uint8_t>> compressed_;                               // one per container of a batch
    std::size_t batch_bytes_ = 0;                                                     // what is buffered before a flush
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    std::uint64_t uncompressed_size_ = 0;
    std::uint32_t object_count_ = 0;
    bool started_ = false;
    bool finished_ = false;
    double start_timestamp_ = 0.0;  // the header's start time, to the millisecond
    double last_timestamp_ = 0.0;
};

}  // namespace tolvane
