#pragma once
// "VAL_ <message id> <signal> (<value> "<text>")* ;" statements of a DBC file: the texts
// of a status signal's raw values. A statement may span lines; one that does not read
// cleanly is skipped, as the reader skips every other line it does not use.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane {

struct DbcValueStatement {
    MessageIdentity message;
    std::string signal_name;
    ValueTable table;
};

// The statement in `text` (from "VAL_" through its ";"), or nothing when it is malformed
// or names no message (environment variable tables have no identifier).
std::optional<DbcValueStatement> parse_value_statement(std::string_view text);

// Gathers statements line by line, joining the lines of one statement.
class DbcValueStatements {
public:
    // Whether `line` belongs to a value statement (its first line or a later one). A line
    // that cannot continue the open statement drops it and is returned to the caller.
    bool take(std::string_view line);

    // A line of another kind (a message or a signal) ends any open statement unread.
    void interrupt();

    // Attaches the tables to the signals they name; for a raw value given twice, the
    // later text wins.
    void attach_to(SignalDefinitions& signals) const;

private:
    void finish();

    std::string pending_;
    bool open_ = false;
    std::vector<DbcValueStatement> statements_;
};

// The identity of a DBC message identifier: the digits taken modulo 2^32, bit 31 marking
// an extended identifier, reduced to 29 bits.
MessageIdentity dbc_message_identity(std::string_view digits);

}  // namespace tolvane
