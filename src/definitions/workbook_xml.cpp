/*
 * Loads workbook parts as XML and offers the lookups the readers share. load_xml inflates a part
 * through the archive and parses it in its own buffer; child and attribute then search by local
 * name. string_item_text gathers the text of a string item and decodes its escapes, and
 * read_relationships finds the parts a given part refers to, with targets resolved to archive
 * names.
 */
#include "definitions/workbook_xml.hpp"

#include <cstring>

#include "definitions/workbook_archive.hpp"

namespace tolvane::xlsx {
namespace {

// By default pugixml drops text made of white space alone. The extra flag keeps it where it is an
// element's sole child, so <t> </t> remains a blank while indentation between elements still goes.
constexpr unsigned kXmlOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Handles codes up to 0xFFFF, which is all that four hex digits can give, so three bytes are
// enough: 0x4E2D becomes E4 B8 AD.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Spreadsheet text escapes characters XML cannot carry as "_xHHHH_" (UTF-16 code units).
void append_unescaped(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t mark = text.find("_x", i);
        // An escape is 7 characters long. If this mark has too few left, so has any later one, and
        // the rest is copied as it is.
        if (mark == std::string_view::npos || mark + 7 > text.size()) break;
        out.append(text.substr(i, mark - i));
        unsigned code = 0;
        bool hex = text[mark + 6] == '_';
        for (std::size_t k = mark + 2; hex && k < mark + 6; ++k) {
            const int digit = hex_digit(text[k]);
            hex = digit >= 0;
            code = code * 16 + static_cast<unsigned>(digit);
        }
        if (hex) {
            // Each unit is decoded alone, and a surrogate half has no UTF-8 form, so it becomes
            // U+FFFD.
            append_utf8(out, code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
            // Skipping the closing underscore too keeps it from opening another escape:
            // "_x005F_x000A_" decodes to the literal text "_x000A_".
            i = mark + 7;
        } else {
            // Not an escape: just "_x" is copied, so that one starting right after it, as in
            // "_x_x000A_", is still found.
            out.append(text.substr(mark, 2));
            i = mark + 2;
        }
    }
    out.append(text.substr(i));
}

// Keeps the trailing slash so that a name can be appended: "xl/workbook.xml" gives "xl/", a part
// at the root gives "".
std::string directory_of(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Joins a relationship target to the source part's folder and removes "." and "..".
std::string resolve_target(const std::string& source_part, std::string_view target) {
    // A leading slash means the target counts from the archive root. Otherwise,
    // "../tables/table1.xml" from "xl/worksheets/sheet1.xml" resolves to "xl/tables/table1.xml".
    std::string joined = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                  : directory_of(source_part) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            // A ".." with no folder left to leave is dropped, so the result stays inside the
            // archive.
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const auto& segment : segments) {
        if (!resolved.empty()) resolved += '/';
        resolved += segment;
    }
    return resolved;
}

}  // namespace

// Fills the caller's XmlPart because the parser writes into bytes and the document keeps pointers
// to it; bytes must not change while the document is in use.
void load_xml(const WorkbookArchive& archive, const std::string& part, XmlPart& out) {
    out.bytes = archive.read(part);
    const pugi::xml_parse_result result =
        out.document.load_buffer_inplace(out.bytes.data(), out.bytes.size(), kXmlOptions);
    if (!result) {
        archive.fail(
            "部件 " + part + " 不是有效的 XML（" + result.description() + "，偏移 " + std::to_string(result.offset) +
                "）",
            {"part_invalid_xml", {{"part", part}, {"reason", result.description()}, {"offset", result.offset}}});
    }
}

// "x:row" and "row" both give "row". The view points into name and lives no longer than it.
std::string_view local_name(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// Returns the first match among the direct children, or a null node. A null parent also gives a
// null node, so calls can be chained and tested once at the end.
pugi::xml_node child(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && local_name(node.name()) == name) return node;
    }
    return {};
}

pugi::xml_attribute attribute(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
        if (local_name(attr.name()) == name) return attr;
    }
    return {};
}

pugi::xml_attribute relationship_id(pugi::xml_node node) {
    for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
        const std::string_view name = attr.name();
        // The colon is required so that a plain "id" attribute on the same element is not taken
        // for the relationship id.
        if (name.find(':') != std::string_view::npos && local_name(attr.name()) == "id") return attr;
    }
    return {};
}

std::string string_item_text(pugi::xml_node item) {
    std::string raw;
    for (pugi::xml_node node = item.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        const std::string_view name = local_name(node.name());
        if (name == "t") {
            raw += node.text().get();
        } else if (name == "r") {
            raw += child(node, "t").text().get();
        }
    }
    // Most text has no escape and is returned as it is. Decoding works on the joined text, after
    // all runs are collected.
    if (raw.find("_x") == std::string::npos) return raw;
    std::string text;
    append_unescaped(text, raw);
    return text;
}

std::vector<Relationship> read_relationships(const WorkbookArchive& archive, const std::string& part) {
    const std::size_t slash = part.rfind('/');
    // "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels"; an empty part name
    // gives "_rels/.rels", those of the package itself.
    const std::string rels_part = slash == std::string::npos
                                      ? "_rels/" + part + ".rels"
                                      : part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
    std::vector<Relationship> relationships;
    if (!archive.contains(rels_part)) return relationships;
    XmlPart xml;
    load_xml(archive, rels_part, xml);
    for (pugi::xml_node node : child(xml.document, "Relationships").children()) {
        if (node.type() != pugi::node_element || local_name(node.name()) != "Relationship") continue;
        // External targets lie outside the archive, so they cannot be resolved to a part name.
        if (std::string_view(attribute(node, "TargetMode").value()) == "External") continue;
        // Targets are relative to the folder of the source part, not to the "_rels" folder they
        // are listed in.
        relationships.push_back({attribute(node, "Id").value(), attribute(node, "Type").value(),
                                 resolve_target(part, attribute(node, "Target").value())});
    }
    return relationships;
}

bool has_type(const Relationship& relationship, std::string_view kind) {
    const std::string_view type = relationship.type;
    // The slash test stops "sheet" from matching a type ending in "/worksheet". The size test
    // comes first so that the index cannot wrap below zero.
    return type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/';
}

}  // namespace tolvane::xlsx
