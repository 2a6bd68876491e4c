/*
 * Checks the entry points that take any log path: the suffix, in any letter case, picks the
 * reader, and other suffixes are refused before the file is touched. Frames are pulled one at a
 * time until next returns false, with progress reported on the way. On POSIX systems the same
 * calls must also work on FIFOs and devices, which have no size and, in the case of a FIFO, can be
 * read only once.
 */
#include "log_readers/log_files.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

#include "asc_test_support.hpp"
#include "common/file_io.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::TempDir;
using test::value_error_of;

TEST(LogFiles, ReadsAscByLowerCaseExtension) {
    TempDir dir;
    for (const char* name : {"log.asc", "log.ASC", "log.Asc"}) {
        const std::string path = dir.write(name, "date Wed Aug 23 10:23:45 2023\n0.1 1 123 Rx d 1 01\n");
        // The suffix alone decides here: the three files have the same content and must give the
        // same frame and start time.
        FrameSourcePtr frames = parse_log(path);
        CanFrame frame;
        ASSERT_TRUE(frames->next(frame)) << name;
        EXPECT_EQ(frame.can_id, 0x123u);
        EXPECT_FALSE(frames->next(frame));
        EXPECT_EQ(parse_log_start_time(path), (DateTime{2023, 8, 23, 10, 23, 45, 0}));
    }
}

TEST(LogFiles, PassesTheProgressCallbackOn) {
    TempDir dir;
    const std::string path = dir.write("p.asc", "0.1 1 123 Rx d 1 01\n");
    std::vector<double> reports;
    FrameSourcePtr frames = parse_log(path, [&](double f) { reports.push_back(f); });
    CanFrame frame;
    // Reports arrive while frames are pulled, so the source is drained before they are compared. A
    // file this small gives a single report, the final 1.0.
    while (frames->next(frame)) {
    }
    EXPECT_EQ(reports, std::vector<double>{1.0});
}

TEST(LogFiles, RefusesOtherSuffixesBeforeReading) {
    TempDir dir;
    // Only the last suffix counts, which rules out log.asc.bak, and a bare asc without a dot is no
    // suffix at all.
    for (const char* name : {"log.txt", "log.asc.bak", "asc", "log"}) {
        const std::string existing = dir.write(name, "0.1 1 123 Rx d 1 01\n");
        // The missing file must give the same message as the existing one; an error about opening
        // it would show that the suffix was checked too late.
        const std::string missing = dir.file(std::string("missing_") + name);
        for (const std::string& path : {existing, missing}) {
            EXPECT_EQ(value_error_of([&] { parse_log(path); }), "日志文件只支持 .asc、.blf 或 .mf4") << path;
            EXPECT_EQ(value_error_of([&] { parse_log_start_time(path); }), "日志文件只支持 .asc、.blf 或 .mf4") << path;
        }
    }
}

TEST(LogFiles, HandsBlfFilesToTheBlfReader) {
    TempDir dir;
    // A missing .blf reaches the BLF reader, which fails in its own way (not with the suffix message).
    for (const char* name : {"missing.blf", "missing.BLF"}) {
        const std::string path = dir.file(name);
        EXPECT_THROW(
            {
                FrameSourcePtr frames = parse_log(path);
                CanFrame frame;
                frames->next(frame);
            },
            Error);
        try {
            parse_log_start_time(path);
        } catch (const Error& error) {
            test::expect_catalogue_says_message(error);
            EXPECT_NE(std::string(error.what()), "日志文件只支持 .asc、.blf 或 .mf4");
        }
    }
}

#ifndef _WIN32  // FIFOs and devices as POSIX systems have them
std::vector<CanFrame> all_frames(const std::string& path, std::vector<double>* progress = nullptr) {
    FrameSourcePtr frames = parse_log(
        path, progress ? ProgressCallback([progress](double f) { progress->push_back(f); }) : ProgressCallback());
    std::vector<CanFrame> read;
    CanFrame frame;
    while (frames->next(frame)) read.push_back(frame);
    return read;
}

// A FIFO at `fifo` that a child process fills with the bytes of `source` once.
class FedFifo {
public:
    FedFifo(const std::string& fifo, const std::string& source) {
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // The bytes are loaded before the fork, leaving the child little more to do than open,
        // write and exit.
        const std::string bytes = read_file(source);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::alarm(30);  // a reader that never comes ends the feed, not the test run
            // This open waits until the parent opens the FIFO for reading. The child then leaves
            // through _exit, so it runs none of the test program's exit handlers or destructors.
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                // A pipe may take fewer bytes than offered, so the next write continues behind
                // those already taken.
                done += static_cast<std::size_t>(n);
            }
            ::_exit(0);
        }
    }
    ~FedFifo() {
        // Waiting for the child reaps it, and it ensures the feed has ended before the test goes
        // on.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
};

TEST(LogFiles, StreamsThatAreNoFilesAreReadWithoutASize) {
    TempDir dir;
    const std::string asc =
        dir.write("drive.asc", "date Wed Aug 23 10:23:45 2023\n0.1 1 123 Rx d 1 01\n0.2 1 124 Rx d 1 02\n");
    for (const std::string& source : {asc, test::data_path("blf/python_can_compressed.blf")}) {
        SCOPED_TRACE(source);
        // The ordinary file is read first to give the reference; the FIFO must then deliver the
        // same frames although its length is unknown.
        const std::vector<CanFrame> expected = all_frames(source);
        ASSERT_FALSE(expected.empty());
        const std::string fifo = dir.file("live" + lower_extension(source));
        std::vector<double> progress;
        {
            FedFifo feed(fifo, source);
            EXPECT_EQ(all_frames(fifo, &progress), expected);
        }
        EXPECT_EQ(progress.back(), 1.0);
        // The feeder has ended by now, and a plain open for reading would wait for a new writer.
        // The call has to return without a start time instead.
        EXPECT_EQ(parse_log_start_time(fifo), std::nullopt) << "read once, for its frames";
        std::filesystem::remove(fifo);
    }
    // The link gives the device a suffix that is accepted; reading it ends at once, which must
    // count as an empty log and not as a failure.
    std::filesystem::create_symlink("/dev/null", dir.file("null.asc"));
    EXPECT_TRUE(all_frames(dir.file("null.asc")).empty());
    EXPECT_EQ(parse_log_start_time(dir.file("null.asc")), std::nullopt);
}
#endif

}  // namespace
}  // namespace tolvane
