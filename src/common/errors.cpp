#include "common/errors.hpp"

#include <typeinfo>

namespace tolvane {

std::string failure_text(const std::exception& error) {
    std::string message = error.what();
    if (!message.empty()) return message;
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->kind();
    return typeid(error).name();
}

}  // namespace tolvane
