#include "report/write_html.hpp"

#include "common/errors.hpp"

namespace tolvane {

void write_html(const std::string&, const SampleSeries&, const std::string&, const std::optional<DateTime>&,
                const std::string&) {
    throw RuntimeError("report writer not built yet");
}

}  // namespace tolvane
