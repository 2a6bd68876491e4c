// How a conversion treats the file it writes: never its own source, never half-written
// under the output's name, the previous output kept on failure, stop or signal, and two
// conversions to one output never mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/replacing_file.hpp"
#include "conversion/convert_log.hpp"
#include "conversion_test_support.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// An ASC log of `count` classic frames, 1 ms apart, without a header date.
std::string asc_log(int count, int id = 0x100) {
    std::string text = "base hex  timestamps absolute\n";
    char line[96];
    for (int i = 0; i < count; ++i) {
        // Frame i is timed i + 1 ms and carries i in two bytes, low byte first: frame 300 is
        // written at 0.301000 with data 2C 01. Payloads stay distinct up to 65536 frames, so a
        // lost or misplaced frame can be told from its neighbours.
        std::snprintf(line, sizeof line, "%11.6f 1  %X  Rx   d 2 %02X %02X\n", 0.001 * (i + 1), id, i & 255,
                      (i >> 8) & 255);
        text += line;
    }
    return text;
}

// Gives bare file names, not paths, so a caller that removes one has to join it to the folder
// again. Subfolders are not searched.
std::vector<std::string> temporaries_in(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(test::utf8_path(folder)))
        if (entry.path().filename().string().starts_with(ReplacingFile::kTemporaryPrefix))
            found.push_back(entry.path().filename().string());
    return found;
}

TEST(ConversionOutput, OutputThatIsTheSourceIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const std::string asc = dir.write("in.asc", asc_log(50));
    const std::string blf = dir.file("in.blf");
    // A real conversion makes the BLF, so the cases can run in both directions from a readable
    // source.
    ASSERT_EQ(convert_log(asc, blf), 50u);
    const std::string asc_bytes = read_file(asc);
    const std::string blf_bytes = read_file(blf);
    // make turns the output into another name of the source just before the conversion. The links
    // stay in the folder afterwards, so a new case needs an output name of its own or creating its
    // link fails.
    struct Case {
        const char* name;
        std::string source;
        std::string output;
        std::function<void(const std::string&, const std::string&)> make;  // (source, output)
    };
    // A hard link has no target to follow: both names are equal entries for one file. Comparing
    // paths, even resolved ones, would not show the match; the files' identity has to be compared.
    const auto hard_link = [](const std::string& s, const std::string& o) { fs::create_hard_link(s, o); };
    std::vector<Case> cases = {
        {"hard link to an ASC source", asc, dir.file("hard.blf"), hard_link},
        {"hard link to a BLF source", blf, dir.file("hard.asc"), hard_link},
    };
#ifndef _WIN32  // symbolic links need privileges there
    const auto link = [](const std::string& s, const std::string& o) { fs::create_symlink(s, o); };
    cases.push_back({"link to an ASC source", asc, dir.file("out.blf"), link});
    cases.push_back({"link to a BLF source", blf, dir.file("out.asc"), link});
    // Here the output reaches the source in two steps, chain.asc to middle to in.blf, so following
    // a single link would not reveal it.
    cases.push_back({"chain of links to a BLF source", blf, dir.file("chain.asc"), [&](auto& s, auto& o) {
                         fs::create_symlink(s, dir.file("middle"));
                         fs::create_symlink(dir.file("middle"), o);
                     }});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(c.source, c.output);
        // The expected message is built from the output path as the caller gave it, not from the
        // file the link leads to.
        EXPECT_EQ(test::value_error_message([&] { convert_log(c.source, c.output); }), same_file_message(c.output));
        // Opening the output for writing would truncate the source through the shared file, so
        // unchanged bytes show that the refusal came first.
        EXPECT_EQ(read_file(asc), asc_bytes);
        EXPECT_EQ(read_file(blf), blf_bytes);
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
    }
}

TEST(ConversionOutput, FailureKeepsThePreviousOutputAndLeavesNothingElse) {
    TempDir dir;
    // The last line declares 8 data bytes but holds 2. It comes after 3000 good frames, so the
    // conversion has much of the log behind it when it fails.
    const std::string broken = dir.write("broken.asc", asc_log(3000) + "   9.000000 1  300  Rx   d 8 01 02\n");
    const std::string blf = dir.write("broken.blf", "previous output");
    EXPECT_THROW(convert_log(broken, blf), ValueError);
    EXPECT_EQ(read_file(blf), "previous output");
    EXPECT_TRUE(temporaries_in(dir.path()).empty());

    // With no earlier file to keep, the failure has to leave the name absent, not an empty or
    // partial file.
    EXPECT_THROW(convert_log(broken, dir.file("new.blf")), ValueError);
    EXPECT_FALSE(fs::exists(dir.file("new.blf")));
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
}

TEST(ConversionOutput, StopRequestLeavesThePreviousOutputOrNoFile) {
    TempDir dir;
    const std::string asc = dir.write("log.asc", asc_log(5000));
    const std::string blf = dir.file("log.blf");
    ASSERT_EQ(convert_log(asc, blf), 5000u);
    const std::string older = dir.write("older.blf", "an older output of another log");
    const struct {
        const char* name;
        std::string source;
        std::string output;
        int answers_before_stop;  // 4: asked last, after the last message
    } cases[] = {
        {"ASC to an existing BLF", asc, blf, 1},
        {"ASC to a new BLF", asc, dir.file("new.blf"), 2},
        {"BLF to a new ASC", blf, dir.file("new.asc"), 1},
        {"ASC to BLF, stopped after the last message", asc, blf, 4},
        // Bytes unlike the new log's show any replacement.
        {"ASC to a new BLF, stopped after the last message", asc, dir.file("late.blf"), 4},
        {"ASC over an older, different BLF, stopped after the last message", asc, older, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the conversion because the table mixes both kinds of output: log.blf and
        // older.blf exist and must keep their bytes, while the new names must still be absent
        // afterwards.
        const bool existed = fs::exists(c.output);
        const std::string before = existed ? read_file(c.output) : "";
        int asked = 0;
        // The callback counts its calls and asks for the stop on call answers_before_stop + 1.
        // With 1, the first call gives 1 > 1, false, and the second 2 > 1, true.
        EXPECT_THROW(convert_log(c.source, c.output, [&] { return ++asked > c.answers_before_stop; }),
                     ConversionStopped);
        // Equality checks both sides: the conversion got as far as the intended question, and it
        // asked nothing more once told to stop.
        EXPECT_EQ(asked, c.answers_before_stop + 1);
        if (existed)
            EXPECT_EQ(read_file(c.output), before);
        else
            EXPECT_FALSE(fs::exists(c.output));
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
    }
    // A callback that keeps answering false must not disturb the conversion, and the output that
    // survived the stops can still be replaced.
    EXPECT_EQ(convert_log(asc, blf, [] { return false; }), 5000u);
}

// A log whose dates run past the year 9999 would convert into one that the report
// refuses: the conversion refuses it, with the report's message, and keeps the old output.
TEST(ConversionOutput, DatesBeyondTheYear9999AreRefused) {
    TempDir dir;
    // The log starts one second before the year 10000. The frame at 0 s still has a valid date,
    // but the one at 5 s would fall on January 1, 10000 at 00:00:04.
    const std::string asc = dir.write("late.asc",
                                      "date Fri Dec 31 11:59:59.000 pm 9999\n"
                                      "base hex  timestamps absolute\n"
                                      "Begin Triggerblock Fri Dec 31 11:59:59.000 pm 9999\n"
                                      "   0.000000 1  100  Rx   d 2 01 02\n"
                                      "   5.000000 1  100  Rx   d 2 01 02\n"
                                      "End TriggerBlock\n");
    const std::string blf = dir.write("late.blf", "previous output");
    EXPECT_EQ(test::value_error_message([&] { convert_log(asc, blf); }),
              "帧时间 5 秒加上记录开始时间 9999-12-31 23:59:59 超出可表示的日期范围（1 至 9999 年）");
    EXPECT_EQ(read_file(blf), "previous output");
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
}

// The ASC reader skips lines timed before the trigger block, and BLF objects cannot be
// timed before the file's start: both logs start at the earliest message instead.
TEST(ConversionOutput, MessagesBeforeTheFirstKeepTheirTimes) {
    TempDir dir;
    const std::string asc = dir.write("unordered.asc",
                                      "base hex  timestamps absolute\n"
                                      "   1.000000 1  100  Rx   d 1 01\n"
                                      "   0.500000 1  100  Rx   d 1 02\n"
                                      "   2.000000 1  100  Rx   d 1 03\n");
    const std::string blf = dir.file("unordered.blf");
    ASSERT_EQ(convert_log(asc, blf), 3u);
    std::vector<double> times;
    // The messages come back in file order, 1.0, 0.5, 2.0: the conversion moves the log's start to
    // the earliest time but does not sort.
    for (const auto& m : test::read_blf_messages(blf)) times.push_back(m.timestamp);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 1.0, test::kTimeTolerance);
    EXPECT_NEAR(times[1], 0.5, test::kTimeTolerance);
    EXPECT_NEAR(times[2], 2.0, test::kTimeTolerance);

    const std::string back = dir.file("back.asc");
    ASSERT_EQ(convert_log(blf, back), 3u);
    const auto frames = test::read_asc_frames(back);
    ASSERT_EQ(frames.size(), 3u);
    // Times in the new ASC count from the earliest message, at 0.5 s, which becomes 0. The others
    // follow as 1.0 - 0.5 = 0.5 and 2.0 - 0.5 = 1.5.
    EXPECT_NEAR(frames[0].timestamp, 0.5, test::kTimeTolerance);
    EXPECT_NEAR(frames[1].timestamp, 0.0, test::kTimeTolerance);
    EXPECT_NEAR(frames[2].timestamp, 1.5, test::kTimeTolerance);
}

// A BLF log whose header date is no calendar date starts at an unknown instant: its ASC
// names no date either, instead of one in 1970, and reads back with the same times.
TEST(ConversionOutput, InvalidBlfDateGivesAnUndatedAsc) {
    TempDir dir;
    const std::string asc = dir.write("log.asc", asc_log(20));
    const std::string blf = dir.file("log.blf");
    ASSERT_EQ(convert_log(asc, blf), 20u);
    // The valid BLF is read whole, changed in one byte and written back under the same name, so
    // the date is the one thing wrong with it.
    std::string bytes = read_file(blf);
    bytes[42] = 13;  // month 13
    dir.write("log.blf", bytes);
    const std::string out = dir.file("out.asc");
    ASSERT_EQ(convert_log(blf, out), 20u);
    const std::string text = read_file(out);
    EXPECT_EQ(text.find("date "), std::string::npos) << text.substr(0, 200);
    // The line break directly after the word matters: an undated block has nothing following it.
    EXPECT_NE(text.find("Begin Triggerblock\n"), std::string::npos);
    EXPECT_EQ(parse_asc_start_time(out), std::nullopt);
    // The source's first frame is at 0.001 s, while the new ASC starts at its earliest message and
    // puts that frame at 0. The offset of -0.001 accounts for this shift, which is the same for
    // the whole log.
    test::expect_same_frames(test::read_asc_frames(out), test::read_asc_frames(asc), -0.001);
}

TEST(ConversionOutput, AscChannelsUpTo65535ReachTheBlf) {
    TempDir dir;
    // 255 and 256 lie on either side of what one byte holds, and 65535 is the largest 16-bit
    // value. The CANFD line has its channel in another position, so it covers the other line
    // layout.
    const std::string asc = dir.write("wide.asc",
                                      "base hex  timestamps absolute\n"
                                      "   0.001000 255  100  Rx   d 1 01\n"
                                      "   0.002000 256  100  Rx   d 1 02\n"
                                      "   0.003000 65535  100  Rx   d 1 03\n"
                                      "   0.004000 CANFD 300 Rx 1A2 1 0 9 12 01 02 03 04 05 06 07 08 09 0A 0B 0C\n");
    ASSERT_EQ(convert_log(asc, dir.file("wide.blf")), 4u);
    std::vector<int> channels;
    // Messages count channels from 0 and the log from 1, hence the + 1. A message without a
    // channel becomes 0, which matches none of the expected numbers.
    for (const auto& m : test::read_blf_messages(dir.file("wide.blf"))) channels.push_back(m.channel.value_or(-1) + 1);
    EXPECT_EQ(channels, (std::vector<int>{255, 256, 65535, 300}));

    // Refused channels are named as the log writes them, beyond 32 bits too.
    const std::string kept = dir.write("kept.blf", "previous output");
    // 65536 is the first number refused. 4294967296 is 2^32 and would turn into 0 if cut to 32
    // bits, and the last is the largest signed 64-bit value, so a narrowed channel would show in
    // the message or slip through as valid.
    for (const std::string channel : {"65536", "4294967296", "9223372036854775807"}) {
        SCOPED_TRACE(channel);
        const std::string too_wide =
            dir.write("too_wide.asc", "base hex  timestamps absolute\n   0.001000 " + channel + "  100  Rx   d 1 01\n");
        EXPECT_EQ(test::value_error_message([&] { convert_log(too_wide, kept); }),
                  kept + ": CAN 通道 " + channel + " 超出 BLF 文件可记录的范围（1-65535）");
        EXPECT_EQ(read_file(kept), "previous output");
    }
    const std::string fd_wide =
        dir.write("fd_wide.asc", "base hex  timestamps absolute\n   0.004000 CANFD 4294967296 Rx 1A2 1 0 1 1 01\n");
    EXPECT_EQ(test::value_error_message([&] { convert_log(fd_wide, kept); }),
              kept + ": CAN 通道 4294967296 超出 BLF 文件可记录的范围（1-65535）");
}

#ifndef _WIN32  // second processes, signals and file size limits as POSIX systems have them

// A conversion in a child process that, asked the first time whether to stop, tells the
// parent through `ready` and then waits there for a signal.
pid_t start_waiting_conversion(const std::string& source, const std::string& output, int ready) {
    // The parent returns at once with the child's id. The child must not return from here, or it
    // would carry on running the tests as a second copy of the test program.
    const pid_t child = ::fork();
    if (child != 0) return child;
    // Exceptions are swallowed so that the child reaches _exit, which also skips the exit handlers
    // and buffered output inherited from the parent. Codes 3 and 4 are ordinary exits, which the
    // caller tells from death by a signal.
    try {
        convert_log(source, output, [ready] {
            const char byte = 'w';
            if (::write(ready, &byte, 1) != 1) ::_exit(3);
            while (true) ::pause();
            // Not reached, but it gives the lambda the bool result that the stop callback needs.
            return false;
        });
    } catch (...) {
    }
    ::_exit(4);
}

TEST(ConversionOutput, SignalsThatEndTheProcessLeaveThePreviousOutput) {
    TempDir dir;
    const std::string asc = dir.write("log.asc", asc_log(5000));
    const std::string blf = dir.file("log.blf");
    ASSERT_EQ(convert_log(asc, blf), 5000u);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
        for (const auto& [source, output] :
             {std::pair{asc, dir.file("out.blf")}, std::pair{blf, dir.file("out.asc")}}) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " " + output);
            // Written anew in each round, so the check afterwards does not depend on what an
            // earlier signal left behind.
            const std::string previous = dir.write(fs::path(output).filename().string(), "previous output");
            int pipe_ends[2];
            ASSERT_EQ(::pipe(pipe_ends), 0);
            const pid_t child = start_waiting_conversion(source, output, pipe_ends[1]);
            ::close(pipe_ends[1]);
            char byte = 0;
            // Blocks until the child is inside the conversion. The parent has closed its own write
            // end, so if the child dies early the read returns 0 and the test fails instead of
            // hanging.
            ASSERT_EQ(::read(pipe_ends[0], &byte, 1), 1);
            ::close(pipe_ends[0]);
            EXPECT_EQ(temporaries_in(dir.path()).size(), 1u);  // written meanwhile, beside the output
            // The child sits in an endless pause loop, so a handler that cleaned up and merely
            // returned would leave it there and the waitpid below would not finish.
            ASSERT_EQ(::kill(child, signal_number), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The process must die of the signal itself. Cleaning up and then leaving through an
            // ordinary exit would hide the cause from a parent such as a shell.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
            EXPECT_EQ(read_file(previous), "previous output");
            // A killed process cannot clean up; the next writer in the folder removes what it left.
            if (signal_number != SIGKILL) {
                EXPECT_TRUE(temporaries_in(dir.path()).empty());
            }
            // Clears what SIGKILL left, since the next round expects to find exactly one
            // temporary.
            for (const std::string& name : temporaries_in(dir.path())) fs::remove(dir.file(name));
        }
    }
}

TEST(ConversionOutput, FailedWritesKeepThePreviousOutput) {
    TempDir dir;
    const std::string asc = dir.write("log.asc", asc_log(20000));
    const std::string blf = dir.file("log.blf");
    ASSERT_EQ(convert_log(asc, blf), 20000u);
    for (const auto& [source, output] : {std::pair{asc, dir.file("out.blf")}, std::pair{blf, dir.file("out.asc")}}) {
        SCOPED_TRACE(output);
        // Longer than the 4096 bytes the child may write, so truncating or overwriting the old
        // file in place would show.
        const std::string previous = dir.write(fs::path(output).filename().string(), std::string(100000, 'p'));
        const pid_t child = ::fork();
        if (child == 0) {  // a disk that fills after 4 KiB, as a quota would
            // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail
            // with an error that the conversion can report and clean up after.
            std::signal(SIGXFSZ, SIG_IGN);
            // Set after the fork, so the limit binds the child alone; the parent still has to
            // write large files.
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                // The exit code tells the parent what happened: 0 for the expected IoError, 5 for
                // an IoError with another reason, 6 for another exception, 7 if the conversion
                // succeeded despite the limit.
                convert_log(source, output);
            } catch (const IoError& error) {
                ::_exit(std::string(error.what()).find("File too large") != std::string::npos ? 0 : 5);
            } catch (...) {
                ::_exit(6);
            }
            ::_exit(7);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(read_file(previous), std::string(100000, 'p'));
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
    }
}

TEST(ConversionOutput, TwoConversionsToOneOutputPublishOneWholeLog) {
    TempDir dir;
    // The logs differ in both length and identifier, so the result can be traced to one of them.
    const std::string small = dir.write("small.asc", asc_log(30000, 0x111));
    const std::string large = dir.write("large.asc", asc_log(60000, 0x222));
    const std::string output = dir.file("same.blf");
    // Which conversion finishes last depends on timing, so the race is run several times. From the
    // second round on, the output already exists.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        pid_t children[2];
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            if (children[i] == 0) {
                ::close(go[1]);
                // Nothing is written to this pipe. The read ends at end of file, once both
                // children and the parent have closed their write ends, so neither child starts
                // before the parent has forked both.
                char byte;
                (void)::read(go[0], &byte, 1);  // both start together
                try {
                    ::_exit(convert_log(i == 0 ? small : large, output) > 0 ? 0 : 1);
                } catch (...) {
                    ::_exit(2);
                }
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        // Both conversions must report success: the one whose output is replaced by the other has
        // not failed.
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        // The count picks the log, 30000 for 0x111 or 60000 for 0x222, and then each message must
        // carry that log's identifier. A mixture would show as another count or a foreign
        // identifier.
        const auto messages = test::read_blf_messages(output);
        ASSERT_TRUE(messages.size() == 30000 || messages.size() == 60000) << messages.size();
        const std::uint32_t id = messages.size() == 30000 ? 0x111 : 0x222;
        EXPECT_TRUE(
            std::all_of(messages.begin(), messages.end(), [&](const LogMessage& m) { return m.arbitration_id == id; }));
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
    }
}

#endif

}  // namespace
}  // namespace tolvane
