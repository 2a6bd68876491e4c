#pragma once
#include <functional>
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "decoding/sample_series.hpp"
#include "i18n/language.hpp"
#include "report/definition_texts.hpp"
#include "report/figure.hpp"

namespace tolvane {

// Writes the self-contained interactive HTML report, replacing `path`. Signals with value
// labels show their value texts, and signals with a unit show it (definition_texts_of the
// selected definitions). Large traces are
// packed (packed_samples.hpp); SampleForm::plain writes every trace in plain columns, the
// form the packed one is checked against. `check_stop` is called as the report is written and
// once more before it replaces `path`; what it throws abandons the report, leaving `path` as it was.
void write_html(const std::string& path, const SampleSeries& samples, const std::string& title,
                const std::optional<DateTime>& start_time, Language language = Language::zh_cn,
                const DefinitionTexts& definition_texts = {}, SampleForm sample_form = SampleForm::packed_when_large,
                const std::function<void()>& check_stop = {});

}  // namespace tolvane
