/*
 * Checks the platform helpers against fixed expectations: the scale factor, environment lookup,
 * home folder, executable folder and handing a file to the system's default application. The tests
 * of that last step differ by system. On Windows a missing file is opened and the error text
 * examined; elsewhere a shell script named xdg-open comes first on PATH, and the tests judge the
 * call by the arguments the script records or by the way it ends.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/default_application.hpp"
#include "common/platform/dpi.hpp"
#include "common/platform/executable_path.hpp"
#include "common/platform/user_folders.hpp"
#include "i18n/failure_messages.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(GuiScale, PixelsPerPointClampedToOneAndTwo) {
    struct Case {
        double ppi;
        double factor;
    };
    // The factor is ppi / 72 held between 1 and 2: 120 gives about 1.67, 192 would give 2.67 and
    // is cut to 2, 60 would give 0.83 and is raised to 1. Infinity belongs with the unusable
    // values and expects 1, not the upper limit.
    const std::vector<Case> cases{
        {96, 96.0 / 72},
        {144, 2.0},
        {192, 2.0},
        {60, 1.0},
        {72, 1.0},
        {120, 120.0 / 72},
        {0, 1.0},
        {-96, 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(gui_scale_factor(c.ppi), c.factor) << c.ppi;
}

TEST(Dpi, DoesNothingOffWindows) { enable_windows_dpi(); }

// An empty variable must come back as an optional holding an empty string; nullopt is kept for one
// that is not set.
TEST(UserFolders, EnvironmentKeepsEmptyApartFromUnset) {
    test::ScopedEnvironment env;
    env.set("TOLVANE_TEST_VALUE", "");
    EXPECT_EQ(environment_variable("TOLVANE_TEST_VALUE"), std::string());
    env.set("TOLVANE_TEST_VALUE", "数据 dir");
    EXPECT_EQ(environment_variable("TOLVANE_TEST_VALUE"), "数据 dir");
    env.unset("TOLVANE_TEST_VALUE");
    EXPECT_EQ(environment_variable("TOLVANE_TEST_VALUE"), std::nullopt);
}

TEST(UserFolders, HomeFromTheEnvironmentThenTheAccount) {
#ifdef _WIN32
    const char* const home_variable = "USERPROFILE";
#else
    const char* const home_variable = "HOME";
#endif
    test::ScopedEnvironment env;
    env.set(home_variable, "/home/someone else");
    EXPECT_EQ(home_folder(), "/home/someone else");
    // An empty variable must count as no answer, just like an unset one. The account's folder
    // differs between machines, so the check asks only for an absolute path.
    for (bool empty : {true, false}) {
        empty ? env.set(home_variable, "") : env.unset(home_variable);
        const auto home = home_folder();
        ASSERT_TRUE(home.has_value());
        EXPECT_TRUE(fs::path(*home).is_absolute()) << *home;
    }
}

// The executable's name is fixed here, so renaming the test target means changing this test too.
TEST(ExecutablePath, FolderOfThisTest) {
    const fs::path folder = executable_directory();
    EXPECT_TRUE(fs::is_directory(folder));
#ifdef _WIN32
    EXPECT_TRUE(fs::exists(folder / "test_app.exe"));
#else
    EXPECT_TRUE(fs::exists(folder / "test_app"));
#endif
}

#ifdef _WIN32
// The shell's own failure reaches the caller in the system's words, naming the path.
TEST(DefaultApplication, MissingFileIsAnIoErrorNamingIt) {
    test::TempDir folder;
    const std::string missing = folder.file("报告 missing.html");
    try {
        open_with_default_application(missing);
        FAIL();
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("'" + missing + "'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("（Windows 错误 "), std::string::npos) << e.what();
        // The system's message texts can carry inserts such as %1; a percent sign left in the
        // result would mean one was passed on raw.
        EXPECT_EQ(std::string(e.what()).find('%'), std::string::npos) << e.what();
    }
}
#else
// A stand-in opener on PATH records the arguments it was started with (xdg-open, POSIX only).
class DefaultApplication : public ::testing::Test {
protected:
    DefaultApplication() {
        // The script writes one argument per line to a temporary name and then renames it, so the
        // polling reader never meets a half-written record. $0 is the script's own path, which
        // puts the record beside it in bin.
        const std::string opener = bin.write("xdg-open",
                                             "#!/bin/sh\n"
                                             "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > \"$0.args.tmp\"\n"
                                             "mv \"$0.args.tmp\" \"$0.args\"\n");
        ::chmod(opener.c_str(), 0755);
        env.set("PATH", bin.path() + ":/usr/bin:/bin");
    }
    // The opener may still be running when the call under test returns, so this polls for up to
    // 500 times 10 ms, about 5 seconds. Removing the record afterwards makes the next case wait
    // for its own.
    std::vector<std::string> recorded_arguments() {
        const std::string record = bin.file("xdg-open.args");
        for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> arguments;
        std::string text = read_file(record);
        fs::remove(record);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            arguments.push_back(text.substr(start, end - start));
        return arguments;
    }

    test::TempDir bin;
    test::ScopedEnvironment env;
};

TEST_F(DefaultApplication, PathReachesTheOpenerAsOneArgument) {
    // A shell in between would split the first path at its space, run the $(...) of the second and
    // expand the * of the third.
    const std::vector<std::pair<std::string, std::string> > cases{
        {"/tmp/report one.html", "/tmp/report one.html"},
        {"/tmp/$(touch pwned); rm -rf x|y&z'\"`.html", "/tmp/$(touch pwned); rm -rf x|y&z'\"`.html"},
        {"/tmp/报告 *.html", "/tmp/报告 *.html"},
        {"-report.html", "./-report.html"},  // never read as an option
    };
    for (const auto& [path, expected] : cases) {
        open_with_default_application(path);
        EXPECT_EQ(recorded_arguments(), std::vector<std::string>{expected}) << path;
    }
}

TEST_F(DefaultApplication, MissingOpenerIsAnIoError) {
    env.set("PATH", bin.file("empty"));
    try {
        open_with_default_application("/tmp/report.html");
        FAIL();
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("xdg-open"), std::string::npos) << e.what();
    }
}

struct OpenerExit {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    std::string name;
    std::string script_end;  // how the stand-in opener ends
    std::string failure;     // empty: success; else a part of the IoError's message
    std::string english;     // the failure as an English window shows it
};

class WaitedOpener : public DefaultApplication, public ::testing::WithParamInterface<OpenerExit> {};

TEST_P(WaitedOpener, AFailureStatusOfTheOpenerIsAnIoErrorNamingIt) {
    // Replaces the recording script from the fixture's constructor; this one only ends in the way
    // the parameter says.
    const std::string opener = bin.write("xdg-open", "#!/bin/sh\n" + GetParam().script_end + "\n");
    ::chmod(opener.c_str(), 0755);
    if (GetParam().failure.empty()) {
        EXPECT_NO_THROW(open_with_default_application_and_wait("/tmp/report.html", {}));
        return;
    }
    try {
        open_with_default_application_and_wait("/tmp/report.html", {});
        FAIL() << "no failure";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().failure), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("/tmp/report.html"), std::string::npos) << e.what();
        // The exception's own text is already the Chinese wording, so rendering for zh-CN must
        // leave it unchanged, while English gets a full sentence of its own.
        EXPECT_EQ(render_failure_words("zh-CN", e), e.what());
        EXPECT_EQ(render_failure_words("en", e), GetParam().english);
    }
}

INSTANTIATE_TEST_SUITE_P(Exits, WaitedOpener,
                         ::testing::Values(OpenerExit{"Success", "exit 0", "", ""},
                                           OpenerExit{"NoBrowser", "exit 3", "以状态 3 结束",
                                                      "xdg-open ended with status 3: '/tmp/report.html'"},
                                           OpenerExit{"Killed", "kill -9 $$", "被信号 9 终止",
                                                      "xdg-open was stopped by signal 9: '/tmp/report.html'"}),
                         [](const auto& test) { return test.param.name; });

// The opener would run for 30 seconds and the stop comes after 100 ms. The 10 second limit lies
// between them, leaving room for a slow machine yet failing if the wait runs to its end. A stop is
// not an error, so nothing may be thrown.
TEST_F(DefaultApplication, AStopEndsTheWaitForAnOpenerThatKeepsRunning) {
    const std::string opener = bin.write("xdg-open", "#!/bin/sh\nsleep 30\n");
    ::chmod(opener.c_str(), 0755);
    std::stop_source stop;
    // The test's own thread is blocked inside the waiting call, so the stop has to come from
    // another.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(open_with_default_application_and_wait("/tmp/report.html", stop.get_token()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // Destroying a thread that was not joined would terminate the program.
    stopper.join();
}

#endif

}  // namespace
}  // namespace tolvane::platform
