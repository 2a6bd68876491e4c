/*
 * Turns a map from part name to content into a ZIP file and supplies small functions that generate
 * the XML parts of a workbook. A test usually starts from single_sheet, edits or removes entries
 * in the returned map, and passes it to write_zip. The generators agree on relationship IDs of the
 * form rId<n>, which tie the sheets in the workbook part to their targets. Text is inserted into
 * the XML unescaped, so tests can supply raw markup and must escape plain text themselves.
 */
#pragma once
// Builds small .xlsx containers part by part, for workbooks that no spreadsheet writer
// produces: corrupt, hostile or unusual ones.
#include <zip.h>

#include <map>
#include <stdexcept>
#include <string>

namespace tolvane::test {

using Parts = std::map<std::string, std::string>;

inline void write_zip(const std::string& path, const Parts& parts) {
    int error = 0;
    // Truncation discards whatever the path held before, so tests can write to one name
    // repeatedly.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed");
    for (const auto& [name, content] : parts) {
        // The final 0 tells libzip not to free the buffer. It does not copy the bytes either and
        // reads them during zip_close, so parts must stay alive and unchanged until then; holding
        // it by reference for the whole function ensures that.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            // libzip takes over the source when the add succeeds. On failure it still belongs to
            // this function and is freed before the archive is discarded.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("zip_file_add failed");
        }
    }
    // The file is written at this point, so errors such as an unwritable directory can first
    // appear here.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

inline const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Used in two ways: as the namespace of the r:id attribute, and as the stem to which "/worksheet",
// "/sharedStrings" or "/officeDocument" is added to form a relationship type.
inline const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string root_rels(const std::string& workbook_target = "xl/workbook.xml") {
    return std::string(
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"") +
           kRelNs + "/officeDocument\" Target=\"" + workbook_target + "\"/></Relationships>";
}

// A workbook whose sheets are (name, target) pairs, each with relationship rId<n>.
inline std::string workbook_xml(const std::map<int, std::string>& sheet_names, int active_tab = -1) {
    std::string xml = std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
    // A negative tab leaves out the bookViews element entirely, which is different from naming tab
    // 0.
    if (active_tab >= 0)
        xml += "<bookViews><workbookView activeTab=\"" + std::to_string(active_tab) + "\"/></bookViews>";
    xml += "<sheets>";
    // The map iterates by ascending key, so the IDs decide the sheet order. The same key serves as
    // sheetId and as the number in rId<n>, and must also appear in workbook_rels.
    for (const auto& [id, name] : sheet_names) {
        xml += "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(id) + "\" r:id=\"rId" + std::to_string(id) +
               "\"/>";
    }
    return xml + "</sheets></workbook>";
}

// Workbook relationships: rId<n> -> worksheet target, plus the shared strings when given.
inline std::string workbook_rels(const std::map<int, std::string>& targets, const std::string& shared_strings = "") {
    std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, target] : targets) {
        xml += std::string("<Relationship Id=\"rId") + std::to_string(id) + "\" Type=\"" + kRelNs +
               "/worksheet\" Target=\"" + target + "\"/>";
    }
    if (!shared_strings.empty()) {
        // The ID "rIdS" cannot collide with a worksheet's, whose suffix is a number.
        xml += std::string("<Relationship Id=\"rIdS\" Type=\"") + kRelNs + "/sharedStrings\" Target=\"" +
               shared_strings + "\"/>";
    }
    return xml + "</Relationships>";
}

inline std::string sheet_xml(const std::string& sheet_data) {
    // The data lands inside sheetData as it is given, so callers pass complete row elements.
    return std::string("<worksheet xmlns=\"") + kMainNs + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>";
}

inline std::string shared_strings_xml(const std::string& items) {
    return std::string("<sst xmlns=\"") + kMainNs + "\">" + items + "</sst>";
}

// A one-sheet workbook with the given sheet data and shared-string items.
inline Parts single_sheet(const std::string& sheet_data, const std::string& string_items = "") {
    // The worksheet target is relative to the workbook's folder: "worksheets/sheet1.xml" means the
    // part xl/worksheets/sheet1.xml added below. A test that renames the part has to change both.
    Parts parts{{"_rels/.rels", root_rels()},
                {"xl/workbook.xml", workbook_xml({{1, "Sheet1"}})},
                {"xl/_rels/workbook.xml.rels",
                 workbook_rels({{1, "worksheets/sheet1.xml"}}, string_items.empty() ? "" : "sharedStrings.xml")},
                {"xl/worksheets/sheet1.xml", sheet_xml(sheet_data)}};
    // The table and its relationship depend on the same condition, so by default they appear
    // together or not at all.
    if (!string_items.empty()) parts["xl/sharedStrings.xml"] = shared_strings_xml(string_items);
    return parts;
}

}  // namespace tolvane::test
