// Converting a log from the window: the source and output dialogs, the conversion on its
// worker thread, and its outcome in the status line, the progress, the log field and
// the saved state.
#include <QPushButton>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "conversion/convert_log.hpp"
#include "i18n/language.hpp"
#include "mf4_writer.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

namespace fs = std::filesystem;

// Turns the file types of a dialog request into label and pattern pairs, which EXPECT_EQ can
// compare and print. The order is kept, so a comparison also fixes the order in which the dialog
// offers its filters.
std::vector<std::pair<std::string, std::string>> listed(const std::vector<FileType>& types) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& type : types) pairs.emplace_back(type.label, type.patterns);
    return pairs;
}

// Drives a conversion as a user would: a test sets the current log, queues the answers for the
// dialogs, clicks the button and then waits with conversion_finished(). What is checked between
// click and wait describes the running job; the output path, final status and message boxes may be
// checked only after the wait.
class ConversionTest : public WindowTest {
protected:
    void SetUp() override {
        start();
        fs::create_directories(temp.file("logs"));
        // The example is copied into a folder of its own below the temporary one, so a test can
        // tell the folder of the source from the temporary root when it checks where the save
        // dialog starts.
        asc = temp.write("logs/demo.asc", read_text(example_path("demo.asc")));
    }

    bool conversion_finished() { return job_finished(); }

    // Puts a comma before each digit that has a multiple of three digits from itself to the end,
    // except the first digit. For 1234567 the commas come at i = 1 (six left) and i = 4 (three
    // left), giving 1,234,567; for 123 the test on i keeps out a leading comma.
    static std::string grouped(std::uint64_t count) {
        const std::string digits = std::to_string(count);
        std::string text;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
            text += digits[i];
        }
        return text;
    }

    // What the window says of a finished conversion, for comparison.
    std::uint64_t reference_count(const std::string& source, const std::string& extension) {
        // Calls the converter directly, without the window, and returns its message count. The
        // output stays behind as reference.blf or reference.asc in the temporary folder, and a
        // later test uses that file as a source.
        return convert_log(source, temp.file("reference" + extension));
    }

    std::string asc;
};

// Converts ASC to BLF and then back again without setting the log in between, so the second half
// works only if the first output really became the current log.
TEST_F(ConversionTest, TheCurrentAscLogBecomesABlfLogThatIsThenTheCurrentLog) {
    model().analysis().type_log_path(asc);
    const std::string output = temp.file("out/run1.blf");
    fs::create_directories(temp.file("out"));
    // Typed without an extension: the window has to add .blf, which is why the expected output is
    // run1.blf.
    dialogs.save_answers.push_back(temp.file("out/run1"));
    widget("convert_button")->click();

    EXPECT_TRUE(dialogs.calls_of("open").empty()) << "an existing ASC log needs no open dialog";
    ASSERT_EQ(dialogs.save_requests.size(), 1u);
    const SaveRequest& request = dialogs.save_requests[0];
    EXPECT_EQ(request.title, "保存转换后的 Vector BLF 日志");
    EXPECT_EQ(request.initial_directory, temp.file("logs"));
    EXPECT_EQ(request.initial_name, "demo.blf");
    EXPECT_EQ(request.default_extension, ".blf");
    EXPECT_EQ(listed(request.file_types),
              (std::vector<std::pair<std::string, std::string>>{{"Vector BLF", "*.blf"}, {"所有文件", "*.*"}}));

    // These checks have to stand before the wait: the disabled buttons, the running status and the
    // progress of 5 belong to a job that has not been reported as finished yet.
    EXPECT_FALSE(widget("convert_button")->isEnabled());
    EXPECT_FALSE(widget("generate_button")->isEnabled()) << "one job at a time";
    EXPECT_EQ(status(), "正在转换 .ASC → .BLF …");
    EXPECT_EQ(model().jobs().progress(), 5);
    ASSERT_TRUE(conversion_finished());

    const std::uint64_t count = reference_count(asc, ".blf");
    // With 999 messages or fewer the grouped count would hold no comma, and the comparisons below
    // would pass even if the window did not group at all.
    ASSERT_GT(count, 999u) << "the example has enough messages to show a group separator";
    EXPECT_EQ(model().analysis().log_path(), output);
    EXPECT_NE(state_text().find("\"log_path\": " + json_string(output)), std::string::npos);
    EXPECT_EQ(model().jobs().progress(), 100);
    EXPECT_TRUE(model().jobs().progress_completed());
    // The local variable hides the function of the same name from its own initializer on, so the
    // call needs the class name in front.
    const std::string grouped = ConversionTest::grouped(count);
    EXPECT_EQ(status(), "日志转换完成 · run1.blf · " + grouped);
    const auto infos = dialogs.calls_of("info");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].title, "日志转换完成");
    EXPECT_EQ(infos[0].text, "已生成 run1.blf\n共转换 " + grouped + " 帧");
    EXPECT_TRUE(dialogs.calls_of("error").empty());

    // And back: the BLF log, now current, converts to ASC with the same messages.
    dialogs.save_answers.push_back(temp.file("out/back.asc"));
    // The source is now run1.blf, taken from the current log. That is why the suggested name is
    // run1.asc and the direction in the status is reversed.
    widget("convert_button")->click();
    EXPECT_EQ(status(), "正在转换 .BLF → .ASC …");
    EXPECT_EQ(dialogs.save_requests.at(1).initial_name, "run1.asc");
    EXPECT_EQ(dialogs.save_requests.at(1).title, "保存转换后的 Vector ASC 日志");
    ASSERT_TRUE(conversion_finished());
    EXPECT_EQ(model().analysis().log_path(), temp.file("out/back.asc"));
    EXPECT_EQ(status(), "日志转换完成 · back.asc · " + grouped);
}

// The log is given as a function because the parameters are made before any fixture exists, while
// the paths lie in the temporary folder of the running test.
struct NoSourceCase {
    std::string name;
    std::function<std::string(ConversionTest&)> log;  // the current log path
};

// Adds GetParam() to the conversion fixture, so each case starts with the same set-up as the plain
// tests.
class NoConvertibleLogTest : public ConversionTest, public testing::WithParamInterface<NoSourceCase> {};

// No answer is queued for the open dialog, which counts as cancelling it. Each case must therefore
// end after one dialog, with status, log path, progress and saved state as they were before the
// click.
TEST_P(NoConvertibleLogTest, AsksForASourceAndCancellingChangesNothing) {
    const std::string log = GetParam().log(*this);
    model().analysis().type_log_path(log);
    // This must come after the log path is typed and must not replace it, since the check after
    // the click still expects that path.
    model().analysis().drop_files({"one.asc", "two.asc"});  // any earlier status line
    const std::string earlier = status();
    // Forgets whatever the preparation may have recorded, so that the count of one below covers
    // the click alone.
    dialogs.calls.clear();
    widget("convert_button")->click();

    ASSERT_EQ(dialogs.calls.size(), 1u) << "no save dialog after a cancelled source";
    EXPECT_EQ(dialogs.calls[0].kind, "open");
    EXPECT_EQ(dialogs.calls[0].title, "选择待转换 RUZede");
    EXPECT_EQ(listed(dialogs.open_requests.at(0).file_types),
              (std::vector<std::pair<std::string, std::string>>{{"RUZede", "*.asc *.blf *.mf4"},
                                                                {"Vector ASC", "*.asc"},
                                                                {"Vector BLF", "*.blf"},
                                                                {"ASAM MDF 4", "*.mf4"}}));
    EXPECT_EQ(status(), earlier);
    EXPECT_EQ(model().analysis().log_path(), log);
    EXPECT_EQ(model().jobs().progress(), 0);
    EXPECT_TRUE(widget("convert_button")->isEnabled());
    // Neither typing a path nor a cancelled source dialog writes the saved state.
    EXPECT_FALSE(state_exists());
}

// The cases cover the ways a current log can be unusable: no path, no such file, a file of another
// type, and a folder. The last argument turns the name of a case into part of the test name, so
// names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sources, NoConvertibleLogTest,
    testing::Values(NoSourceCase{"Empty", [](ConversionTest&) { return std::string(); }},
                    NoSourceCase{"Missing", [](ConversionTest& fixture) { return fixture.temp.file("gone.asc"); }},
                    NoSourceCase{"OtherType",
                                 [](ConversionTest& fixture) { return fixture.temp.write("notes.txt", "x"); }},
                    NoSourceCase{"FolderNamedLikeALog",
                                 [](ConversionTest& fixture) {
                                     // The extension is right but the path is a folder, so a check
                                     // of the extension alone, or of mere existence, would wrongly
                                     // take it as a source.
                                     fs::create_directories(fixture.temp.file("folder.blf"));
                                     return fixture.temp.file("folder.blf");
                                 }}),
    [](const auto& test) { return test.param.name; });

TEST_F(ConversionTest, APickedSourceIsConvertedButDoesNotBecomeTheCurrentLog) {
    const std::string blf = temp.file("picked.blf");
    // Called for the file it leaves behind, not for the count: it supplies a valid BLF log, which
    // is copied to the name the picked source should have.
    reference_count(asc, ".blf");
    fs::copy_file(temp.file("reference.blf"), blf);
    dialogs.open_answers.push_back(blf);
    dialogs.save_answers.push_back(temp.file("picked.asc"));
    widget("convert_button")->click();
    EXPECT_EQ(dialogs.save_requests.at(0).initial_directory, temp.path());
    EXPECT_EQ(dialogs.save_requests.at(0).initial_name, "picked.asc");
    EXPECT_EQ(status(), "正在转换 .BLF → .ASC …");
    ASSERT_TRUE(conversion_finished());
    EXPECT_EQ(model().analysis().log_path(), temp.file("picked.asc")) << "the output is the current log";
    EXPECT_TRUE(fs::is_regular_file(temp.file("picked.asc")));
}

// With no save answer queued the dialog is cancelled. Unlike a cancelled source dialog, which
// leaves the status line alone, this one announces the cancellation there.
TEST_F(ConversionTest, CancellingTheSaveDialogSetsOnlyTheStatus) {
    model().analysis().type_log_path(asc);
    widget("convert_button")->click();
    EXPECT_EQ(dialogs.save_requests.size(), 1u);
    EXPECT_EQ(status(), "已取消日志转换");
    EXPECT_TRUE(widget("convert_button")->isEnabled());
    EXPECT_EQ(model().jobs().progress(), 0);
    EXPECT_EQ(model().analysis().log_path(), asc);
}

// Both names are relative to the temporary folder: what the save dialog returns, and the file that
// must result.
struct TypedName {
    std::string typed;
    std::string expected;
};

TEST_F(ConversionTest, TheTypedOutputNameEndsInTheTargetExtension) {
    // An extension that already fits is kept in its own case, as in run.BLF. Otherwise the last
    // extension is replaced, so run.tar.gz loses only .gz, and a dot in a folder name does not
    // count. A name that is just .blf has no extension by the rules of std::filesystem, so it gets
    // one added.
    const std::vector<TypedName> cases{
        {"run", "run.blf"},
        {"run.txt", "run.blf"},
        {"run.BLF", "run.BLF"},
        {"run.tar.gz", "run.tar.blf"},
        {"dir.v2/run", "dir.v2/run.blf"},
        {".blf", ".blf.blf"},
    };
    fs::create_directories(temp.file("dir.v2"));
    for (const auto& c : cases) {
        // Each pass has to set the source again, because the output of the previous one became the
        // current log; a BLF source would be converted to ASC instead.
        model().analysis().type_log_path(asc);
        dialogs.save_answers.push_back(temp.file(c.typed));
        widget("convert_button")->click();
        ASSERT_TRUE(conversion_finished());
        EXPECT_EQ(model().analysis().log_path(), temp.file(c.expected)) << c.typed;
        EXPECT_TRUE(fs::is_regular_file(temp.file(c.expected))) << c.typed;
    }
    model().analysis().type_log_path(asc);
    // An answer that is present but empty, as opposed to no answer at all. Both must cancel.
    dialogs.save_answers.push_back(std::string());
    widget("convert_button")->click();
    EXPECT_EQ(status(), "已取消日志转换") << "an empty answer cancels";
}

TEST_F(ConversionTest, AnMf4LogIsOfferedBothTargetsAndTheTypedNameChooses) {
    const std::vector<std::uint8_t> bytes =
        tolvane::test::write_mf4({{.time = 0.1, .id = 0x100, .dlc = 1, .data = {1}},
                                  {.time = 0.2, .id = 0x101, .channel = 1, .dlc = 2, .data = {2, 3}}},
                                 {});
    const std::string mf4 = temp.write("logs/drive.mf4", std::string(bytes.begin(), bytes.end()));
    model().analysis().type_log_path(mf4);
    // The typed extension decides the target: the dialog suggests drive.asc, yet the conversion
    // must go to BLF because .blf was typed.
    dialogs.save_answers.push_back(temp.file("logs/drive.blf"));
    widget("convert_button")->click();
    ASSERT_EQ(dialogs.save_requests.size(), 1u);
    const SaveRequest& request = dialogs.save_requests[0];
    EXPECT_EQ(request.default_extension, ".asc");
    EXPECT_EQ(request.initial_name, "drive.asc");
    EXPECT_EQ(listed(request.file_types), (std::vector<std::pair<std::string, std::string>>{
                                              {"Vector ASC", "*.asc"}, {"Vector BLF", "*.blf"}, {"所有文件", "*.*"}}));
    EXPECT_EQ(status(), "正在转换 .MF4 → .BLF …");
    ASSERT_TRUE(conversion_finished());
    EXPECT_EQ(model().analysis().log_path(), temp.file("logs/drive.blf"));
    // Two frames were written above, and a count below one thousand appears without a separator.
    EXPECT_EQ(status(), "日志转换完成 · drive.blf · 2");
}

TEST_F(ConversionTest, ASourceOfAnotherTypeIsOfferedAscAndFailsWithTheConvertersMessage) {
    // The content is that of the ASC example, so the failure expected below comes from the .log
    // extension and not from unreadable data.
    const std::string other = temp.write("capture.log", read_text(asc));
    dialogs.open_answers.push_back(other);
    // An empty path makes the window ask for the source, which is how a file of an unsupported
    // type can get in here.
    model().analysis().type_log_path("");
    dialogs.save_answers.push_back(temp.file("capture.asc"));
    widget("convert_button")->click();
    EXPECT_EQ(dialogs.save_requests.at(0).default_extension, ".asc");
    EXPECT_EQ(dialogs.save_requests.at(0).initial_name, "capture.asc");
    EXPECT_EQ(status(), "正在转换 .LOG → .ASC …");
    ASSERT_TRUE(conversion_finished());

    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "日志转换失败");
    EXPECT_EQ(errors[0].text, "转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf");
    EXPECT_EQ(status(), "日志转换失败");
    EXPECT_EQ(model().jobs().progress(), 0);
    EXPECT_EQ(model().analysis().log_path(), "");
    EXPECT_FALSE(state_exists()) << "a failure leaves the saved state alone";
    EXPECT_TRUE(dialogs.calls_of("info").empty());
}

// The file exists and ends in .blf, so it is accepted as the current log without an open dialog.
// The fault shows only when the worker reads the content, after the output was chosen.
TEST_F(ConversionTest, ADamagedSourceFailsWithTheReadersMessageAndKeepsTheCurrentLog) {
    const std::string damaged = temp.write("damaged.blf", "LOGG but nothing after it");
    model().analysis().type_log_path(damaged);
    dialogs.save_answers.push_back(temp.file("damaged.asc"));
    widget("convert_button")->click();
    ASSERT_TRUE(conversion_finished());
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].text.empty());
    EXPECT_EQ(status(), "日志转换失败");
    EXPECT_EQ(model().analysis().log_path(), damaged);
}

TEST_F(ConversionTest, AStateThatCannotBeSavedIsLoggedAndTheConversionStillAnnounced) {
    // A folder in that place makes writing the state fail, while the conversion itself can still
    // write its output.
    fs::create_directories(app_state_path);  // a folder where state.json belongs
    model().analysis().type_log_path(asc);
    dialogs.save_answers.push_back(temp.file("run.blf"));
    widget("convert_button")->click();
    ASSERT_TRUE(conversion_finished());
    EXPECT_EQ(model().analysis().log_path(), temp.file("run.blf"));
    EXPECT_EQ(dialogs.calls_of("info").size(), 1u);
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    // The failed save has the last word in the status line, whereas the message box still reports
    // the finished conversion.
    EXPECT_NE(status().find("state.json"), std::string::npos) << "said in the status line: " << status();
    EXPECT_NE(read_text(app_log_path).find("ERROR 无法保存窗口状态："), std::string::npos);
}

struct LanguageCase {
    std::string language;
    std::string status;
};

TEST_F(ConversionTest, TheCountIsGroupedByThreesInEveryLanguage) {
    // Counted once outside the loop, since the language does not change how many messages the
    // example holds.
    const std::uint64_t written = reference_count(asc, ".blf");
    const std::string count = grouped(written);
    for (const auto& option : kLanguageOptions) {
        model().choose_language(std::string(option.display_name));
        // Needed in each pass, as the previous one left run1.blf as the current log.
        model().analysis().type_log_path(asc);
        dialogs.save_answers.push_back(temp.file("run1.blf"));
        widget("convert_button")->click();
        ASSERT_TRUE(conversion_finished());
        EXPECT_EQ(status(), translate(option.code, "conversion_complete") + " · run1.blf · " + count) << option.code;
        // The message boxes add up over the passes, so the newest one is taken. The count goes
        // into the expected text as a plain number, which leaves its formatting to translate().
        EXPECT_EQ(dialogs.calls_of("info").back().text,
                  translate(option.code, "conversion_result",
                            {{"name", "run1.blf"}, {"count", static_cast<std::int64_t>(written)}}));
    }
}

TEST_F(ConversionTest, ALanguageSwitchKeepsTheRunningConversionAndAllowsNoSecond) {
    model().analysis().type_log_path(asc);
    dialogs.save_answers.push_back(temp.file("first.blf"));
    widget("convert_button")->click();
    // Switched while the job still counts as running: the status must be shown anew in English and
    // the button must stay disabled.
    model().choose_language("English");
    EXPECT_FALSE(widget("convert_button")->isEnabled()) << "the switch keeps the job's buttons";
    EXPECT_EQ(status(), "Converting .ASC → .BLF …");

    dialogs.save_answers.push_back(temp.file("second.blf"));
    // Called on the model because a click on a disabled button does nothing, which would leave the
    // model's own guard against a second job untested. The answer queued above would let a second
    // conversion go through if that guard failed.
    model().conversion().convert_log();
    EXPECT_EQ(dialogs.save_requests.size(), 1u) << "no second conversion";
    ASSERT_TRUE(conversion_finished());
    EXPECT_EQ(dialogs.calls_of("info").size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(temp.file("first.blf")));
    EXPECT_FALSE(fs::exists(temp.file("second.blf")));
    EXPECT_TRUE(widget("convert_button")->isEnabled());
}

}  // namespace
}  // namespace tolvane::app::test
