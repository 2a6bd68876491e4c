/*
 * Checks parse_xlsx on two sheet layouts, a column table with one heading per field and a protocol
 * matrix with headings such as "Msg ID". The input is either a fixture workbook found through
 * data_path or sheet XML built here and packed by test::write_zip. Successful results are compared
 * with lists made by signal, and failures with the text of the error. The parser gets nothing but
 * the path, so the expected results also show that it recognises the layout from the sheet itself.
 */
#include "definitions/xlsx_definitions.hpp"

#include <gtest/gtest.h>

#include "common/errors.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"
#include "workbook_test_zip.hpp"

namespace tolvane {
namespace {

using test::data_path;

// Fills the definition by position, so the arguments must stay in the order of its members.
// Members that are not passed, such as the unit, keep their defaults.
SignalDefinition signal(std::uint32_t id, bool extended, std::string message, std::string name, int start, int length,
                        ByteOrder order, bool is_signed, double factor, double offset,
                        std::optional<std::int64_t> multiplex = std::nullopt, bool multiplexer = false) {
    return {id,     extended, std::move(message), std::move(name), start, length, order, is_signed,
            factor, offset,   multiplex,          multiplexer};
}

// One sheet row of inline text cells, from column A on.
std::string row(int number, const std::vector<const char*>& values) {
    std::string cells = "<row r=\"" + std::to_string(number) + "\">";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The column is a single letter counted from A, so a row can hold at most 26 values.
        const std::string ref = std::string(1, static_cast<char>('A' + i)) + std::to_string(number);
        // xml:space keeps leading and trailing blanks, which the tests on blank names and trimmed
        // units depend on. Values go into the XML unescaped, so they must not contain & or <.
        cells += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + values[i] + "</t></is></c>";
    }
    return cells + "</row>";
}

TEST(XlsxColumnTable, ReadsEveryColumnWithDefaults) {
    const SignalDefinitions expected{
        signal(416, false, "EngineData", "Speed", 0, 16, ByteOrder::little, true, 0.01, -40.0),
        signal(416, false, "CAN_416", "Temp", 16, 8, ByteOrder::big, true, 1.0, 0.0, 2),
        signal(0x18FF50E5, true, "Ext", "Mode", 0, 4, ByteOrder::little, false, 1.0, 0.0, std::nullopt, true),
        signal(257, true, "Flags", "A", 0, 1, ByteOrder::little, true, 0.5, 0.001, 3, true),
        signal(258, false, "Flags", "B", 1, 1, ByteOrder::little, false, 1.0, 0.0),
        signal(259, false, "CAN_259", "C", 7, 2, ByteOrder::big, false, 1.0, 0.0),
    };
    EXPECT_EQ(parse_xlsx(data_path("xlsx/table_basic.xlsx")), expected);
}

TEST(XlsxColumnTable, ReadsTheActiveSheet) {
    // The expected list has exactly one element, so a signal picked up from any other sheet would
    // fail the comparison.
    EXPECT_EQ(parse_xlsx(data_path("xlsx/table_active_second.xlsx")),
              SignalDefinitions{signal(16, false, "CAN_0x10", "Active", 0, 8, ByteOrder::little, false, 1.0, 0.0)});
}

TEST(XlsxColumnTable, ReadsLibreOfficeFormulasBooleansAndCsvImports) {
    // Both signals have identifier 512 and differ in is_extended, so they belong to two messages.
    // Factors are compared exactly; 0.015625 is 1/64, which a double holds without rounding.
    EXPECT_EQ(
        parse_xlsx(data_path("xlsx/lo_table.xlsx")),
        (SignalDefinitions{signal(512, true, "Chassis", "WheelSpeed", 16, 16, ByteOrder::little, false, 0.015625, -0.5),
                           signal(512, false, "CAN_512", "YawRate", 7, 12, ByteOrder::big, false, 1.0, 0.0)}));
    EXPECT_EQ(parse_xlsx(data_path("xlsx/lo_csv_table.xlsx")),
              (SignalDefinitions{
                  signal(416, false, "CAN_0x1A0", "Speed", 0, 16, ByteOrder::little, true, 0.01, 0.0),
                  signal(416, false, "CAN_0x1A0", "Mux", 16, 4, ByteOrder::little, false, 1.0, 0.0, std::nullopt, true),
                  signal(416, false, "CAN_0x1A0", "MuxedA", 20, 8, ByteOrder::big, true, 0.5, -10.0, 1)}));
}

TEST(XlsxProtocolMatrix, ReadsAMatrixOnANonActiveSecondSheet) {
    // The last two signals share identifier 291 but get the names CAN_291 and CAN_291.0: the
    // number is normalised for the identifier, while the generated name keeps the text form.
    const SignalDefinitions expected{
        signal(0x18FF50E5, true, "EEC1", "EngSpeed", 24, 16, ByteOrder::little, false, 0.125, 0.0),
        signal(0x18FF50E5, true, "EEC1", "Torque", 7, 16, ByteOrder::big, true, 1.0, -125.0),
        signal(0x123, false, "VCU", "Gear", 7, 16, ByteOrder::big, true, 1.0, 0.0),
        signal(0x124, true, "BMS", "Soc", 7, 8, ByteOrder::big, false, 0.5, 0.0),
        signal(291, false, "CAN_291", "ById", 0, 8, ByteOrder::little, false, 1.0, 0.0),
        signal(291, false, "CAN_291.0", "ByFloatId", 8, 8, ByteOrder::little, false, 1.0, 0.0),
    };
    EXPECT_EQ(parse_xlsx(data_path("xlsx/matrix_second_sheet.xlsx")), expected);
}

TEST(XlsxProtocolMatrix, ReadsLibreOfficeSharedRichTextAndFormulaCells) {
    const SignalDefinitions expected{
        signal(0x3A0, false, "Body", "DoorState", 16, 2, ByteOrder::little, false, 0.01, 0.0),
        signal(0x3A0, false, "Body", "WindowPos", 7, 16, ByteOrder::big, true, 0.1, -40.0),
        signal(0x18FF50E5, true, "Diag", "Counter", 7, 4, ByteOrder::big, false, 1.0, 0.0),
    };
    EXPECT_EQ(parse_xlsx(data_path("xlsx/lo_matrix.xlsx")), expected);
}

TEST(XlsxProtocolMatrix, ReadsAShortRowAsEmptyPastItsEnd) {
    test::TempDir dir;
    const std::string path = dir.file("short.xlsx");
    const auto text = [](const char* ref, const char* value) {
        return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    std::string header = "<row r=\"1\">";
    const char* names[] = {"Msg ID",    "Msg Name",   "Frame Format", "SignalName", "Byte Order",
                           "Start Bit", "Bit Length", "Date Type",    "Resolution", "Offset"};
    // The index gives the column letters A to J, so the bound has to follow the number of
    // headings.
    for (int i = 0; i < 10; ++i) header += text((std::string(1, static_cast<char>('A' + i)) + "1").c_str(), names[i]);
    header += "</row>";
    // Row 2 ends at "Offset"; its missing trailing cells are never read.
    test::write_zip(path, test::single_sheet(header + "<row r=\"2\">" + text("A2", "0x7") + text("D2", "S") +
                                             "<c r=\"F2\"><v>3</v></c><c r=\"G2\"><v>5</v></c>"
                                             "<c r=\"I2\"><v>2</v></c><c r=\"J2\"><v>1</v></c></row>"));
    // The cells left out inside the row take defaults: no name gives CAN_0x7, no byte order gives
    // little-endian and no data type gives unsigned. With no frame format, 7 counts as a standard
    // identifier.
    EXPECT_EQ(parse_xlsx(path),
              SignalDefinitions{signal(7, false, "CAN_0x7", "S", 3, 5, ByteOrder::little, false, 2.0, 1.0)});
}

// Without a frame format the identifier decides: 0x7FF is the last standard one.
TEST(XlsxProtocolMatrix, IdentifiersAbove0x7FFAreExtended) {
    test::TempDir dir;
    const auto text = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    std::string rows = "<row r=\"1\">";
    const char* names[] = {"Msg ID",    "Msg Name",   "Frame Format", "SignalName", "Byte Order",
                           "Start Bit", "Bit Length", "Date Type",    "Resolution", "Offset"};
    for (int i = 0; i < 10; ++i) rows += text(std::string(1, static_cast<char>('A' + i)) + "1", names[i]);
    rows += "</row>";
    const char* ids[] = {"0x7FE", "0x7FF", "0x800", "0x801"};
    for (int i = 0; i < 4; ++i) {
        // The identifiers go into rows 2 to 5, below the headings. No cell is written in column C,
        // the frame format, so that the identifier alone has to decide.
        const std::string r = std::to_string(i + 2);
        rows += "<row r=\"" + r + "\">" + text("A" + r, ids[i]) + text("B" + r, "M" + r) + text("D" + r, "S") +
                "<c r=\"F" + r + "\"><v>0</v></c><c r=\"G" + r + "\"><v>8</v></c><c r=\"I" + r +
                "\"><v>1</v></c><c r=\"J" + r + "\"><v>0</v></c></row>";
    }
    test::write_zip(dir.file("ids.xlsx"), test::single_sheet(rows));
    const SignalDefinitions definitions = parse_xlsx(dir.file("ids.xlsx"));
    ASSERT_EQ(definitions.size(), 4u);
    // 0x7FE and 0x7FF fit into the 11 bits of a standard identifier, while 0x800 needs a twelfth.
    // Testing two values on each side fixes the limit exactly.
    EXPECT_FALSE(definitions[0].is_extended);
    EXPECT_FALSE(definitions[1].is_extended);
    EXPECT_TRUE(definitions[2].is_extended);
    EXPECT_TRUE(definitions[3].is_extended);
}

// A message-name cell of blanks only names nothing: the message gets the "CAN_" name of its ID,
// in both layouts.
TEST(XlsxDefinitions, BlankMessageNameTakesTheIdName) {
    test::TempDir dir;
    // U+3000 is the ideographic space, which takes several bytes in UTF-8, so trimming ASCII
    // blanks alone would leave it as a name.
    for (const char* blank : {"  ", "\t", "\u3000"}) {
        const std::string table = dir.file("table.xlsx");
        test::write_zip(table, test::single_sheet(row(1, {"message_id", "message_name", "signal_name", "start_bit",
                                                          "length", "byte_order"}) +
                                                  row(2, {"0x10", blank, "S", "0", "8", "little"})));
        // The generated name keeps the ID as written, 0x10, while message_id holds its value, 16.
        // The table has no factor, offset or sign columns, so these fall back to 1, 0 and
        // unsigned.
        EXPECT_EQ(parse_xlsx(table),
                  SignalDefinitions{signal(16, false, "CAN_0x10", "S", 0, 8, ByteOrder::little, false, 1.0, 0.0)});

        const std::string matrix = dir.file("matrix.xlsx");
        // Values are placed by position, so the empty strings are needed to keep the later ones
        // under their headings. Unlike the short row above, these cells exist but are empty, and
        // the result is the same.
        test::write_zip(matrix,
                        test::single_sheet(row(1, {"Msg ID", "Msg Name", "Frame Format", "SignalName", "Byte Order",
                                                   "Start Bit", "Bit Length", "Date Type", "Resolution", "Offset"}) +
                                           row(2, {"0x7", blank, "", "S", "", "3", "5", "", "2", "1"})));
        EXPECT_EQ(parse_xlsx(matrix),
                  SignalDefinitions{signal(7, false, "CAN_0x7", "S", 3, 5, ByteOrder::little, false, 2.0, 1.0)});
    }
}

// A "unit" column (a heading starting "unit" in a matrix) gives each signal its unit, trimmed;
// without one, and in an empty cell, a signal has none.
TEST(XlsxDefinitions, ReadTheUnitColumnInBothLayouts) {
    test::TempDir dir;
    const std::string table = dir.file("table.xlsx");
    // The heading is written " Unit ", so matching has to ignore the blanks around it and its
    // case.
    test::write_zip(
        table, test::single_sheet(row(1, {"message_id", "signal_name", "start_bit", "length", "byte_order", " Unit "}) +
                                  row(2, {"0x10", "Speed", "0", "8", "little", " km/h "}) +
                                  row(3, {"0x10", "Mode", "8", "8", "little", ""})));
    const SignalDefinitions from_table = parse_xlsx(table);
    ASSERT_EQ(from_table.size(), 2u);
    EXPECT_EQ(from_table[0].unit, "km/h");
    EXPECT_EQ(from_table[1].unit, "");

    const std::string matrix = dir.file("matrix.xlsx");
    // Row 3 has no ID of its own and still yields a signal, because a matrix row without one
    // belongs to the message above it. Its unit cell holds only blanks, which trims to no unit.
    test::write_zip(matrix, test::single_sheet(
                                row(1, {"Msg ID", "Msg Name", "Frame Format", "SignalName", "Byte Order", "Start Bit",
                                        "Bit Length", "Date Type", "Resolution", "Offset", "Unit (physical)"}) +
                                row(2, {"0x7", "M", "", "Temp", "", "0", "8", "", "1", "-40", "°C"}) +
                                row(3, {"", "", "", "Raw", "", "8", "8", "", "1", "0", "  "})));
    const SignalDefinitions from_matrix = parse_xlsx(matrix);
    ASSERT_EQ(from_matrix.size(), 2u);
    EXPECT_EQ(from_matrix[0].unit, "°C");
    EXPECT_EQ(from_matrix[1].unit, "");

    // The layouts without the column (the tests above) read every signal with no unit.
    for (const SignalDefinition& definition : parse_xlsx(data_path("xlsx/table_basic.xlsx")))
        EXPECT_EQ(definition.unit, "");
}

// One workbook that must be refused, with the complete text of the error it has to cause.
struct FailureCase {
    const char* file;
    std::string message;  // "{path}" stands for the fixture's path
};

// Holds no state; it only gives the parameterised test its FailureCase through GetParam.
class XlsxFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(XlsxFailure, StopsWithTheMessage) {
    const std::string path = data_path(std::string("xlsx/") + GetParam().file);
    std::string expected = GetParam().message;
    // The fixture's location is known only at run time, so it is filled in here. The 6 is the
    // length of "{path}"; only the first occurrence is replaced, and messages without one stay
    // unchanged.
    if (const auto at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path);
    try {
        parse_xlsx(path);
        // Reached only when parsing succeeds. Without it, a workbook that is wrongly accepted
        // would pass the test, since the comparison sits in the catch block.
        ADD_FAILURE() << "no failure";
    } catch (const ValueError& error) {
        test::expect_catalogue_says_message(error);
        EXPECT_EQ(std::string(error.what()), expected);
    }
}

// A new case needs its workbook in the xlsx directory and a file name that is unique up to the
// first dot, because the test's name is derived from it and GoogleTest requires distinct names.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, XlsxFailure,
    testing::Values(FailureCase{"err_no_header.xlsx", "XLSX 没有表头"},
                    FailureCase{"err_header_only.xlsx", "未在 {path} 中找到信号定义"},
                    FailureCase{"err_byte_order.xlsx", "XLSX 第 2 行 byte_order 只能是 little 或 big"},
                    FailureCase{"err_missing_column.xlsx", "XLSX 第 2 行缺少必填列 signal_name"},
                    FailureCase{"err_blank_required.xlsx", "XLSX 第 3 行缺少必填列 message_id"},
                    FailureCase{"err_bit_range.xlsx", "XLSX 第 2 行 start_bit 必须非负且 length 必须大于 0"},
                    FailureCase{"err_start_bit_text.xlsx", "XLSX 第 2 行 start_bit 不是有效的整数：abc"},
                    FailureCase{"err_id_leading_zero.xlsx", "报文 ID 无效：0416"},
                    FailureCase{"err_factor_text.xlsx", "XLSX 第 2 行 factor 不是有效的数值：x"},
                    FailureCase{"matrix_err_header_only.xlsx", "未在 {path} 的协议矩阵中找到信号定义"},
                    FailureCase{"matrix_err_signal_name.xlsx", "协议矩阵缺少 signalname 列"},
                    FailureCase{"matrix_err_start_byte.xlsx", "协议矩阵第 5 行 Start Byte=1 与 Start Bit=7 不一致"},
                    FailureCase{"matrix_err_no_message.xlsx", "协议矩阵第 2 行信号缺少所属报文 ID"},
                    FailureCase{"matrix_err_lsb_bound.xlsx", "Motorola LSB 信号超出报文起始边界"},
                    FailureCase{"matrix_err_lsb_length.xlsx", "起始位必须非负且长度必须大于 0"},
                    FailureCase{"matrix_err_bit_range.xlsx",
                                "协议矩阵第 2 行 Start Bit 必须非负且 Bit Length 必须大于 0"},
                    FailureCase{"matrix_err_blank_id.xlsx", "报文 ID 不能为空"},
                    FailureCase{"matrix_err_empty_resolution.xlsx", "协议矩阵第 3 行 Resolution 不能为空"}),
    [](const testing::TestParamInfo<FailureCase>& test) {
        std::string name = test.param.file;
        // Cuts the extension, since GoogleTest does not allow a dot in a parameter name.
        name = name.substr(0, name.find('.'));
        for (char& c : name) {
            // GoogleTest advises against underscores in test names because it uses them itself to
            // join names. err_no_header.xlsx thus becomes errXnoXheader.
            if (c == '_') c = 'X';
        }
        return name;
    });

// A plain TEST can share the name of the parameterised class because GoogleTest registers the
// instantiated suite with its prefix, as Fixtures/XlsxFailure. The rule that one suite uses one
// fixture class is therefore kept.
TEST(XlsxFailure, ContainerFailuresReachTheCaller) {
    test::TempDir dir;
    // A missing file keeps its own error type, so callers can tell it from a file that exists but
    // is not a workbook.
    EXPECT_THROW(parse_xlsx(dir.file("absent.xlsx")), FileNotFoundError);
    const std::string path = dir.write("fake.xlsx", "not a zip");
    try {
        parse_xlsx(path);
        ADD_FAILURE();
    } catch (const ValueError& error) {
        test::expect_catalogue_says_message(error);
        // rfind with position 0 can match only at the start, so this is a prefix test. The reason
        // after the colon is left open.
        EXPECT_EQ(std::string(error.what()).rfind(path + " 不是有效的 XLSX 文件：", 0), 0u);
    }
}

}  // namespace
}  // namespace tolvane
