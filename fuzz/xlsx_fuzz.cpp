// Feeds arbitrary bytes to the XLSX definition reader as a workbook file: every input must
// end in signals or in one of the program's errors, never a crash, hang or runaway memory.
// Inputs starting with "PK" are written as they are; any other input is split at NUL bytes
// into worksheet, shared strings and (optionally) workbook XML and packed into a valid ZIP
// container, so that mutations reach the XML instead of dying on ZIP checksums.
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.hpp"
#include "definitions/xlsx_definitions.hpp"

namespace {

const char* const ROOT_RELS =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
const char* const WORKBOOK_RELS =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
const char* const WORKBOOK =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><bookViews>"
    "<workbookView activeTab=\"0\"/></bookViews><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>"
    "<sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";

void write_parts(const std::string& path, std::string_view input) {
    std::vector<std::string> pieces(1);
    for (const char c : input) {
        if (c == '\0' && pieces.size() < 4) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    pieces.resize(4);
    const std::string sheet2 = pieces[3].empty() ? pieces[0] : pieces[3];
    const std::vector<std::pair<std::string, std::string>> parts{
        {"_rels/.rels", ROOT_RELS},
        {"xl/_rels/workbook.xml.rels", WORKBOOK_RELS},
        {"xl/workbook.xml", pieces[2].empty() ? WORKBOOK : pieces[2]},
        {"xl/worksheets/sheet1.xml", pieces[0]},
        {"xl/worksheets/sheet2.xml", sheet2},
        {"xl/sharedStrings.xml", pieces[1]}};
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) __builtin_trap();
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) __builtin_trap();
    }
    if (zip_close(archive) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/xlsx_fuzz_" + std::to_string(getpid()) + ".xlsx";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PK")) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));
    } else {
        write_parts(path, input);
    }
    try {
        const tolvane::SignalDefinitions definitions = tolvane::parse_xlsx(path);
        if (definitions.empty()) __builtin_trap();  // an empty result must be an error instead
    } catch (const tolvane::Error&) {
    }
    return 0;
}
