#pragma once
// The signal index: every loaded definition, sorted by signal name and then message name
// (both folded to lower case; equal ones keep file order), with its three column texts
// and its search text ready, so a search is one substring test per definition.
#include <string>
#include <string_view>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane::app {

// The texts of one list row: signal ("CAN 2: Speed" for a channel's own file), message and
// "0x" with the identifier in upper-case hex.
struct SignalRow {
    std::string signal;
    std::string message;
    std::string can_id;
};

SignalRow signal_row(const SignalDefinition& definition);

class SignalIndex {
public:
    // Replaces the index with `definitions`.
    void assign(const SignalDefinitions& definitions);

    std::size_t size() const { return sorted_.size(); }
    // By sorted position (a row's place among all definitions, shown or not).
    const SignalDefinition& definition(std::size_t position) const { return sorted_[position]; }
    const SignalRow& row(std::size_t position) const { return rows_[position]; }

    // The sorted positions whose search text (the channel of a channel's own file, key,
    // message name and hex identifier, lower case) contains `query` lower-cased and trimmed of Unicode white space (an
    // ideographic or no-break space too); all of them for an empty query.
    std::vector<std::size_t> search(std::string_view query) const;

private:
    SignalDefinitions sorted_;
    std::vector<SignalRow> rows_;
    std::vector<std::string> haystacks_;
};

}  // namespace tolvane::app
