/*
 * Checks the low-level BLF reader against fixture logs with known contents and against logs put
 * together byte by byte. The helpers build objects, wrap them in stored or compressed containers
 * behind a file header, and read_blf_messages returns the resulting messages; a few tests drive
 * BlfReader directly to see its header or position. The cases cover header times, object layouts,
 * objects split between containers, payload lengths and damaged files. Tests that compare absolute
 * times fix the zone first, because the header's start time is read as local time.
 */
#include "log_readers/blf_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "blf_test_bytes.hpp"
#include "blf_test_support.hpp"
#include "blf_time_zone.hpp"
#include "common/errors.hpp"
#include "common/platform/local_time.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using namespace test::blf_bytes;
using test::read_blf_messages;
using test::ScopedTimeZone;
using test::TempDir;

// Two lowercase digits per byte, high half first, so 0xAB gives ab. Empty data gives a dash,
// because the expected files are split at white space and an empty column could not be read back.
std::string hex(std::span<const std::uint8_t> data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out.empty() ? "-" : out;
}

TEST(BlfReader, ReadsEveryFrameOfPythonCanFixtures) {
    ScopedTimeZone zone("UTC");  // the fixtures were written under UTC
    for (const char* name : {"python_can_compressed", "python_can_split_stored"}) {
        SCOPED_TRACE(name);
        const auto messages = read_blf_messages(test::data_path(std::string("blf/") + name + ".blf"));
        std::ifstream expected(test::data_path(std::string("blf/") + name + ".expected"));
        std::string line;
        std::size_t index = 0;
        while (std::getline(expected, line)) {
            // Stops before indexing past the end when the file lists more frames than were read.
            // Surplus messages are caught by the comparison after the loop.
            ASSERT_LT(index, messages.size());
            const LogMessage& m = messages[index++];
            std::istringstream fields(line);
            double timestamp;
            int channel, id, extended, error, remote, fd, rx, brs, esi, dlc;
            std::string data;
            // The order of the columns in the expected file. The flags are read as 0 or 1 into
            // integers and compared with 1 below.
            fields >> timestamp >> channel >> id >> extended >> error >> remote >> fd >> rx >> brs >> esi >> dlc >>
                data;
            EXPECT_NEAR(m.timestamp, timestamp, 1e-6) << line;
            EXPECT_EQ(m.channel, channel) << line;
            EXPECT_EQ(m.arbitration_id, static_cast<std::uint32_t>(id)) << line;
            EXPECT_EQ(m.is_extended, extended == 1) << line;
            EXPECT_EQ(m.is_error_frame, error == 1) << line;
            EXPECT_EQ(m.is_remote_frame, remote == 1) << line;
            EXPECT_EQ(m.is_fd, fd == 1) << line;
            EXPECT_EQ(m.is_rx, rx == 1) << line;
            EXPECT_EQ(m.bitrate_switch, brs == 1) << line;
            EXPECT_EQ(m.error_state_indicator, esi == 1) << line;
            EXPECT_EQ(hex(m.data()), data) << line;
            // The two numbers agree only for classic data frames. A remote frame states a length
            // but carries no bytes, and for CAN FD the code is not a byte count: 9 stands for 12
            // bytes.
            if (!remote && !fd) {
                EXPECT_EQ(m.length, dlc) << line;
            }
        }
        EXPECT_EQ(index, messages.size());
    }
}

TEST(BlfReader, HeaderStartTimeIsTheLocalReadingOfItsCalendarFields) {
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    const auto path = dir.write(
        "start.blf", file_header(72, {2024, 3, 5, 14, 7, 9, 250}) + object(1, can_message(1, 0x10, "\x01"), 0));
    BlfReader reader(path);
    EXPECT_EQ(reader.header().application_id, 72);
    EXPECT_TRUE(reader.header().has_start_time);
    // The header stores milliseconds, so 250 becomes 250000 microseconds.
    const DateTime expected{2024, 3, 5, 14, 7, 9, 250000};
    EXPECT_EQ(reader.header().start_time, expected);
    EXPECT_EQ(platform::local_from_epoch(reader.header().start_timestamp), expected);
    // to_epoch_seconds takes the fields as UTC. Shanghai is 8 hours ahead, so the real instant is
    // 8 * 3600 = 28800 seconds earlier.
    EXPECT_DOUBLE_EQ(reader.header().start_timestamp, to_epoch_seconds(expected) - 8 * 3600);
}

TEST(BlfReader, ObjectHeadersVersionOneAndTwoWithBothTimeResolutions) {
    ScopedTimeZone zone("UTC");
    TempDir dir;
    // The log starts 10 seconds after the epoch. 150 ticks of 10 us add 0.0015 s, giving 10.0015;
    // 2000000001 ticks of 1 ns give 12.000000001. The second frame's top identifier bit marks it
    // as extended and is removed, leaving 0x456.
    const std::string objects =
        object(1, can_message(1, 0x123, "\xAA\xBB"), 150, 1, 1) +  // 10 us ticks
        object(86, can_message(2, 0x80000456u, "\x01\x02\x03", 1) + std::string(8, '\0'), 2'000'000'001ull, 2,
               2) +  // 1 ns ticks
        object(101, can_fd_64(3, 0x7FF, 9, 12, std::string(12, '\x5A'), 0x1000 | 0x2000), 7, 2, 2);
    const auto path = dir.write("versions.blf", file_header(0, {1970, 1, 1, 0, 0, 10, 0}) + container(objects));
    const auto messages = read_blf_messages(path);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_DOUBLE_EQ(messages[0].timestamp, 10.0015);
    // Channels count from 1 in the file and from 0 in the message.
    EXPECT_EQ(messages[0].channel, 0);
    EXPECT_EQ(messages[0].arbitration_id, 0x123u);
    EXPECT_FALSE(messages[0].is_extended);
    EXPECT_TRUE(messages[0].is_rx);
    EXPECT_EQ(hex(messages[0].data()), "aabb");
    EXPECT_NEAR(messages[1].timestamp, 12.000000001, 1e-9);
    EXPECT_EQ(messages[1].channel, 1);
    EXPECT_TRUE(messages[1].is_extended);
    EXPECT_EQ(messages[1].arbitration_id, 0x456u);
    // The last argument of 1 given to can_message for this frame marks it as sent rather than
    // received.
    EXPECT_FALSE(messages[1].is_rx);
    EXPECT_EQ(messages[2].channel, 2);
    EXPECT_TRUE(messages[2].is_fd);
    EXPECT_TRUE(messages[2].bitrate_switch);
    EXPECT_FALSE(messages[2].error_state_indicator);
    // The length code stays as stored, while length holds the 12 bytes it stands for.
    EXPECT_EQ(messages[2].dlc, 9);
    EXPECT_EQ(messages[2].length, 12);
}

TEST(BlfReader, ObjectSplitAcrossContainersAndUnknownObjectsSkipped) {
    TempDir dir;
    const std::string unknown = object(999, std::string(300, '\x77'));
    const std::string inner = object(1, can_message(1, 0x1, "\x11")) + unknown + object(1, can_message(1, 0x2, "\x22"));
    // Cut inside the unknown object and again inside the second frame.
    const std::size_t cut1 = 60, cut2 = inner.size() - 20;
    const std::string file = file_header() + container(inner.substr(0, cut1), false) +
                             container(inner.substr(cut1, cut2 - cut1), true) + container(inner.substr(cut2), false) +
                             object(1, can_message(4, 0x3, "\x33")) +  // outside any container
                             object(1234, std::string(100, '\x01'));   // unknown, outside any container
    const auto messages = read_blf_messages(dir.write("split.blf", file));
    // The two unknown objects leave no trace, and the frame outside any container comes after
    // those inside, in file order.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].arbitration_id, 1u);
    EXPECT_EQ(messages[1].arbitration_id, 2u);
    EXPECT_EQ(hex(messages[1].data()), "22");
    EXPECT_EQ(messages[2].arbitration_id, 3u);
    EXPECT_EQ(messages[2].channel, 3);
}

// Spells out the hex text of a long uniform payload: 48 times 42 stands for 48 bytes of 0x42.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// CAN_FD_MESSAGE body: `valid` bytes claimed, `data` stored (normally 64 bytes).
std::string can_fd(int channel, std::uint32_t id, std::uint8_t dlc, std::uint8_t valid, const std::string& data) {
    std::string out;
    put(out, static_cast<std::uint64_t>(channel), 2);
    out.push_back('\0');
    out.push_back(static_cast<char>(dlc));
    put(out, id, 4);
    put(out, 0, 4);
    out.push_back('\0');
    out.push_back('\x01');  // EDL
    out.push_back(static_cast<char>(valid));
    // Brings the fixed part to 20 bytes, after which the data starts. The data is appended as
    // given and not filled up to 64 bytes, which lets a test store less than it claims.
    out.append(5, '\0');
    return out + data;
}

// Some loggers store fewer data bytes than the frame claims: the payload is what is stored,
// never bytes of what follows (the extended data, the next object) nor invented zeros.
TEST(BlfReader, FdPayloadIsWhatIsStored) {
    // Together 64 bytes, just what the frame claims, so the claimed length alone would pass the
    // 0x77 bytes off as payload.
    const std::string stored_48 = std::string(48, '\x42') + std::string(16, '\x77');  // 16 bytes of extended data
    const struct {
        std::string name;
        std::string object;
        std::string expected;
    } cases[] = {
        {"fd64 fewer stored than claimed", object(101, can_fd_64(1, 0x10, 15, 12, std::string(8, '\x42'))),
         "4242424242424242"},
        {"fd64 extended data offset ends the data",  // header 32 + fixed part 40 + 48 data bytes
         [&] {
             std::string body = can_fd_64(1, 0x10, 15, 64, stored_48);
             // The offset counts from the start of the object, header included: 32 + 40 + 48 =
             // 120. It marks where the data ends, so 48 bytes remain of the 64 claimed.
             body[35] = static_cast<char>(32 + 40 + 48);
             return object(101, body);
         }(),
         repeat("42", 48)},
        {"fd64 more stored than claimed", object(101, can_fd_64(1, 0x10, 2, 2, "\x01\x02\x03\x04")), "0102"},
        {"fd message short", object(100, can_fd(1, 0x10, 9, 12, "\xAB\xCD")), "abcd"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // An ordinary frame follows each short one. It must arrive intact, which shows that the
        // reader moves on by the object's size and not by the claimed payload length.
        const auto messages = read_blf_messages(
            dir.write("short_fd.blf", file_header() + container(c.object + object(1, can_message(1, 0x20, "\x99")))));
        ASSERT_EQ(messages.size(), 2u) << c.name;
        EXPECT_EQ(hex(messages[0].data()), c.expected) << c.name;
        EXPECT_EQ(messages[1].arbitration_id, 0x20u) << c.name;
    }
}

TEST(BlfReader, RemoteAndErrorFramesAreDelivered) {
    TempDir dir;
    std::string error_ext(32, '\0');
    // The channel is the first field, little-endian. 2 in the file becomes channel 1 in the
    // message.
    error_ext[0] = 2;
    const std::string inner = object(1, can_message(1, 0x7FF, std::string(4, '\0'), 0x80)) +
                              object(2, std::string("\x01\0\0\0", 4)) + object(73, error_ext) +
                              object(104, std::string(44, '\0'));
    const auto messages = read_blf_messages(dir.write("kinds.blf", file_header() + container(inner)));
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(messages[0].is_remote_frame);
    // The remote frame keeps the requested length of 4 as its code but has no payload, although
    // four data bytes were given.
    EXPECT_EQ(messages[0].dlc, 4);
    EXPECT_EQ(messages[0].length, 0);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(messages[i].is_error_frame) << i;
    EXPECT_EQ(messages[1].channel, 0);
    EXPECT_EQ(messages[2].channel, 1);
    // This object is all zeros, so its channel is 0. File channels count from 1, so 0 means that
    // none is known and not the first channel.
    EXPECT_FALSE(messages[3].channel.has_value());
}

TEST(BlfReader, PositionGrowsToTheFileSize) {
    const auto path = test::data_path("blf/python_can_split_stored.blf");
    BlfReader reader(path);
    LogMessage message;
    std::uint64_t last = reader.position();
    while (reader.next(message)) {
        // Equal values are allowed, since several records can come out of one container. The
        // position must never go back.
        EXPECT_GE(reader.position(), last);
        last = reader.position();
    }
    // last was taken after the final message and not after the next() that reported the end, so
    // the whole file must already count as read when the last message is delivered.
    EXPECT_EQ(last, std::filesystem::file_size(path));
}

// A broken log and a piece of the text its error must contain. The case name also becomes the file
// name.
struct DamagedCase {
    const char* name;
    std::string bytes;
    const char* message_part;
};

std::vector<DamagedCase> damaged_cases() {
    const std::string frames = object(1, can_message(1, 0x1, "\x01")) + object(1, can_message(1, 0x2, "\x02"));
    const std::string good = file_header() + container(frames);
    std::string corrupt = container(frames);
    // Starts behind the container's header, so the container is still recognised and fails only on
    // inflating.
    for (std::size_t i = 40; i < corrupt.size(); ++i) corrupt[i] = static_cast<char>(0xA5);
    std::string oversized = container(frames);
    // Bytes 24 to 27 state the inflated size, little-endian: 0x40000000 is 1 GiB. The claim alone
    // must lead to the error, as the real content is only two frames.
    oversized[24] = 0;
    oversized[25] = 0;
    oversized[26] = 0;
    oversized[27] = 0x40;  // claims 1 GiB
    std::string bad_method = container(frames);
    // Byte 16 holds the compression method, the first field behind the 16-byte object header.
    bad_method[16] = 7;
    // Placed inside an intact container, so the wrong signature is found among the inflated
    // objects; the JUNK case checks the same message at the top level of the file.
    std::string bad_inner = object(1, can_message(1, 0x1, "\x01"));
    bad_inner[0] = 'X';
    // Each entry breaks one thing. The short header claims 0x90 = 144 bytes but ends after 8,
    // another header claims a length of only 16, and the stated size of 100000 bytes exceeds the
    // actual file.
    return {
        {"not_logg", "LOGX" + good.substr(4), "文件头不是 LOGG"},
        {"short_header", std::string("LOGG\x90\0\0\0", 8), "文件头不完整"},
        {"header_size", file_header(0, {}, 0, 144).replace(4, 4, std::string("\x10\0\0\0", 4)), "文件头长度 16 无效"},
        {"truncated_container", good.substr(0, good.size() - 10), "对象超出文件末尾"},
        {"truncated_in_header", good + "LOBJ\x10", "对象头不完整"},
        {"corrupt_container", file_header() + corrupt, "容器无法解压"},
        {"oversized_container", file_header() + oversized, "容器过大"},
        {"unknown_compression", file_header() + bad_method, "未知的压缩方式 7"},
        {"object_past_container", file_header() + container(frames.substr(0, frames.size() - 8), false),
         "最后一个对象不完整"},
        {"bad_object_signature", file_header() + container(bad_inner), "对象标识不是 LOBJ"},
        {"bad_top_signature", file_header() + "JUNKJUNKJUNKJUNKJUNK", "对象标识不是 LOBJ"},
        {"stated_size_larger", file_header(0, {}, 100000) + container(frames), "文件头记录 100000 字节"},
    };
}

TEST(BlfReader, DamagedFilesFailWithAMessageNamingTheFile) {
    TempDir dir;
    for (const auto& c : damaged_cases()) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write(std::string(c.name) + ".blf", c.bytes);
        // A try block instead of EXPECT_THROW, because the text is examined too. The line after
        // the read is reached only if nothing was thrown, and an exception of another type leaves
        // the test body and fails it.
        try {
            read_blf_messages(path);
            ADD_FAILURE() << "no failure";
        } catch (const ValueError& error) {
            test::expect_catalogue_says_message(error);
            const std::string message = error.what();
            // The path must be in the text so that a user with several logs can tell which one is
            // damaged.
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
        }
    }
}

TEST(BlfReader, MissingFileIsFileNotFound) {
    TempDir dir;
    // Constructing the reader is enough to fail; no next() is needed.
    EXPECT_THROW(BlfReader(dir.file("missing.blf")), FileNotFoundError);
}

}  // namespace
}  // namespace tolvane
