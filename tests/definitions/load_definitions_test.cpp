/*
 * Checks how a definition file is handed to a reader according to its suffix, through
 * load_definitions and app::load_definitions. The two choose alike but word the refusal of an
 * unsupported suffix differently. The suffix is judged first, then size limits apply, and whatever
 * error the chosen reader raises reaches the caller unchanged.
 */
#include "definitions/load_definitions.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/errors.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using test::TempDir;

constexpr const char* kDbc = "BO_ 100 Msg: 8 Gateway\n SG_ Speed : 0|8@1+ (1,0)\n";

// Takes the loader as a parameter so that one helper serves both functions; the definitions it
// returns are dropped, since the error text is what counts.
template <typename Load>
std::string refusal_of(Load load, const std::string& path) {
    return test::value_error_message([&] { load(path); });
}

TEST(LoadDefinitions, ChoosesTheDbcReaderByLowerCaseExtension) {
    TempDir dir;
    for (const char* name : {"a.dbc", "a.DBC", "a.Dbc"}) {
        const std::string path = dir.write(name, kDbc);
        EXPECT_EQ(load_definitions(path).at(0).key(), "Msg.Speed") << name;
        EXPECT_EQ(app::load_definitions(path).at(0).key(), "Msg.Speed") << name;
    }
}

// The content is valid DBC text, so the refusal can come from the name alone. Only the last suffix
// counts, which rules out "a.dbc.bak", and "dbc" without a dot has no suffix.
TEST(LoadDefinitions, RefusesOtherSuffixesBeforeReading) {
    TempDir dir;
    for (const char* name : {"a.dbc.bak", "a.txt", "dbc", "a.xls", "noext"}) {
        const std::string path = dir.write(name, kDbc);
        EXPECT_EQ(refusal_of([](const std::string& p) { return load_definitions(p); }, path),
                  "定义文件只支持 .dbc 或 .xlsx")
            << name;
        EXPECT_EQ(refusal_of([](const std::string& p) { return app::load_definitions(p); }, path),
                  "协议文件只支持 .dbc 或 .xlsx")
            << name;
    }
    // Refused without opening: a missing file with a wrong suffix still gets the suffix message.
    EXPECT_EQ(refusal_of([](const std::string& p) { return load_definitions(p); }, dir.file("missing.csv")),
              "定义文件只支持 .dbc 或 .xlsx");
}

#ifndef _WIN32
// A definition file far beyond any real one is refused before it is read: sparse files
// of 10 GiB, and a device without line breaks.
TEST(LoadDefinitions, HugeFilesFailBeforeBeingRead) {
    TempDir dir;
    for (const std::string name : {"huge.dbc", "huge.xlsx"})
        std::filesystem::resize_file(test::utf8_path(dir.write(name, "")), 10ull << 30);
    EXPECT_EQ(refusal_of(load_definitions, dir.file("huge.dbc")),
              dir.file("huge.dbc") + " 超过 256 MiB，不能作为 DBC 文件读取");
    EXPECT_EQ(refusal_of(load_definitions, dir.file("huge.xlsx")),
              dir.file("huge.xlsx") + " 不是有效的 XLSX 文件：文件超过 256 MiB");
    // /dev/zero delivers zero bytes without end and has no useful size to check in advance, so the
    // limits must hold while reading. The links carry the suffix that picks the reader. The DBC
    // reader stops at 1 MiB of an unbroken first line, the workbook reader at 256 MiB in total.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.dbc"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.xlsx"));
    EXPECT_EQ(refusal_of(load_definitions, dir.file("zero.dbc")), dir.file("zero.dbc") + ":1 的行长度超过 1 MiB");
    EXPECT_EQ(refusal_of(load_definitions, dir.file("zero.xlsx")),
              dir.file("zero.xlsx") + " 不是有效的 XLSX 文件：文件超过 256 MiB");
}
#endif

TEST(LoadDefinitions, PassesReaderFailuresUnchanged) {
    TempDir dir;
    const std::string empty = dir.write("empty.dbc", "");
    EXPECT_EQ(refusal_of([](const std::string& p) { return load_definitions(p); }, empty),
              "未在 " + empty + " 中找到可解析的 DBC 信号定义");
    // A missing file with a supported suffix gets past the suffix check and fails as not found, in
    // either letter case.
    EXPECT_THROW(load_definitions(dir.file("missing.dbc")), FileNotFoundError);
    EXPECT_THROW(app::load_definitions(dir.file("missing.DBC")), FileNotFoundError);
}

TEST(LoadDefinitions, HandsWorkbooksToTheSpreadsheetReader) {
    TempDir dir;
    // A missing workbook reaches the spreadsheet reader, which reports its own failure (not the suffix one).
    for (const char* name : {"missing.xlsx", "missing.XLSX"}) {
        const std::string path = dir.file(name);
        try {
            load_definitions(path);
            // Reached if nothing was thrown. It records a failure that does not end the test, so
            // the second name is still tried.
            ADD_FAILURE() << "no failure for " << name;
        } catch (const Error& error) {
            test::expect_catalogue_says_message(error);
            // The reader's exact wording is left open here; it just must not be the suffix
            // refusal.
            EXPECT_NE(std::string(error.what()), "定义文件只支持 .dbc 或 .xlsx");
        }
    }
}

}  // namespace
}  // namespace tolvane
