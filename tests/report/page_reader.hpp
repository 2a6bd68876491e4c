#pragma once
// Reads a written report back for the tests: its start tags (with attributes and the
// text up to the next tag), and the JSON values placed in its scripts.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tolvane::test {

struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;  // values as written (still escaped)
    std::string text;                               // raw text up to the next tag
    bool has(const std::string& attribute) const { return attributes.count(attribute) != 0; }
    std::string attr(const std::string& attribute) const {
        auto it = attributes.find(attribute);
        return it == attributes.end() ? std::string() : it->second;
    }
};

inline bool is_raw_text(const std::string& name) {
    return name == "script" || name == "style" || name == "title" || name == "textarea";
}

// Start tags in document order; raw-text elements keep their whole content as text.
inline std::vector<Tag> scan_tags(std::string_view page) {
    std::vector<Tag> tags;
    std::size_t i = 0;
    while ((i = page.find('<', i)) != std::string_view::npos) {
        if (page.substr(i, 2) == "</" || page.substr(i, 2) == "<!") {
            i = page.find('>', i) + 1;
            continue;
        }
        Tag tag;
        std::size_t j = i + 1;
        while (j < page.size() && page[j] != ' ' && page[j] != '>') tag.name += page[j++];
        while (j < page.size() && page[j] != '>') {
            while (page[j] == ' ' || page[j] == '\n') ++j;
            if (page[j] == '>') break;
            std::string name;
            while (page[j] != '=' && page[j] != ' ' && page[j] != '>') name += page[j++];
            std::string value;
            if (page[j] == '=') {
                const auto close = page.find('"', j + 2);
                value = std::string(page.substr(j + 2, close - j - 2));
                j = close + 1;
            }
            tag.attributes[name] = value;
        }
        const std::size_t content = j + 1;
        const bool raw = is_raw_text(tag.name);
        std::size_t end;
        if (raw) {
            end = page.find("</" + tag.name, content);
        } else {
            end = page.find('<', content);
        }
        tag.text = std::string(page.substr(content, end - content));
        tags.push_back(std::move(tag));
        i = raw ? end : content;
    }
    return tags;
}

inline std::vector<Tag> tags_with(const std::vector<Tag>& tags, const std::string& attribute) {
    std::vector<Tag> found;
    for (const auto& tag : tags)
        if (tag.has(attribute)) found.push_back(tag);
    return found;
}

inline std::vector<Tag> tags_named(const std::vector<Tag>& tags, const std::string& name) {
    std::vector<Tag> found;
    for (const auto& tag : tags)
        if (tag.name == name) found.push_back(tag);
    return found;
}

inline std::optional<Tag> tag_with_class(const std::vector<Tag>& tags, const std::string& cls) {
    for (const auto& tag : tags)
        if (tag.attr("class") == cls) return tag;
    return std::nullopt;
}

// The text between `before` and the next `after`, from the first `before`.
inline std::string between(std::string_view text, std::string_view before, std::string_view after) {
    const auto start = text.find(before);
    if (start == std::string_view::npos) {
        ADD_FAILURE() << "missing: " << before;
        return {};
    }
    const auto from = start + before.size();
    const auto end = text.find(after, from);
    if (end == std::string_view::npos) {
        ADD_FAILURE() << "missing: " << after;
        return {};
    }
    return std::string(text.substr(from, end - from));
}

// Data, layout and config of the chart's Plotly.newPlot call.
struct DrawCall {
    std::string element_id;
    nlohmann::ordered_json data;
    nlohmann::ordered_json layout;
    nlohmann::ordered_json config;
    std::string arguments;  // as written
};

inline DrawCall read_draw_call(std::string_view page) {
    DrawCall call;
    const auto chart = page.find("<div id=\"can-scope-chart\"");  // the library's own text mentions newPlot too
    EXPECT_NE(chart, std::string_view::npos);
    call.arguments =
        between(page.substr(chart == std::string_view::npos ? 0 : chart), "Plotly.newPlot(", ");\n</script>");
    const auto all = nlohmann::ordered_json::parse("[" + call.arguments + "]");
    call.element_id = all.at(0).get<std::string>();
    call.data = all.at(1);
    call.layout = all.at(2);
    call.config = all.at(3);
    return call;
}

}  // namespace tolvane::test
