/*
 * Checks how the window's state travels from arguments to JSON text to a file and back into a
 * SavedState. state_json gives the text, save_state puts it at the state path of an AppLocations,
 * and load_state reads that path again. The two directions treat trouble differently: loading
 * answers bad input with an empty or partly filled state, while saving throws and must leave the
 * earlier file as it was. The tests mostly keep to folders below their own TempDir; the last one
 * goes through the locations that initialize_app_data sets for the whole process.
 */
#include "app/core/saved_state.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;

// Expected state when nothing but the language is filled in; the members not named in the
// initializer keep their defaults.
SavedState only_language(Language language) { return {.language = language}; }

// A text that is not one complete JSON object in UTF-8 is rejected as a whole, without an
// exception. Several samples carry a readable "language": "en", so a loader that salvaged the good
// part would differ from SavedState{}.
TEST(LoadState, UnusableFilesGiveTheEmptyState) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string content;
    };
    // In the caf\xE9 row the byte E9 opens a three-byte UTF-8 sequence, but a dot follows instead
    // of a continuation byte. FF cannot occur in UTF-8 at all. The byte-order mark row is
    // otherwise a good object, so the mark alone is enough to reject it.
    const std::vector<Case> cases{
        {"empty file", ""},
        {"not JSON", "{\"language\": \"en\""},
        {"trailing garbage", "{\"language\": \"en\"} x"},
        {"array", "[{\"language\": \"en\"}]"},
        {"string", "\"en\""},
        {"number", "3"},
        {"null", "null"},
        {"byte-order mark", "\xEF\xBB\xBF{\"language\": \"en\"}"},
        {"not UTF-8", "{\"language\": \"en\", \"log_path\": \"C:\\\\caf\xE9.asc\"}"},
        {"not UTF-8 outside strings", "{\"language\": \"en\"}\xFF"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("state.json", c.content);
        EXPECT_EQ(load_state(path), SavedState{}) << c.name;
    }
    // A path that cannot be read as a file counts as no saved state, so callers need no check of
    // their own before loading.
    EXPECT_EQ(load_state(dir.file("missing.json")), SavedState{});
    EXPECT_EQ(load_state(dir.path()), SavedState{}) << "a folder";
}

// Once the top level is an object, its members are judged one by one and a bad one costs only
// itself. The language differs from the rest: missing or unknown, it becomes zh_cn instead of
// staying unset.
TEST(LoadState, MembersOfWrongTypeOrValueAreDropped) {
    test::TempDir dir;
    struct Case {
        std::string content;
        SavedState expected;
    };
    // Values must match exactly, with no trimming, case folding or number parsing: "8" is channel
    // 8, but "03", "9" and the bare number 3 are dropped. An empty definition_path is kept as an
    // empty string, which is not the same as a missing one. With time_start "1.5" and time_end 7,
    // the start survives and the end stays unset.
    const std::vector<Case> cases{
        {"{}", only_language(Language::zh_cn)},
        {"{\"language\": \"EN\"}", only_language(Language::zh_cn)},
        {"{\"language\": \" en\"}", only_language(Language::zh_cn)},
        {"{\"language\": \"fr\"}", only_language(Language::zh_cn)},
        {"{\"language\": 1}", only_language(Language::zh_cn)},
        {"{\"language\": \"en\"}", only_language(Language::en)},
        {"{\"language\": \"en\", \"language\": \"ja\"}", only_language(Language::ja)},  // the last one counts
        {"{\"channel\": 3}", only_language(Language::zh_cn)},
        {"{\"channel\": \"9\"}", only_language(Language::zh_cn)},
        {"{\"channel\": \"03\"}", only_language(Language::zh_cn)},
        {"{\"channel\": \"8\"}", {.channel = ChannelChoice::can(8), .language = Language::zh_cn}},
        {"{\"channel\": \"all\"}", {.channel = ChannelChoice::all(), .language = Language::zh_cn}},  // every channel
        {"{\"channel\": \"ALL\"}", only_language(Language::zh_cn)},
        {"{\"time_start\": \"1.5\", \"time_end\": 7}", {.language = Language::zh_cn, .time_start = "1.5"}},
        {"{\"log_path\": \"a.asc\", \"definition_path\": null, \"report_directory\": [\"x\"], \"channel\": true,"
         " \"language\": \"ko\", \"extra\": \"kept nowhere\"}",
         {.log_path = "a.asc", .language = Language::ko}},
        {"{\n  \"log_path\": \"D:\\\\日志\\\\run 1.blf\",\n  \"definition_path\": \"\",\n"
         "  \"report_directory\": \"/tmp/reports\",\n  \"channel\": \"3\",\n  \"language\": \"ja\"\n}",
         {.log_path = "D:\\日志\\run 1.blf",
          .definition_path = "",
          .report_directory = "/tmp/reports",
          .channel = ChannelChoice::can(3),
          .language = Language::ja}},
        {"{\"log_path\": \"\\u65e5\\u5fd7.asc\", \"language\": \"en\"}",
         {.log_path = "日志.asc", .language = Language::en}},
    };
    for (const auto& c : cases) EXPECT_EQ(load_state(dir.write("state.json", c.content)), c.expected) << c.content;
}

// Pins the text byte for byte: two-space indentation, a fixed member order and no newline at the
// end. Quotes, backslashes and control characters below 0x20 are escaped, while non-ASCII text,
// the slash and 0x7F are written as they are.
TEST(SaveState, ExactTextWritten) {
    struct Case {
        std::string log_path, definition_path, report_directory;
        ChannelChoice channel;
        Language language;
        std::string expected;
    };
    // The literal is split after \x01 because a C++ hex escape takes every hex digit that follows:
    // joined to "del", it would swallow the d and the e.
    const std::vector<Case> cases{
        {"", "", "", ChannelChoice::can(1), Language::zh_cn,
         "{\n  \"log_path\": \"\",\n  \"definition_path\": \"\",\n  \"report_directory\": \"\",\n"
         "  \"channel\": \"1\",\n  \"language\": \"zh-CN\"\n}"},
        {"C:\\日志\\a \"b\".asc", "/defs/车身.dbc",
         "tab\there\nnew\x01"
         "del\x7F",
         ChannelChoice::can(1), Language::zh_cn,
         "{\n  \"log_path\": \"C:\\\\日志\\\\a \\\"b\\\".asc\",\n  \"definition_path\": \"/defs/车身.dbc\",\n"
         "  \"report_directory\": \"tab\\there\\nnew\\u0001del\x7F\",\n  \"channel\": \"1\",\n"
         "  \"language\": \"zh-CN\"\n}"},
        {"a", "b", "c", ChannelChoice::can(8), Language::ko,
         "{\n  \"log_path\": \"a\",\n  \"definition_path\": \"b\",\n  \"report_directory\": \"c\",\n"
         "  \"channel\": \"8\",\n  \"language\": \"ko\"\n}"},
        {"a", "b", "c", ChannelChoice::all(), Language::en,
         "{\n  \"log_path\": \"a\",\n  \"definition_path\": \"b\",\n  \"report_directory\": \"c\",\n"
         "  \"channel\": \"all\",\n  \"language\": \"en\"\n}"},
        {"\b\f\r/", "", "", ChannelChoice::can(2), Language::en,
         "{\n  \"log_path\": \"\\b\\f\\r/\",\n  \"definition_path\": \"\",\n  \"report_directory\": \"\",\n"
         "  \"channel\": \"2\",\n  \"language\": \"en\"\n}"},
    };
    test::TempDir dir;
    const AppLocations locations = AppLocations::below(dir.file("data"));
    for (const auto& c : cases) {
        // The same expected text is used for the string and for the file, so save_state may add
        // nothing of its own around the JSON.
        EXPECT_EQ(state_json(c.log_path, c.definition_path, c.report_directory, c.channel, c.language), c.expected);
        save_state(locations, c.log_path, c.definition_path, c.report_directory, c.channel, c.language);
        EXPECT_EQ(read_file(locations.state_path), c.expected);
    }
}

// A file for every channel stays "definition_path", so today's files and the older program
// agree; files of single channels are a member of their own that older loaders ignore.
TEST(SaveState, DefinitionFilesPerChannel) {
    test::TempDir dir;
    // The index is the channel number less one: slot 1 is written as "2" and slot 7 as "8". A slot
    // left at its initial value means the channel has no file of its own.
    ChannelDefinitionPaths only_two{};
    only_two[1] = "/defs/车身.dbc";
    ChannelDefinitionPaths two_and_eight = only_two;
    two_and_eight[7] = "/defs/chassis.xlsx";
    struct Case {
        std::string content;
        std::optional<std::string> every_channel;
        ChannelDefinitionPaths by_channel;
    };
    // The keys need not come in channel order, as the row with "8" before "2" shows. A key such as
    // "02" names no channel, and a list in place of the object gives no files at all.
    const std::vector<Case> cases{
        {R"({"definition_path": "/defs/all.dbc"})", "/defs/all.dbc", {}},  // today's form
        {R"({"definition_path": "", "definition_paths": {"2": "/defs/车身.dbc"}})", "", only_two},
        {R"({"definition_path": "/defs/all.dbc", "definition_paths": {"8": "/defs/chassis.xlsx", "2": "/defs/车身.dbc"}})",
         "/defs/all.dbc", two_and_eight},
        // Channels outside 1 to 8 and values that are not text are left out, the rest kept.
        {R"({"definition_paths": {"0": "a", "9": "b", "02": "c", "2": "/defs/车身.dbc", "3": 3}})", std::nullopt,
         only_two},
        {R"({"definition_paths": ["/defs/车身.dbc"]})", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const SavedState state = load_state(dir.write("state.json", c.content));
        // The optional tells an empty "definition_path" from an absent one, so a loader that
        // turned one into the other would fail here.
        EXPECT_EQ(state.definition_path, c.every_channel) << c.content;
        EXPECT_EQ(state.definition_paths, c.by_channel) << c.content;
    }

    // Only the filled slots are written, in channel order, and the member comes after the
    // language.
    EXPECT_EQ(state_json("", "/defs/all.dbc", "", ChannelChoice::all(), Language::en, {}, two_and_eight),
              "{\n  \"log_path\": \"\",\n  \"definition_path\": \"/defs/all.dbc\",\n  \"report_directory\": \"\",\n"
              "  \"channel\": \"all\",\n  \"language\": \"en\",\n  \"definition_paths\": {\n"
              "    \"2\": \"/defs/车身.dbc\",\n    \"8\": \"/defs/chassis.xlsx\"\n  }\n}");
    const AppLocations locations = AppLocations::below(dir.file("data"));
    save_state(locations, "", "/defs/all.dbc", "", ChannelChoice::can(2), Language::en, {}, two_and_eight);
    const SavedState read_back = load_state(locations.state_path);
    EXPECT_EQ(read_back.definition_path, "/defs/all.dbc");
    EXPECT_EQ(read_back.definition_paths, two_and_eight);
}

// The parts of a recording in several files: "log_path" stays the first, so an older program
// opens that one; the list is only taken when it belongs to that first part.
TEST(SaveState, LogParts) {
    test::TempDir dir;
    using Parts = std::vector<std::string>;
    const Parts parts{"D:\\日志\\a.asc", "b.blf", "c.mf4"};
    struct Case {
        std::string content;
        std::optional<std::string> log_path;
        Parts log_parts;
    };
    // A list is kept when it has at least two parts, all of them text, and its first equals
    // log_path. With log_path "other.asc" and a list starting at "a.asc", the list is stale and
    // goes, but log_path stays. Without log_path there is nothing to match, so the list goes too.
    const std::vector<Case> cases{
        {R"({"log_path": "a.asc"})", "a.asc", {}},  // the form of an older program, and of one log
        {R"({"log_path": "a.asc", "log_parts": ["a.asc", "b.blf"]})", "a.asc", {"a.asc", "b.blf"}},
        {R"({"log_path": "other.asc", "log_parts": ["a.asc", "b.blf"]})", "other.asc", {}},  // saved by an older one
        {R"({"log_parts": ["a.asc", "b.blf"]})", std::nullopt, {}},
        {R"({"log_path": "a.asc", "log_parts": ["a.asc"]})", "a.asc", {}},
        {R"({"log_path": "a.asc", "log_parts": ["a.asc", 2]})", "a.asc", {}},
        {R"({"log_path": "a.asc", "log_parts": "a.asc"})", "a.asc", {}},
    };
    for (const auto& c : cases) {
        const SavedState state = load_state(dir.write("state.json", c.content));
        EXPECT_EQ(state.log_path, c.log_path) << c.content;
        EXPECT_EQ(state.log_parts, c.log_parts) << c.content;
    }

    // A list of one adds nothing to log_path, so it is left out of the text; the loader would
    // ignore it anyway.
    EXPECT_EQ(state_json("a.asc", "", "", ChannelChoice::can(1), Language::en, {}, {}, {"a.asc"}),
              "{\n  \"log_path\": \"a.asc\",\n  \"definition_path\": \"\",\n  \"report_directory\": \"\",\n"
              "  \"channel\": \"1\",\n  \"language\": \"en\"\n}")
        << "one log is written as before";
    // The first part is written twice, as log_path and as the head of log_parts, because loading
    // compares the two.
    EXPECT_EQ(state_json(parts[0], "", "", ChannelChoice::can(1), Language::en, {}, {}, parts),
              "{\n  \"log_path\": \"D:\\\\日志\\\\a.asc\",\n  \"log_parts\": [\n    \"D:\\\\日志\\\\a.asc\",\n"
              "    \"b.blf\",\n    \"c.mf4\"\n  ],\n  \"definition_path\": \"\",\n  \"report_directory\": \"\",\n"
              "  \"channel\": \"1\",\n  \"language\": \"en\"\n}");
    const AppLocations locations = AppLocations::below(dir.file("data"));
    save_state(locations, parts[0], "", "", ChannelChoice::can(1), Language::en, {}, {}, parts);
    const SavedState read_back = load_state(locations.state_path);
    EXPECT_EQ(read_back.log_path, parts[0]);
    EXPECT_EQ(read_back.log_parts, parts);
}

// Leaving out the language saves zh_cn. Comparing the whole SavedState also shows that members not
// passed in, such as the times and the log parts, come back at their defaults.
TEST(SaveState, DefaultLanguageAndRoundTrip) {
    test::TempDir dir;
    const AppLocations locations = AppLocations::below(dir.file("data"));
    save_state(locations, "log.blf", "defs.xlsx", "out", ChannelChoice::can(5));
    const SavedState expected{.log_path = "log.blf",
                              .definition_path = "defs.xlsx",
                              .report_directory = "out",
                              .channel = ChannelChoice::can(5),
                              .language = Language::zh_cn};
    EXPECT_EQ(load_state(locations.state_path), expected);
}

TEST(SaveState, ReplacesTheWholeFileAndDropsUnknownMembers) {
    test::TempDir dir;
    // The data folder is the temporary folder itself, so the listing at the end shows everything
    // the save left there.
    const AppLocations locations = AppLocations::below(dir.path());
    fs::create_directories(locations.log_directory);
    write_file(locations.state_path,
               "{\"log_path\": \"a very long old path that is longer than the new text\", \"window\": \"wide\"}");
    save_state(locations, "", "", "", ChannelChoice::can(2), Language::en);
    const std::string text = read_file(locations.state_path);
    // The new text is built from the arguments alone and not merged with the old file, so a member
    // the program does not know is lost on the first save.
    EXPECT_EQ(text.find("window"), std::string::npos);
    EXPECT_EQ(load_state(locations.state_path).channel, ChannelChoice::can(2));
    // Only the data folder's own entries remain: no temporary file left beside the state.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"logs", "state.json"}));
}

TEST(SaveState, CreatesTheDataFolders) {
    test::TempDir dir;
    // Neither new nor new/data exists yet, so the save has to make both levels, and the log folder
    // as well.
    const AppLocations locations = AppLocations::below(dir.file("new/data"));
    save_state(locations, "", "", "", ChannelChoice::can(1));
    EXPECT_TRUE(fs::is_directory(locations.log_directory));
    EXPECT_TRUE(fs::is_regular_file(locations.state_path));
}

TEST(SaveState, FailuresAreIoErrorsAndKeepTheOldFile) {
    test::TempDir dir;
    {
        // A plain file stands where a parent folder is needed, so the data folder cannot be
        // created.
        const std::string blocker = dir.write("blocker", "x");
        const AppLocations locations = AppLocations::below(blocker + "/data");
        EXPECT_THROW(save_state(locations, "", "", "", ChannelChoice::can(1)), IoError);
    }
    {
        // state.json is a folder: the new text cannot take its place.
        const AppLocations locations = AppLocations::below(dir.file("data"));
        // The inner folder keeps state.json from being empty, so a plain remove cannot clear it
        // out of the way; it must still be there after the failure.
        fs::create_directories(fs::path(locations.state_path) / "inner");
        EXPECT_THROW(save_state(locations, "", "", "", ChannelChoice::can(1)), IoError);
        EXPECT_TRUE(fs::is_directory(fs::path(locations.state_path) / "inner"));
    }
    {
        // Text that is not UTF-8 cannot be written as JSON; the saved file stays as it was.
        const AppLocations locations = AppLocations::below(dir.file("kept"));
        save_state(locations, "old.asc", "", "", ChannelChoice::can(1));
        // The fault lies in the text and not in the disk, hence ValueError instead of IoError.
        // Callers that want to handle every failed save must expect both types.
        EXPECT_THROW(save_state(locations, "caf\xE9.asc", "", "", ChannelChoice::can(1)), ValueError);
        EXPECT_EQ(load_state(locations.state_path).log_path, "old.asc");
    }
}

#ifndef _WIN32
// A save that the disk cuts short (here a file size limit, as a quota or a full disk gives)
// fails and leaves the previous state.json whole, never a truncated one.
TEST(SaveState, SaveCutShortKeepsThePreviousStateWhole) {
    test::TempDir dir;
    const AppLocations locations = AppLocations::below(dir.file("data"));
    save_state(locations, "previous.asc", "previous.dbc", "reports", ChannelChoice::can(3), Language::ja);
    const std::string previous = read_file(locations.state_path);
    // The size limit holds for a whole process, and a lowered hard limit cannot be raised again
    // without privileges. A child takes it, so the test program itself can go on writing files.
    const pid_t child = ::fork();
    if (child == 0) {
        // By default SIGXFSZ kills the process when it writes past the limit. Ignored, it lets the
        // write fail with an error that save_state has to turn into an IoError.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 64 bytes. The two names of 504 characters make the text
        // longer than 1000 bytes, so the write must break off partway.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit status 0 stands for an IoError alone; a save that succeeds or throws something else
        // ends in 1. _exit skips destructors and exit handlers, so the child does not clean up the
        // TempDir that the parent still reads.
        try {
            save_state(locations, std::string(500, 'l') + ".asc", std::string(500, 'd') + ".dbc", "",
                       ChannelChoice::can(1), Language::en);
        } catch (const IoError&) {
            ::_exit(0);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED comes first because a child killed by a signal has no exit status to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(locations.state_path), previous);
    EXPECT_EQ(load_state(locations.state_path).log_path, "previous.asc");
    // The file that was cut short must not be left beside the state either.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.file("data")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"logs", "state.json"}));
}
#endif

TEST(SaveState, RunLocationsAreUsedWithoutArguments) {
    test::TempDir dir;
    {
        test::ScopedEnvironment env;
        env.set("TOLVANE_CAN_DATA_DIR", dir.path());
        // Must run while the variable is set. The block then ends and the environment is restored,
        // so the calls below rely on the locations chosen here and not on the variable.
        initialize_app_data();
    }
    save_state("x.asc", "", "", ChannelChoice::can(4), Language::ko);
    EXPECT_EQ(load_state().channel, ChannelChoice::can(4));
    EXPECT_EQ(load_state().log_path, "x.asc");
}

}  // namespace
}  // namespace tolvane::app
