// Containers inflated ahead on worker threads, and parsed there too, must give exactly what
// reading them one at a time on the reading thread gives: the same records in the same order,
// the same progress, and for damaged or truncated files the same failure, raised only after
// every record before the damage.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "blf_test_bytes.hpp"
#include "common/errors.hpp"
#include "log_readers/blf_reader.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using namespace test::blf_bytes;
using test::TempDir;

// What a caller can observe of one read, gathered so that two reads can be compared. failure holds
// the error text and stays empty when the end was reached; records delivered before a failure are
// kept. runs is left out of the comparison, since a plain read has none.
struct Reading {
    std::vector<LogMessage> messages;
    std::vector<std::uint64_t> positions;
    std::optional<std::string> failure;
    int runs = 0;  // runs parsed ahead that were handed over
};

// Keeps a copy of every message added, in the order of the calls, so the test can later replay a
// run record by record.
struct CollectedBatch final : BlfRecordBatch {
    void add(const LogMessage& message) override { messages.push_back(message); }
    std::vector<LogMessage> messages;
};

// Hands out a new, empty batch on each call and has no state of its own, so batches being filled
// at the same time share nothing through it.
struct Collector final : BlfBatchMaker {
    std::unique_ptr<BlfRecordBatch> make_batch() const override { return std::make_unique<CollectedBatch>(); }
};

// Every record, those of runs parsed ahead in their place, each at the position the reader
// gives while it is handed over.
Reading read_parsing_ahead(const std::string& path, unsigned workers) {
    Reading reading;
    // Declared outside the try block so that it outlives the reader it is given to.
    const Collector collector;
    try {
        BlfReader reader(path, workers, BlfReader::ParseAhead{});
        // Must be set before the first next(), which may already hand over a run.
        reader.parse_ahead(collector);
        LogMessage message;
        BlfParsedRun run;
        // Each round gives either a single message or a whole run. Handling both in arrival order
        // is what keeps the records in file order.
        for (BlfNext next; (next = reader.next(message, run)) != BlfNext::end;) {
            if (next == BlfNext::message) {
                reading.messages.push_back(message);
                reading.positions.push_back(reader.position());
                continue;
            }
            ++reading.runs;
            // The cast holds because Collector makes no other kind of batch. position() is read
            // again for each record with no next() in between, so a run matches the plain read
            // only if that read also reports the same position throughout the run.
            for (const LogMessage& m : static_cast<const CollectedBatch&>(*run.batch).messages) {
                reading.messages.push_back(m);
                reading.positions.push_back(reader.position());
            }
            // Rethrown only after the run's records have been taken, so that those before the
            // damage count, as they do in a plain read. The catch below then records the text like
            // any other failure.
            if (run.failure) std::rethrow_exception(run.failure);
        }
    } catch (const Error& error) {
        reading.failure = error.what();
    }
    return reading;
}

// The counts are asserted before indexing, because the loop reads both lists at the same index. It
// stops at the first differing record, as one shift would otherwise report every later record too.
void expect_same(const Reading& many, const Reading& one) {
    EXPECT_EQ(many.failure, one.failure);
    EXPECT_EQ(many.positions, one.positions);
    ASSERT_EQ(many.messages.size(), one.messages.size());
    for (std::size_t i = 0; i < one.messages.size(); ++i)
        if (!(many.messages[i] == one.messages[i])) {
            ADD_FAILURE() << "record " << i << " differs";
            break;
        }
}

// The plain read, one message per next(). With 0 workers it is the reference for the other reads.
// The constructor is inside the try block, so a failure on opening is recorded as well.
Reading read_with(const std::string& path, unsigned workers) {
    Reading reading;
    try {
        BlfReader reader(path, workers);
        LogMessage message;
        while (reader.next(message)) {
            reading.messages.push_back(message);
            reading.positions.push_back(reader.position());
        }
    } catch (const Error& error) {
        reading.failure = error.what();
    }
    return reading;
}

// Frames with distinct identifiers and payloads, `count` of them from `first` on.
std::string frames(std::uint32_t first, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t id = first + static_cast<std::uint32_t>(i);
        // Channel, payload length and fill byte all vary with i, so a lost or swapped record shows
        // up in more than its identifier. For i = 9 from first = 100 this gives channel 2 and two
        // bytes of 0x6D.
        out += object(1, can_message(1 + i % 4, id, std::string(1 + i % 8, static_cast<char>(id))), id * 1000);
    }
    return out;
}

// Forty containers, mostly compressed, some stored, one object split across two containers,
// one object outside any container, an unknown object; `damage` replaces container `at`.
std::string log_bytes(std::optional<std::pair<int, std::string>> damage = std::nullopt) {
    std::string file = file_header();
    for (int k = 0; k < 40; ++k) {
        std::string piece;
        // Tested first, so damage also replaces the special containers 20 and 25 if it is aimed at
        // them.
        if (damage && damage->first == k) {
            piece = damage->second;
        } else if (k == 20) {
            const std::string inner = frames(20000, 30);
            // Each frame takes 48 bytes, so byte 100 lies 4 bytes into the third one, just behind
            // its signature. The first piece is compressed and the second stored, so the split
            // object also crosses that change.
            piece = container(inner.substr(0, 100)) + container(inner.substr(100), false);
        } else if (k == 25) {
            piece = object(1, can_message(2, 0x777, "\x07")) + object(4321, std::string(50, '\x05'));
        } else {
            // Containers 4, 13, 22 and 31 are stored, the rest compressed. Each holds 25 to 31
            // frames numbered from k * 1000, so identifiers from different containers never
            // overlap.
            piece = container(frames(static_cast<std::uint32_t>(k) * 1000, 25 + k % 7), k % 9 != 4);
        }
        file += piece;
    }
    return file;
}

TEST(BlfInflateAhead, SameRecordsPositionsAndFailuresAsOneThread) {
    const std::string inner = frames(500, 20);
    std::string corrupt = container(inner);
    // The first 40 bytes are kept, which leaves the container's own header readable; the damage is
    // met only when the data is inflated.
    for (std::size_t i = 40; i < corrupt.size(); ++i) corrupt[i] = static_cast<char>(0xA5);
    std::string bad_method = container(inner);
    bad_method[16] = 7;
    std::string bad_signature = object(1, can_message(1, 0x1, "\x01"));
    bad_signature[0] = 'X';
    // Cut at byte 50, two bytes into the second frame, with a complete object placed between the
    // two containers. The reader is then left with a half object that the next thing in the file
    // does not continue.
    const std::string split = frames(900, 4);
    // The damage sits late, so workers have plenty ahead of it. With a corrupt container 30 and an
    // unknown method at the very end, the error must be that of container 30, even if a worker
    // reaches the later one first.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"whole", log_bytes()},
        {"corrupt_late", log_bytes(std::pair{33, corrupt})},
        {"corrupt_then_unknown_method", log_bytes(std::pair{30, corrupt}) + bad_method},
        {"unknown_method_late", log_bytes(std::pair{37, bad_method})},
        {"bad_signature_inside_late", log_bytes(std::pair{31, container(inner + bad_signature)})},
        {"split_object_interrupted",
         log_bytes(std::pair{34, container(split.substr(0, 50)) + object(1, can_message(1, 0x5, "\x05")) +
                                     container(split.substr(50))})},
        {"truncated_in_last_container", log_bytes().substr(0, log_bytes().size() - 30)},
        {"truncated_in_an_object_header", log_bytes() + "LOBJ\x10"},
        {"object_left_incomplete", log_bytes() + container(inner.substr(0, inner.size() - 5))},
        {"junk_at_the_end", log_bytes() + "JUNKJUNKJUNKJUNKJUNK"},
        {"zero_padding_at_the_end", log_bytes() + std::string(5, '\0')},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".blf", c.bytes);
        const Reading one = read_with(path, 0);
        // Guards against comparing nearly empty reads. The earliest damage is in container 30, and
        // the containers before it hold at least 731 frames.
        EXPECT_GT(one.messages.size(), 500u) << c.name;
        for (const unsigned workers : {1u, 2u, 7u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
            expect_same(read_with(path, workers), one);
            const Reading parsed_ahead = read_parsing_ahead(path, workers);
            expect_same(parsed_ahead, one);
            // Without this the comparison could succeed although no run had ever been parsed
            // ahead.
            EXPECT_GT(parsed_ahead.runs, 0);
        }
        // The other cases must fail. A few zero bytes after the last object are accepted as
        // padding.
        if (std::string(c.name) != "whole" && std::string(c.name) != "zero_padding_at_the_end") {
            EXPECT_TRUE(one.failure) << c.name;
        }
    }
}

TEST(BlfInflateAhead, HeldInLogsReadTheSame) {
    const std::string seeds = std::string(TOLVANE_SOURCE_ROOT) + "/fuzz/corpus/blf_fuzz/";
    const struct {
        std::string path;
        bool whole;  // the fuzz seed split_stored.blf is cut short on purpose
    } logs[] = {{test::data_path("blf/python_can_compressed.blf"), true},
                {test::data_path("blf/python_can_split_stored.blf"), true},
                {seeds + "all_kinds.blf", true},
                {seeds + "compressed.blf", true},
                {seeds + "split_stored.blf", false}};
    // The log that is cut short must fail and still deliver messages, so it too compares records
    // and not just an error text.
    for (const auto& [path, whole] : logs) {
        const Reading one = read_with(path, 0);
        EXPECT_EQ(one.failure.has_value(), !whole) << path;
        EXPECT_FALSE(one.messages.empty()) << path;
        for (const unsigned workers : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << path << ", " << workers << " workers");
            expect_same(read_with(path, workers), one);
            expect_same(read_parsing_ahead(path, workers), one);
        }
    }
}

// A fake object header inside a payload that crosses into the next container, where a
// worker takes the fake for the container's first object.
std::string fake_header_crossing(const std::string& fake) {
    const std::string before = frames(100, 10), after = frames(300, 10);
    std::string data = fake;
    // The payload is filled up to 64 bytes, the length the carrier frame claims, with the fake
    // header at its start.
    data.resize(64, '\x33');
    const std::string carrier = object(101, can_fd_64(1, 0x222, 15, 64, data), 5000, 2);
    const std::string inner = before + carrier + after;
    // The ten frames before take 480 bytes, so the payload starts at byte 552. Cutting 3 bytes
    // earlier opens the second container with the tail of the carrier's fixed part, and the fake
    // signature follows at offset 3.
    const std::size_t cut = before.size() + 32 + 40;  // the payload's first byte
    return container(inner.substr(0, cut - 3)) + container(inner.substr(cut - 3));
}

TEST(BlfInflateAhead, RunsStartingWrongAreReadOnTheReadingThread) {
    const std::string fake_frame = object(1, can_message(1, 0x5A5, "\x01\x02"), 7);  // 48 bytes, a whole frame
    std::string fake_unknown = "LOBJ";
    // Little-endian fields after the signature: header size 16, version 1, object size 0x00010000
    // and type 99. Unlike the fake frame, this object would reach far past the end of its
    // container.
    fake_unknown += std::string("\x10\x00\x01\x00\x00\x00\x01\x00\x63\x00\x00\x00", 12);  // 65536-byte object
    const std::string split = frames(700, 6);
    // The first 48-byte frame is spread over the containers as 20, 10 and 18 bytes, so the middle
    // one contains no object start at all.
    const std::string tiny_middle = container(split.substr(0, 20)) + container(split.substr(20, 10)) +
                                    container(split.substr(30));  // one object across three containers
    // The opposite case: no object crosses over, and the second container begins exactly at an
    // object.
    const std::string aligned = container(frames(800, 5)) + container(frames(900, 5));
    const struct {
        const char* name;
        std::string bytes;
        bool fails;
    } cases[] = {
        {"fake_frame_in_a_payload", log_bytes(std::pair{12, fake_header_crossing(fake_frame)}), false},
        {"fake_unknown_object_in_a_payload", log_bytes(std::pair{12, fake_header_crossing(fake_unknown)}), false},
        {"object_across_three_containers", log_bytes(std::pair{12, tiny_middle}), false},
        {"containers_ending_at_object_ends", log_bytes(std::pair{12, aligned}), false},
        {"fake_frame_then_damage", log_bytes(std::pair{12, fake_header_crossing(fake_frame) + "LOBX"}), true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".blf", c.bytes);
        const Reading one = read_with(path, 0);
        EXPECT_EQ(one.failure.has_value(), c.fails) << c.name;
        for (const unsigned workers : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
            const Reading parsed_ahead = read_parsing_ahead(path, workers);
            expect_same(parsed_ahead, one);
            // One misleading container must not end parsing ahead for the others.
            EXPECT_GT(parsed_ahead.runs, 0);
        }
    }
}

TEST(BlfInflateAhead, ReaderLeftEarlyStopsItsWorkers) {
    TempDir dir;
    const std::string path = dir.write("log.blf", log_bytes());
    // The log holds more than 900 records, so none of these counts reaches the end. 0 covers a
    // reader that is destroyed before its first next().
    for (int records : {0, 1, 300, 700}) {
        BlfReader reader(path, 3);
        LogMessage message;
        for (int i = 0; i < records; ++i) ASSERT_TRUE(reader.next(message));
    }  // each reader is destroyed with containers in flight
    const Collector collector;
    // An item here is a single message or a whole run. The reader is declared inside the loop, so
    // it is destroyed after each count while the collector is still alive.
    for (int items : {0, 1, 5, 20}) {
        BlfReader reader(path, 3, BlfReader::ParseAhead{});
        reader.parse_ahead(collector);
        LogMessage message;
        BlfParsedRun run;
        for (int i = 0; i < items; ++i) ASSERT_NE(reader.next(message, run), BlfNext::end);
    }  // and with runs parsed ahead
}

}  // namespace
}  // namespace tolvane
