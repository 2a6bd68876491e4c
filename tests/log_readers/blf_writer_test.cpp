/*
 * Writes records through BlfWriter into a ReplacingFile and reads them back with BlfReader, so the
 * two are checked against each other; one test also looks at raw bytes at computed offsets. A
 * successful write keeps one order: write the records, finish the writer, commit the output, then
 * open the path. When a record is refused the commit is not reached, and the earlier file must
 * still be in place. The header's start time is a local date-time, so the tests that compare it
 * fix the time zone first.
 */
#include "log_readers/blf_writer.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <vector>

#include "blf_test_support.hpp"
#include "blf_time_zone.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "log_readers/blf_format.hpp"
#include "log_readers/blf_reader.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::read_blf_messages;
using test::ScopedTimeZone;
using test::TempDir;

// Every record kind the reader delivers, on several channels.
std::vector<LogMessage> sample_messages() {
    std::vector<LogMessage> out;
    const std::vector<std::uint8_t> payload64 = [] {
        std::vector<std::uint8_t> v(64);
        // The values climb in steps of three up to 189, so neighbouring bytes differ and a payload
        // read from the wrong offset shows up.
        for (int i = 0; i < 64; ++i) v[i] = static_cast<std::uint8_t>(i * 3);
        return v;
    }();
    // The fraction reaches below the millisecond on purpose: the header keeps only .123, so the
    // remaining 456 microseconds must survive in the record's own time.
    const double t0 = 1700000000.123456;
    for (int i = 0; i < 2000; ++i) {
        const double t = t0 + i * 0.000731;
        // Start and length vary independently, from 0 to 4 and from 0 to 8, so the span ends at
        // byte 12 at the latest and stays inside the 64.
        const std::span<const std::uint8_t> data(payload64.data() + i % 5, static_cast<std::size_t>(i % 9));
        switch (i % 6) {
            case 0:
                out.push_back(make_log_message(t, 0x100 + i % 50, false, false, true, false, false, i % 3, data));
                break;
            case 1: out.push_back(make_log_message(t, 0x18FEF100, true, false, false, false, false, 1, data)); break;
            case 2: {
                // Lengths above 8 are ones CAN FD can express. Five lengths against a step of six
                // reach them all: i = 2 takes 20 bytes, 8 takes 48, 14 takes 64, 20 takes none and
                // 26 takes 12.
                const std::size_t len = std::array<std::size_t, 5>{0, 12, 20, 48, 64}[i % 5];
                out.push_back(make_log_message(t, 0x1A2, i % 4 == 0, true, i % 2 == 0, i % 3 == 0, i % 5 == 0, 2,
                                               std::span(payload64.data(), len)));
                break;
            }
            case 3: {
                LogMessage m = make_log_message(t, 0x7FF, false, false, true, false, false, 0, {});
                m.is_remote_frame = true;
                // A remote frame asks for a length without carrying data, so the DLC is set by
                // hand; it cannot follow from the empty payload.
                m.dlc = 6;
                out.push_back(m);
                break;
            }
            case 4: {
                LogMessage m = make_log_message(t, 0x55, false, false, true, false, false, 5, data.first(0));
                m.is_error_frame = true;
                out.push_back(m);
                break;
            }
            default: {
                // Unlike the classic error frame above, this one has the CAN FD flag, an extended
                // id and 16 data bytes, all of which must come back.
                LogMessage m =
                    make_log_message(t, 0x66, true, true, true, true, false, 7, std::span(payload64.data(), 16));
                m.is_error_frame = true;
                out.push_back(m);
                break;
            }
        }
    }
    return out;
}

void expect_same(const std::vector<LogMessage>& actual, const std::vector<LogMessage>& expected) {
    // An ASSERT here leaves only this helper, not the calling test, but it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        LogMessage a = actual[i];
        EXPECT_NEAR(a.timestamp, expected[i].timestamp, 1e-6);
        // The time has just been compared with a tolerance, so it is levelled here; the equality
        // below then covers the other fields without failing on rounding.
        a.timestamp = expected[i].timestamp;
        EXPECT_EQ(a, expected[i]);
    }
}

TEST(BlfWriter, RoundTripKeepsEveryFieldCompressedAndStored) {
    ScopedTimeZone zone("Europe/Berlin");
    TempDir dir;
    const auto messages = sample_messages();
    // Level 0 stores the containers and level 6 compresses them; the records must not depend on
    // which was used.
    for (int level : {0, 6}) {
        SCOPED_TRACE(level);
        const auto path = dir.file("round_" + std::to_string(level) + ".blf");
        ReplacingFile output(path);
        BlfWriter writer(output, {.compression_level = level, .container_size = 1000});  // objects straddle containers
        for (const auto& m : messages) writer.write(m);
        writer.finish();
        output.commit();
        expect_same(read_blf_messages(path), messages);
        BlfReader reader(path);
        // One object is counted per record, and the size in the header must match the committed
        // file, though both are known only once everything has been written.
        EXPECT_EQ(reader.header().object_count, messages.size());
        EXPECT_EQ(reader.header().file_size, std::filesystem::file_size(path));
        // The header's start time is the first record's local date-time, to the millisecond.
        EXPECT_EQ(reader.header().start_time, (DateTime{2023, 11, 14, 23, 13, 20, 123000}));
    }
}

TEST(BlfWriter, CompressionThreadsWriteTheSameFile) {
    TempDir dir;
    const auto messages = sample_messages();
    std::string first;
    for (const int level : {0, 1}) {
        // One thread has to come first: its bytes become the reference for the same level. The
        // reference is replaced when the level changes, since stored and compressed files differ
        // from each other.
        for (const unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(level) + " " + std::to_string(threads));
            const auto path = dir.file("threads.blf");
            ReplacingFile output(path);
            BlfWriter writer(output,
                             {.compression_level = level, .container_size = 1000, .compression_threads = threads});
            for (const auto& m : messages) writer.write(m);
            writer.finish();
            output.commit();
            const std::string bytes = read_file(path);
            if (threads == 1) first = bytes;
            EXPECT_EQ(bytes, first);
            expect_same(read_blf_messages(path), messages);
        }
    }
}

TEST(BlfWriter, RewritesARecordStreamReadFromAnotherWriter) {
    TempDir dir;
    // The source is read completely before writing starts. Only the records are compared, not the
    // bytes, because another writer may lay out the same records differently.
    const auto source = read_blf_messages(test::data_path("blf/python_can_compressed.blf"));
    const auto path = dir.file("again.blf");
    {
        ReplacingFile output(path);
        BlfWriter writer(output);
        for (const auto& m : source) writer.write(m);
        writer.finish();
        output.commit();
    }
    expect_same(read_blf_messages(path), source);
}

TEST(BlfWriter, ReplacesAnExistingFileAndFinishesOnce) {
    TempDir dir;
    // The old file is much longer than the new one, so anything left of it behind the single
    // record would show in the reading below.
    const auto path = dir.write("old.blf", std::string(100000, 'x'));
    ReplacingFile output(path);
    BlfWriter writer(output, {.application_id = 9});
    writer.write(make_log_message(5.0, 1, false, false, true, false, false, 0, {}));
    writer.finish();
    output.commit();
    // A second finish, even after the commit, must neither throw nor disturb the file; a further
    // record, by contrast, is refused with an IoError.
    writer.finish();
    EXPECT_THROW(writer.write(make_log_message(6.0, 1, false, false, true, false, false, 0, {})), IoError);
    EXPECT_EQ(read_blf_messages(path).size(), 1u);
    EXPECT_EQ(BlfReader(path).header().application_id, 9);
}

TEST(BlfWriter, EmptyLogIsReadableWithoutRecords) {
    TempDir dir;
    const auto path = dir.file("empty.blf");
    ReplacingFile output(path);
    BlfWriter(output).finish();
    output.commit();
    EXPECT_TRUE(read_blf_messages(path).empty());
    // The start time comes from the first record when none is given, so a log without records has
    // none to state.
    EXPECT_FALSE(BlfReader(path).header().has_start_time);
}

void write_blf(const std::string& path, const std::vector<LogMessage>& messages, BlfWriterOptions options = {}) {
    ReplacingFile output(path);
    BlfWriter writer(output, options);
    for (const auto& m : messages) writer.write(m);
    // If a write throws, neither this nor the commit runs, and the file already at the path stays
    // as it was. The refusal test relies on that.
    writer.finish();
    output.commit();
}

LogMessage frame_at(double timestamp, int channel, bool is_fd = false) {
    // Twelve bytes is a length only CAN FD can carry; a classic frame takes the first eight of
    // them.
    const std::uint8_t payload[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return make_log_message(timestamp, 0x123, false, is_fd, true, false, false, channel,
                            std::span(payload, is_fd ? 12 : 8));
}

// The channel field of classic frames holds 16 bits; CAN FD data frames above 255 go into
// the CAN FD object that has a 16-bit channel.
TEST(BlfWriter, ChannelsUpTo65535ReadBack) {
    TempDir dir;
    const auto path = dir.file("channels.blf");
    // The growing list also supplies the times: the ten frames lie one second apart, from 10.0 to
    // 19.0, so a swapped pair would be noticed.
    std::vector<LogMessage> messages;
    for (const int channel : {0, 254, 255, 299, 65534})  // counted from 0: CAN 1 to CAN 65535
        for (const bool is_fd : {false, true}) messages.push_back(frame_at(10.0 + messages.size(), channel, is_fd));
    write_blf(path, messages);
    expect_same(read_blf_messages(path), messages);
}

// The older CAN FD object has a fixed size, 64 data bytes whatever the length: a shorter
// one as the last object of a container reads elsewhere as cut, and is dropped.
TEST(BlfWriter, CanFdObjectsOnWideChannelsHaveTheirFullSize) {
    TempDir dir;
    const auto path = dir.file("wide.blf");
    const std::vector<LogMessage> messages = {frame_at(10.0, 299, true)};
    write_blf(path, messages, {.compression_level = 0});
    const std::string bytes = read_file(path);
    // With compression level 0 the container's content is stored as it is, so the first object
    // begins directly behind the file header and the container header.
    const std::size_t object = blf::kFileHeaderSize + blf::kContainerHeaderSize;
    ASSERT_GE(bytes.size(), object + 12);
    EXPECT_EQ(bytes.substr(object, 4), "LOBJ");
    // The step through unsigned char matters: a plain char of 0xFF may be negative and would widen
    // to 0xFFFFFFFF, spoiling the size put together from two bytes, low byte first.
    const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
    EXPECT_EQ(byte(object + 12), static_cast<std::uint32_t>(blf::can_fd_message));
    EXPECT_EQ(byte(object + 8) | byte(object + 9) << 8,
              blf::kObjectHeaderV1Size + blf::kCanFdMessageHead + blf::kCanFdMessageData);
    expect_same(read_blf_messages(path), messages);
}

TEST(BlfWriter, RefusesWhatTheFileCannotHold) {
    // Channel 255 is CAN 256. A CAN FD data frame is accepted there, as the channel test shows,
    // but an error frame is not.
    LogMessage fd_error = frame_at(10.0, 255, true);
    fd_error.is_error_frame = true;
    const struct {
        const char* name;
        std::optional<double> start;
        std::vector<LogMessage> messages;
    } cases[] = {
        {"classic frame on CAN 65536", std::nullopt, {frame_at(10.0, 65535)}},
        {"CAN FD frame on CAN 65536", std::nullopt, {frame_at(10.0, 65535, true)}},
        {"CAN FD error frame on CAN 256", std::nullopt, {fd_error}},
        {"frame before the given start", 10.0, {frame_at(9.9995, 0)}},
        {"frame before the first frame's millisecond", std::nullopt, {frame_at(10.0015, 0), frame_at(10.0005, 0)}},
        {"frame more than 584 years after the start", std::nullopt, {frame_at(10.0, 0), frame_at(10.0 + 1.9e10, 0)}},
    };
    // The limits behind the cases: CAN 65536 needs a seventeenth bit. A first frame at 10.0015
    // sets the start to 10.001, so 10.0005 lies before it. Times are counted from the start in
    // 64-bit nanoseconds, which end after about 1.84e10 seconds, short of the 1.9e10 used.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("kept.blf", "old");
        EXPECT_THROW(write_blf(path, c.messages, {.start_timestamp = c.start}), ValueError);
        EXPECT_EQ(read_file(path), "old");
    }
}

// A given start lets records come before the first one, each keeping its own time.
TEST(BlfWriter, GivenStartKeepsEarlierRecordsTimes) {
    ScopedTimeZone zone("UTC");
    TempDir dir;
    const auto path = dir.file("unordered.blf");
    const std::vector<LogMessage> messages = {frame_at(1700000001.0, 0), frame_at(1700000000.5, 0),
                                              frame_at(1700000002.0, 0)};
    // The start equals the earliest time, held by the second record. Without it the first record's
    // millisecond would be the start and the second would be refused.
    write_blf(path, messages, {.start_timestamp = 1700000000.5});
    expect_same(read_blf_messages(path), messages);
    EXPECT_EQ(BlfReader(path).header().start_time, (DateTime{2023, 11, 14, 22, 13, 20, 500000}));
}

#ifndef _WIN32  // FIFOs
// A BLF header is completed at the end, which a FIFO cannot take: refused before any byte.
TEST(BlfWriter, OutputThatCannotSeekIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const std::string fifo = dir.file("live.blf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is opened first, and without blocking, so that opening the FIFO for writing
    // finds a reader instead of waiting for one.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ReplacingFile output(fifo);
    try {
        BlfWriter writer(output);
        ADD_FAILURE() << "a FIFO was taken";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()), "[Errno 29] Illegal seek: '" + fifo + "'");
    }
    char byte = 0;
    // Zero means no writer is connected, -1 that one is but has sent nothing; only a positive
    // result would mean that a byte got out.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}
#endif

}  // namespace
}  // namespace tolvane
