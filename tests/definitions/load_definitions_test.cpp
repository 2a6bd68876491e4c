#include "definitions/load_definitions.hpp"

#include <gtest/gtest.h>

#include "common/errors.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using test::TempDir;

constexpr const char* kDbc = "BO_ 100 Msg: 8 Gateway\n SG_ Speed : 0|8@1+ (1,0)\n";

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

TEST(LoadDefinitions, PassesReaderFailuresUnchanged) {
    TempDir dir;
    const std::string empty = dir.write("empty.dbc", "");
    EXPECT_EQ(refusal_of([](const std::string& p) { return load_definitions(p); }, empty),
              "未在 " + empty + " 中找到可解析的 DBC 信号定义");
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
            ADD_FAILURE() << "no failure for " << name;
        } catch (const Error& error) {
            test::expect_catalogue_says_message(error);
            EXPECT_NE(std::string(error.what()), "定义文件只支持 .dbc 或 .xlsx");
        }
    }
}

}  // namespace
}  // namespace tolvane
