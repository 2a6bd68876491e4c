/*
 * Opens an .xlsx package and follows its relationships: those of the package lead to the workbook
 * part, and that part's own lead to the worksheets and shared strings. The constructor gathers
 * sheet names, part names and shared strings but reads no worksheet; sheet() has a SheetLoader do
 * that on request. Rows store only some of their cells and answer for the others with one common
 * empty value.
 */
#include "definitions/workbook.hpp"

#include <algorithm>
#include <charconv>

#include "definitions/workbook_archive.hpp"
#include "definitions/workbook_sheet.hpp"
#include "definitions/workbook_xml.hpp"

namespace tolvane::xlsx {
namespace {

// Row::operator[] returns a reference to this for absent cells, so it has to outlive every row.
const CellValue kEmptyValue{};

// Empty, non-numeric or overflowing text gives the fallback, and so does a number with anything
// after it, such as "3x".
std::size_t parse_index(std::string_view text, std::size_t fallback) {
    std::size_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : fallback;
}

const Relationship* find_relationship(const std::vector<Relationship>& relationships, std::string_view id) {
    for (const auto& relationship : relationships) {
        if (relationship.id == id) return &relationship;
    }
    return nullptr;
}

}  // namespace

const CellValue& Row::operator[](std::size_t column) const {
    // Rows are usually dense, so the cell is most often at its own position.
    if (column < cells_.size() && cells_[column].column == column) return cells_[column].value;
    // The search needs cells in ascending column order. With only A and C stored, column 1 lands
    // on C, does not match and reads as empty.
    const auto found = std::lower_bound(cells_.begin(), cells_.end(), column,
                                        [](const Cell& cell, std::size_t wanted) { return cell.column < wanted; });
    return found != cells_.end() && found->column == column ? found->value : kEmptyValue;
}

// A row without stored cells counts as empty too.
bool Row::all_empty() const {
    return std::all_of(cells_.begin(), cells_.end(), [](const Cell& cell) { return cell.value.is_empty(); });
}

std::vector<CellValue> Row::values() const {
    // size() comes from the last cell, so the ascending order also keeps each index below in
    // range.
    std::vector<CellValue> values(size());
    for (const Cell& cell : cells_) values[cell.column] = cell.value;
    return values;
}

std::optional<std::vector<CellValue>> Worksheet::header() const {
    if (!header_) return std::nullopt;
    return header_->values();
}

Workbook::Workbook(const std::string& path) : archive_(std::make_unique<WorkbookArchive>(path)) {
    // The usual part name serves when no officeDocument relationship names another.
    std::string workbook_part = "xl/workbook.xml";
    for (const auto& relationship : read_relationships(*archive_, "")) {
        if (has_type(relationship, "officeDocument")) {
            workbook_part = relationship.target;
            break;
        }
    }
    if (!archive_->contains(workbook_part))
        archive_->fail("缺少工作簿部件 " + workbook_part, {"workbook_part_missing", {{"part", workbook_part}}});

    XmlPart xml;
    load_xml(*archive_, workbook_part, xml);
    const pugi::xml_node root = child(xml.document, "workbook");
    if (!root)
        archive_->fail("部件 " + workbook_part + " 不是工作簿", {"part_not_workbook", {{"part", workbook_part}}});
    const std::vector<Relationship> relationships = read_relationships(*archive_, workbook_part);

    const std::size_t active_tab =
        parse_index(attribute(child(child(root, "bookViews"), "workbookView"), "activeTab").value(), 0);
    std::size_t position = 0;
    for (pugi::xml_node node : child(root, "sheets").children()) {
        if (node.type() != pugi::node_element || local_name(node.name()) != "sheet") continue;
        const std::string name = attribute(node, "name").value();
        const Relationship* relationship = find_relationship(relationships, relationship_id(node).value());
        // The lines below dereference the pointer, so they rely on fail() not returning.
        if (!relationship) archive_->fail("工作表 " + name + " 缺少关系", {"sheet_no_relationship", {{"sheet", name}}});
        if (has_type(*relationship, "worksheet")) {
            // activeTab counts every sheet entry, but sheets_ holds only worksheets. With a
            // worksheet, a chart sheet and a worksheet, tab 2 becomes index 1. If the tab is no
            // worksheet or out of range, the first worksheet stays active.
            if (position == active_tab) active_ = sheets_.size();
            sheets_.push_back({name, relationship->target});
        }
        ++position;
    }
    if (sheets_.empty()) archive_->fail("不包含工作表", {"no_sheets"});

    auto strings = std::make_shared<std::vector<std::string>>();
    for (const auto& relationship : relationships) {
        if (!has_type(relationship, "sharedStrings")) continue;
        XmlPart table;
        load_xml(*archive_, relationship.target, table);
        for (pugi::xml_node item : child(table.document, "sst").children()) {
            if (item.type() == pugi::node_element && local_name(item.name()) == "si") {
                // Cells refer to shared strings by position, so an empty item must still take its
                // slot.
                strings->push_back(string_item_text(item));
            }
        }
        break;
    }
    // Shared ownership lets a worksheet keep the strings after the workbook is gone.
    shared_strings_ = std::move(strings);
}

// Defined here because destroying the unique_ptr needs the complete WorkbookArchive, which the
// header only declares.
Workbook::~Workbook() = default;

const std::string& Workbook::path() const { return archive_->path(); }

Worksheet Workbook::sheet(std::size_t index) const {
    const SheetEntry& entry = sheets_.at(index);
    // Checked on request, so a missing part does not keep the other worksheets from being read.
    if (!archive_->contains(entry.part))
        archive_->fail("缺少工作表 " + entry.name + " 的部件 " + entry.part,
                       {"sheet_part_missing", {{"sheet", entry.name}, {"part", entry.part}}});
    return SheetLoader(*archive_, entry.name, shared_strings_).load(entry.part);
}

}  // namespace tolvane::xlsx
