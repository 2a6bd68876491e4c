#pragma once
// XML parts of a workbook. Elements and attributes are matched by local name so that any
// namespace prefix a writer chooses works; DOCTYPE declarations are skipped and entity
// references other than the predefined ones stay unexpanded text.
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace tolvane::xlsx {

class WorkbookArchive;

struct XmlPart {
    std::string bytes;  // parsed in place: the document's strings point into it
    pugi::xml_document document;
};

// Reads and parses `part`; malformed XML raises ValueError naming the file and the part.
void load_xml(const WorkbookArchive& archive, const std::string& part, XmlPart& out);

std::string_view local_name(const char* name);
pugi::xml_node child(pugi::xml_node parent, std::string_view name);
pugi::xml_attribute attribute(pugi::xml_node node, std::string_view name);
// The relationship id attribute ("r:id" under whatever prefix).
pugi::xml_attribute relationship_id(pugi::xml_node node);

// Text of a string item (<si> or <is>): its own <t> and the <t> of every rich-text run,
// joined; phonetic runs are left out and "_xHHHH_" escapes decoded.
std::string string_item_text(pugi::xml_node item);

struct Relationship {
    std::string id;
    std::string type;    // full type URI
    std::string target;  // resolved part name, no leading slash
};

// Relationships of `part` from its "_rels/<name>.rels" part; none when that part is absent.
std::vector<Relationship> read_relationships(const WorkbookArchive& archive, const std::string& part);

// True when the relationship type URI ends with "/<kind>" (transitional and strict).
bool has_type(const Relationship& relationship, std::string_view kind);

}  // namespace tolvane::xlsx
