/*
 * Opens real and generated .xlsx files through Workbook and checks what comes out: sheet names and
 * order, the active sheet, the header row, and the typed cells of the data rows. Files saved by
 * spreadsheet programs come from the test data folder, while unusual or damaged ones are built as
 * a map of part names to XML, changed where needed, and zipped into a temporary folder. The later
 * half is table-driven: a builder function returns a path, read_failure opens the file and reads
 * its sheets, and the resulting message is matched against the path prefix and a detail.
 * Filesystem failures are kept apart from damaged content, because they use different exception
 * types.
 */
#include "definitions/workbook.hpp"

#include <gtest/gtest.h>

#include "common/errors.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"
#include "workbook_test_zip.hpp"

namespace tolvane::xlsx {
namespace {

using test::data_path;
using test::Parts;
using test::TempDir;

// The file name is fixed, so a second call with the same directory replaces the first workbook. A
// test that needs two at once must use two directories or call write_zip itself.
std::string workbook_file(const TempDir& dir, const Parts& parts) {
    std::string path = dir.file("book.xlsx");
    test::write_zip(path, parts);
    return path;
}

// The message of the ValueError that opening or reading every sheet of `path` raises.
std::string read_failure(const std::string& path) {
    // Constructor and sheet reads sit in the same lambda, so a case need not say which of the two
    // steps finds its damage. The worksheets are dropped at once, since just the error matters
    // here.
    return test::value_error_message([&] {
        const Workbook workbook(path);
        for (std::size_t i = 0; i < workbook.sheet_count(); ++i) workbook.sheet(i);
    });
}

TEST(Workbook, ListsSheetsInWorkbookOrderWithTheActiveOne) {
    // Both sheet indexes and active_sheet() count from zero. The two fixtures differ in the active
    // sheet, 0 here and 1 below, so a reader that returned a constant would fail one of them.
    const Workbook libreoffice(data_path("xlsx/lo_matrix.xlsx"));
    ASSERT_EQ(libreoffice.sheet_count(), 2u);
    EXPECT_EQ(libreoffice.sheet_name(0), "Notes");
    EXPECT_EQ(libreoffice.sheet_name(1), "Matrix");
    EXPECT_EQ(libreoffice.active_sheet(), 0u);

    const Workbook openpyxl(data_path("xlsx/table_active_second.xlsx"));
    EXPECT_EQ(openpyxl.sheet_name(1), "Signals");
    EXPECT_EQ(openpyxl.active_sheet(), 1u);
}

TEST(Workbook, ReadsSharedRichTextFormulaAndNumberCellsOfLibreOffice) {
    const Workbook workbook(data_path("xlsx/lo_matrix.xlsx"));
    const Worksheet sheet = workbook.sheet(1);
    // The header is dereferenced on the next line, so its absence has to end the test here.
    ASSERT_TRUE(sheet.header());
    EXPECT_EQ(cell_text(sheet.header()->at(3)), "SignalName");
    // data_rows() is a list of stored rows, not an array indexed by row number. The three entries
    // are rows 2, 3 and 5, which is why index 2 below reports number 5. Use number() whenever a
    // message must name the row.
    ASSERT_EQ(sheet.data_rows().size(), 3u);  // row 4 holds no cell

    const Row& body = sheet.data_rows()[0];
    EXPECT_EQ(body.number(), 2u);
    EXPECT_EQ(body[3], CellValue::text("DoorState"));  // two rich-text runs
    EXPECT_EQ(body[5], CellValue::integer(16));        // formula =2*8, cached
    EXPECT_EQ(body[8], CellValue::floating(0.01));     // formula =1/100, cached

    const Row& window = sheet.data_rows()[1];
    // Reading a cell that was never stored gives an empty CellValue, both before the first stored
    // cell and beyond size(). Callers can therefore index by header column without a bounds check.
    EXPECT_EQ(window[0], CellValue());                   // leading cells left out
    EXPECT_EQ(window[3], CellValue::text("WindowPos"));  // string formula result
    EXPECT_EQ(window[9], CellValue::integer(-40));
    EXPECT_EQ(window.size(), 10u);
    EXPECT_EQ(window[42], CellValue());  // past the end

    const Row& diag = sheet.data_rows()[2];
    EXPECT_EQ(diag.number(), 5u);
    EXPECT_EQ(diag[7], CellValue::integer(0));  // Calc stores an unformatted FALSE as a number
}

TEST(Workbook, ReadsInlineStringsAndStoredTypesOfOpenpyxl) {
    const Workbook workbook(data_path("xlsx/table_basic.xlsx"));
    const Worksheet sheet = workbook.sheet(0);
    const auto& rows = sheet.data_rows();
    // An identifier typed as text keeps its spelling, while the next row holds the same
    // identifier, 0x1A0 = 416, as an integer cell. Code that parses IDs has to cope with both
    // kinds.
    EXPECT_EQ(rows[0][0], CellValue::text("0x1A0"));
    EXPECT_EQ(rows[0][8], CellValue::floating(0.01));
    EXPECT_EQ(rows[1][0], CellValue::integer(416));
    EXPECT_EQ(rows[2].number(), 4u);
    // A row element whose cells are empty still takes a place in data_rows(), unlike the row
    // without cells in the LibreOffice file. Users of the list must test all_empty() to skip it.
    EXPECT_TRUE(rows[2].all_empty());  // stored row with styled empty cells
    EXPECT_EQ(rows[4][6], CellValue::boolean(true));
    EXPECT_EQ(rows[5][7], CellValue::floating(1.0));  // stored as "1.0"
}

TEST(Workbook, PlacesCellsByReferenceAndFollowsCellsWithout) {
    TempDir dir;
    // Positions are partly left out on purpose. The cell after C1 has no reference and so becomes
    // D1, the row after row 1 has no number and so becomes row 2, and row 9 then jumps ahead. The
    // reference b2 is in lower case and must still mean column B.
    const Workbook workbook(workbook_file(
        dir,
        test::single_sheet("<row r=\"1\"><c r=\"C1\"><v>3</v></c><c><v>4</v></c></row>"
                           "<row><c r=\"b2\" t=\"e\"><v>#DIV/0!</v></c></row>"
                           "<row r=\"9\"><c r=\"A9\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
                           "<c r=\"B9\" t=\"n\"><v>291.0</v></c><c r=\"C9\"><v>1e-05</v></c>"
                           "<c r=\"D9\"><f>A1</f></c><c r=\"E9\" t=\"str\"><v>  x  </v></c></row>")));
    const Worksheet sheet = workbook.sheet(0);
    // The leading cells A1 and B1 are filled in as empty, so the size is 4: two gaps, then 3 and
    // 4.
    const std::vector<CellValue> header = *sheet.header();
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(header[0], CellValue());
    EXPECT_EQ(header[2], CellValue::integer(3));
    EXPECT_EQ(header[3], CellValue::integer(4));

    // Rows 3 to 8 are not stored and leave no entries, so row 9 is the second data row.
    ASSERT_EQ(sheet.data_rows().size(), 2u);
    const Row& second = sheet.data_rows()[0];
    EXPECT_EQ(second.number(), 2u);
    EXPECT_EQ(second[1], CellValue::error("#DIV/0!"));
    EXPECT_EQ(cell_text(second[1]), "#DIV/0!");

    const Row& ninth = sheet.data_rows()[1];
    EXPECT_EQ(ninth.number(), 9u);
    // The two runs "in" and "line" are joined with nothing between them.
    EXPECT_EQ(ninth[0], CellValue::text("inline"));
    // The decimal point decides the kind: "291.0" stays a floating value although it is whole,
    // whereas "3" in row 1 is an integer. The difference is visible later, because the text form
    // keeps the ".0".
    EXPECT_EQ(ninth[1], CellValue::floating(291.0));
    EXPECT_EQ(cell_text(ninth[1]), "291.0");
    EXPECT_EQ(ninth[2], CellValue::floating(1e-05));
    EXPECT_EQ(ninth[3], CellValue());  // formula without a cached value
    // Blanks around a string result are kept; trimming is left to the code that interprets the
    // cell.
    EXPECT_EQ(ninth[4], CellValue::text("  x  "));
}

TEST(Workbook, SheetWithoutRowOneHasNoHeader) {
    TempDir dir;
    const Workbook workbook(workbook_file(dir, test::single_sheet("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>")));
    // The header is the row numbered 1, not the first row stored. A sheet that starts at row 2
    // must not have that row taken for its headings.
    EXPECT_FALSE(workbook.sheet(0).header());
}

TEST(Workbook, ResolvesAbsoluteAndRelativeTargetsAndPrefixedElements) {
    TempDir dir;
    // Targets are resolved against the folder of the part that refers to them. From book/main.xml,
    // "../sheets/./b.xml" gives sheets/b.xml and "strings.xml" gives book/strings.xml, while a
    // leading slash starts at the package root. The prefixes x and rel replace the usual ones, so
    // elements and attributes must be matched by namespace and not by a literal "r:id".
    Parts parts{
        {"_rels/.rels", test::root_rels("/book/main.xml")},
        {"book/main.xml", std::string("<x:workbook xmlns:x=\"") + test::kMainNs + "\" xmlns:rel=\"" + test::kRelNs +
                              "\"><x:sheets><x:sheet name=\"One\" sheetId=\"1\" rel:id=\"rId1\"/>"
                              "<x:sheet name=\"Two\" sheetId=\"2\" rel:id=\"rId2\"/></x:sheets></x:workbook>"},
        {"book/_rels/main.xml.rels",
         test::workbook_rels({{1, "/sheets/a.xml"}, {2, "../sheets/./b.xml"}}, "strings.xml")},
        {"book/strings.xml", test::shared_strings_xml("<si><t>from table</t></si>")},
        {"sheets/a.xml", test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
        {"sheets/b.xml", test::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")}};
    const Workbook workbook(workbook_file(dir, parts));
    ASSERT_EQ(workbook.sheet_count(), 2u);
    EXPECT_EQ(workbook.sheet(0).header()->at(0), CellValue::text("from table"));
    EXPECT_EQ(workbook.sheet(1).header()->at(0), CellValue::integer(2));
}

TEST(Workbook, LeavesExternalEntitiesUnresolved) {
    TempDir dir;
    // The item "x" makes single_sheet add the shared-strings relationship. Its part is then
    // replaced below, which keeps the container consistent while the XML is unusual.
    Parts parts = test::single_sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "x");
    parts["xl/sharedStrings.xml"] =
        std::string(
            "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">"
            "<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]><sst xmlns=\"") +
        test::kMainNs + "\"><si><t>&xxe;&lol2;</t></si></sst>";
    const Workbook workbook(workbook_file(dir, parts));
    // References to declared entities stay in the cell as literal text. Neither the external file
    // nor the nested internal entity is expanded, so the expected value is the raw reference text.
    EXPECT_EQ(workbook.sheet(0).header()->at(0), CellValue::text("&xxe;&lol2;"));
}

TEST(Workbook, FileSystemFailuresAreIoErrors) {
    TempDir dir;
    // These two must not be ValueErrors: a path that does not exist, and a path that names a
    // directory, say nothing about the content of a workbook.
    EXPECT_THROW(Workbook(dir.file("missing.xlsx")), FileNotFoundError);
    EXPECT_THROW(Workbook(dir.path()), IoError);
}

// One damaged workbook: name becomes the test's suffix, make creates or locates the file and
// returns its path, and detail is a fragment the message must contain. As make is a plain function
// pointer, a builder cannot capture state and gets the directory as its argument.
struct CorruptCase {
    const char* name;
    std::string (*make)(const TempDir&);
    const char* detail;
};

std::string not_a_zip(const TempDir& dir) { return dir.write("book.xlsx", "message_id,signal_name\n1,A\n"); }
// A readable ZIP archive with no workbook inside, to tell this failure from that of a file which
// is no archive.
std::string no_workbook(const TempDir& dir) { return workbook_file(dir, {{"hello.txt", "hi"}}); }
std::string missing_sheet_part(const TempDir& dir) {
    Parts parts = test::single_sheet("");
    // The workbook and its relationships still mention the sheet, so the reference dangles.
    parts.erase("xl/worksheets/sheet1.xml");
    return workbook_file(dir, parts);
}
std::string malformed_sheet(const TempDir& dir) {
    Parts parts = test::single_sheet("");
    parts["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData><row></sheetData>";
    return workbook_file(dir, parts);
}
std::string malformed_workbook(const TempDir& dir) {
    Parts parts = test::single_sheet("");
    parts["xl/workbook.xml"] = "<workbook><sheets>";
    return workbook_file(dir, parts);
}
std::string huge_string_index(const TempDir& dir) {
    // The index is 1000 * 2^32. Cut down to 32 bits it would become 0, which is a valid index into
    // the one-item table, so the range check has to come before any narrowing.
    return workbook_file(dir, test::single_sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>4294967296000</v></c></row>",
                                                 "<si><t>only</t></si>"));
}
std::string string_index_without_table(const TempDir& dir) {
    // With no string items single_sheet writes neither the table nor its relationship, so even
    // index 0 is out of range.
    return workbook_file(dir, test::single_sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"));
}
std::string column_out_of_range(const TempDir& dir) {
    // XFD, column 16384, is the last column of the format; XFE is the first one beyond it.
    return workbook_file(dir, test::single_sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"));
}
std::string row_out_of_range(const TempDir& dir) {
    // The last row is 1048576. The cell carries no reference, so the row number alone has to
    // trigger the failure.
    return workbook_file(dir, test::single_sheet("<row r=\"1048577\"><c><v>1</v></c></row>"));
}
std::string malformed_reference(const TempDir& dir) {
    return workbook_file(dir, test::single_sheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"));
}
std::string bad_number(const TempDir& dir) {
    // A number parser that stops at the first bad character would accept 12 here; the whole text
    // must be a number.
    return workbook_file(dir, test::single_sheet("<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>"));
}
std::string no_worksheets(const TempDir& dir) {
    Parts parts = test::single_sheet("");
    // An empty map yields a well-formed workbook with an empty sheets element.
    parts["xl/workbook.xml"] = test::workbook_xml({});
    return workbook_file(dir, parts);
}
// This file and the next are stored fixtures, so the directory argument goes unused.
std::string declared_bomb(const TempDir&) { return data_path("xlsx/bomb_declared.xlsx"); }
std::string lying_bomb(const TempDir&) { return data_path("xlsx/bomb_lying.xlsx"); }

class CorruptWorkbook : public testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptWorkbook, FailsWithAValueErrorNamingTheFile) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    const std::string message = read_failure(path);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. The path must lead the message, and the detail may follow anywhere after it.
    EXPECT_EQ(message.rfind(path + " 不是有效的 XLSX 文件：", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().detail), std::string::npos) << message;
}

// The name function at the end supplies the test suffix, so a name must be unique and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptWorkbook,
    testing::Values(
        CorruptCase{"NotAZip", not_a_zip, "无法作为 ZIP 压缩包打开"},
        CorruptCase{"NoWorkbook", no_workbook, "缺少工作簿部件 xl/workbook.xml"},
        CorruptCase{"MissingSheetPart", missing_sheet_part, "缺少工作表 Sheet1 的部件 xl/worksheets/sheet1.xml"},
        CorruptCase{"MalformedSheet", malformed_sheet, "部件 xl/worksheets/sheet1.xml 不是有效的 XML"},
        CorruptCase{"MalformedWorkbook", malformed_workbook, "部件 xl/workbook.xml 不是有效的 XML"},
        CorruptCase{"HugeStringIndex", huge_string_index, "单元格 A1 的共享字符串索引 4294967296000 超出范围"},
        CorruptCase{"StringIndexWithoutTable", string_index_without_table, "共享字符串索引 0 超出范围"},
        CorruptCase{"ColumnOutOfRange", column_out_of_range, "工作表 Sheet1 的单元格引用 XFE1 超出范围"},
        CorruptCase{"RowOutOfRange", row_out_of_range, "工作表 Sheet1 的行号 1048577 超出范围"},
        CorruptCase{"MalformedReference", malformed_reference, "单元格引用 1A 超出范围"},
        CorruptCase{"BadNumber", bad_number, "单元格 A1 的数值 12abc 无效"},
        CorruptCase{"NoWorksheets", no_worksheets, "不包含工作表"},
        CorruptCase{"DeclaredBomb", declared_bomb, "解压后超过 256 MiB"},
        CorruptCase{"LyingBomb", lying_bomb, "xl/worksheets/sheet1.xml"}),
    [](const testing::TestParamInfo<CorruptCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tolvane::xlsx
