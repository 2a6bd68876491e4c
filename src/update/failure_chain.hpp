#pragma once
// A failure with every cause nested in it, for the application log: one line per
// failure, outermost first, each as "Kind: message", each cause on a line beginning
// "原因：". Messages are shortened, since a manifest's texts may be of any length.
#include <exception>
#include <string>

namespace tolvane {

std::string failure_chain(const std::exception& error);
// The same for whatever `failure` holds; what is no std::exception is the catalogue's
// unknown failure.
std::string failure_chain(std::exception_ptr failure);

}  // namespace tolvane
