#pragma once
// The --definition values: one file for every channel, and files of single channels.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane::cli {

struct DefinitionFiles {
    std::optional<std::string> every_channel;                                // "--definition FILE"
    std::array<std::optional<std::string>, kDefinitionChannels> by_channel;  // "--definition N=FILE", at N - 1

    bool per_channel() const;
    // Every file given, the one for every channel first, then by channel.
    std::vector<std::string> paths() const;
};

// Reads the values in order: "N=FILE" (N from 1 to 8) gives CAN N its own file, any other
// value is the file for every channel; a value that names an existing file is that file,
// even when it looks like "N=FILE". Of two files for every channel the later counts, as for
// any option given twice; throws ArgumentError for a channel outside 1 to 8 and for a
// channel given two files of its own.
DefinitionFiles read_definition_values(const std::vector<std::string>& values);

// Every definition of every file, the one for every channel first, then by channel; those of a
// channel's own file carry that channel.
SignalDefinitions load_definition_files(const DefinitionFiles& files);

}  // namespace tolvane::cli
