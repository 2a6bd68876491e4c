// An outside check: Debian's python-can reads the files the conversion writes and finds the
// same messages, field by field. Skipped where /usr/bin/python3 with python-can cannot run.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "../log_readers/blf_time_zone.hpp"
#include "common/errors.hpp"
#include "conversion/convert_log.hpp"
#include "conversion_test_support.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::ScopedTimeZone;
using test::TempDir;

// The system interpreter by full path, so another python3 earlier on PATH, such as one in a
// virtual environment, is not picked up instead.
const std::string kPython = "/usr/bin/python3";
const std::string kScript = std::string(TOLVANE_TEST_DATA_DIR) + "/../conversion/read_with_python_can.py";

// Standard output of a shell command, or none when it cannot run or fails.
std::optional<std::string> command_output(const std::string& command) {
    // popen hands the command to a shell, so arguments must arrive already quoted. Only standard
    // output comes back through the pipe.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    // A missing program does not make popen fail: the shell starts, exits with 127, and pclose
    // reports that. Any status other than zero therefore discards the text read so far.
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class PythonCanCheck : public testing::Test {
protected:
    void SetUp() override {
        // print ends its line, hence the newline in the expected text. A command that failed
        // yields no value, which also compares unequal, so both cases skip the test.
        if (command_output(kPython + " -c 'import can; print(1)' 2>/dev/null") != "1\n")
            GTEST_SKIP() << "needs " << kPython << " with python-can (Debian package python3-can)";
    }

    // What python-can reads, as records in our reader's terms: DLCs of CAN FD data frames are
    // codes, not lengths.
    static std::vector<LogMessage> read_with_python_can(const std::string& path) {
        const auto out = command_output(kPython + " " + quoted(kScript) + " " + quoted(path));
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // After a failure the text is empty and the result has no messages.
        EXPECT_TRUE(out) << "python-can could not read " << path;
        std::vector<LogMessage> messages;
        std::istringstream lines(out.value_or(""));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            double timestamp;
            // The stream reads integers in base ten, so the script has to print the identifier in
            // decimal and each flag as a number.
            std::uint32_t id;
            int channel, extended, error, remote, fd, rx, brs, esi, dlc;
            std::string hex;
            // One line per message with twelve fields parted by spaces; their order is a contract
            // with the script's output.
            fields >> timestamp >> channel >> id >> extended >> error >> remote >> fd >> rx >> brs >> esi >> dlc >> hex;
            EXPECT_FALSE(fields.fail()) << line;
            std::vector<std::uint8_t> data;
            // A lone "-" stands for no data, since an empty last field would make the extraction
            // fail. Otherwise two digits give one byte: "0A1B" becomes 10 and 27.
            for (std::size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
                data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            LogMessage m = make_log_message(timestamp, id, extended, fd, rx, brs, esi, channel, data);
            m.is_error_frame = error;
            m.is_remote_frame = remote;
            // Remote frames carry no data to derive a DLC from, so theirs is taken as read, as for
            // classic frames. For a CAN FD data frame python-can gives the length, 12 where the
            // code is 9, so the value from make_log_message stays.
            if (!fd || remote) m.dlc = static_cast<std::uint8_t>(dlc);
            messages.push_back(m);
        }
        return messages;
    }
};

std::vector<LogMessage> moved(std::vector<LogMessage> messages, double shift) {
    for (auto& message : messages) message.timestamp += shift;
    return messages;
}

TEST_F(PythonCanCheck, ReadsTheAscWrittenFromEveryRecordKind) {
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    const auto messages = test::generated_messages();
    test::write_blf(dir.file("all.blf"), messages);
    // The count covers error and remote frames too, so a record kind dropped on the way fails here
    // before the fields are compared.
    ASSERT_EQ(convert_log(dir.file("all.blf"), dir.file("all.asc")), messages.size());
    // ASC lines count from the first record.
    test::expect_same_messages(read_with_python_can(dir.file("all.asc")), moved(messages, -messages.front().timestamp));
}

TEST_F(PythonCanCheck, ReadsTheBlfWrittenFromAsc) {
    ScopedTimeZone zone("Europe/Berlin");
    TempDir dir;
    const std::string asc = dir.file("generated.asc");
    test::write_generated_asc(asc);
    for (const std::string& source : {asc, std::string(TOLVANE_TEST_DATA_DIR) + "/../../examples/demo.asc"}) {
        SCOPED_TRACE(source);
        const std::string blf = dir.file("out.blf");
        // An empty output would let the comparison below pass with nothing compared.
        ASSERT_GT(convert_log(source, blf), 0u);
        // Both readers get the same BLF, so a difference here is a disagreement about the written
        // file, not a loss between ASC and BLF.
        test::expect_same_messages(read_with_python_can(blf), test::read_blf_messages(blf));
    }
}

// Frames before the first one start the file, and python-can reads them at their own times.
TEST_F(PythonCanCheck, ReadsTheBlfOfAnAscOutOfTimeOrder) {
    TempDir dir;
    const std::string asc = dir.write("unordered.asc",
                                      "base hex  timestamps absolute\n"
                                      "   1.000000 1  100  Rx   d 2 01 02\n"
                                      "   0.500000 2  200x Tx   d 1 03\n"
                                      "   0.003000 CANFD   1 Rx 1A2  1 0 9 12 01 02 03 04 05 06 07 08 09 0A 0B 0C\n"
                                      "   2.000000 1  300  Rx   d 8 01 02 03 04 05 06 07 08\n");
    ASSERT_EQ(convert_log(asc, dir.file("unordered.blf")), 4u);
    const auto ours = test::read_blf_messages(dir.file("unordered.blf"));
    ASSERT_EQ(ours.size(), 4u);
    // The CAN FD frame is third in the source and the earliest of the four. Finding 0.003 at index
    // 2 shows that the file's order is kept, not sorted by time.
    EXPECT_NEAR(ours[2].timestamp, 0.003, test::kTimeTolerance);
    test::expect_same_messages(read_with_python_can(dir.file("unordered.blf")), ours);
}

}  // namespace
}  // namespace tolvane
