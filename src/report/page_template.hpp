#pragma once
// Fills "{{name}}" fields of a text resource without copying: the result is the
// template's own text between fields and the fields' values, in order.
#include <functional>
#include <string_view>
#include <vector>

namespace tolvane {

// `field` gives the value of a field by name; the values must outlive the result.
// A "{{" without its "}}" is a RuntimeError (the template is ours, so that is a defect).
std::vector<std::string_view> expand_template(std::string_view text,
                                              const std::function<std::string_view(std::string_view)>& field);

}  // namespace tolvane
