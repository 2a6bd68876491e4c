/*
 * Sorts the --definition values into a file for every channel and files of single channels, then
 * loads them into one list. Reading the values only asks whether a path exists; the contents are
 * first opened by load_definition_files. Channels count from 1 in the values and messages, but
 * from 0 as array index and in the loaded definitions.
 */
#include "cli/definition_files.hpp"

#include <filesystem>
#include <system_error>

#include "cli/argument_parser.hpp"
#include "common/file_io.hpp"
#include "definitions/load_definitions.hpp"

namespace tolvane::cli {
namespace {

bool names_existing_file(const std::string& value) {
    // The overload with an error code reports a failed lookup as false instead of throwing, so the
    // value goes on to be tried as "N=FILE".
    std::error_code error;
    return std::filesystem::exists(native_path(value), error);
}

// The channel of "N=FILE" as written (digits before the first "="), or none for any other value.
std::optional<std::string> channel_digits(const std::string& value) {
    const auto equals = value.find('=');
    // "=a.dbc" and "3=" lack one side and so count as plain file names. Only the first "=" splits:
    // "3=a=b.dbc" is channel 3 with the file "a=b.dbc".
    if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) return std::nullopt;
    for (std::size_t i = 0; i < equals; ++i)
        if (value[i] < '0' || value[i] > '9') return std::nullopt;
    return value.substr(0, equals);
}

}  // namespace

bool DefinitionFiles::per_channel() const {
    for (const auto& file : by_channel)
        if (file) return true;
    return false;
}

std::vector<std::string> DefinitionFiles::paths() const {
    std::vector<std::string> all;
    if (every_channel) all.push_back(*every_channel);
    for (const auto& file : by_channel)
        if (file) all.push_back(*file);
    return all;
}

DefinitionFiles read_definition_values(const std::vector<std::string>& values) {
    DefinitionFiles files;
    for (const std::string& value : values) {
        const std::optional<std::string> digits = names_existing_file(value) ? std::nullopt : channel_digits(value);
        if (!digits) {
            files.every_channel = value;  // the later wins, as for every option given twice
            continue;
        }
        // More than two digits become 0, which the range check rejects, so std::stoi never meets a
        // number too large for int. "08" is read as 8, while "008" is refused.
        const int channel = digits->size() > 2 ? 0 : std::stoi(*digits);
        if (channel < 1 || channel > kDefinitionChannels)
            throw ArgumentError("argument --definition: invalid channel: " + *digits + " (choose from 1 to " +
                                std::to_string(kDefinitionChannels) + ")");
        std::optional<std::string>& file = files.by_channel[static_cast<std::size_t>(channel - 1)];
        // A filled slot means the channel came up before; naming the same file twice is refused as
        // well.
        if (file)
            throw ArgumentError("argument --definition: CAN " + std::to_string(channel) +
                                " is given two files: " + *file + ", " + value.substr(digits->size() + 1));
        file = value.substr(digits->size() + 1);
    }
    return files;
}

SignalDefinitions load_definition_files(const DefinitionFiles& files) {
    SignalDefinitions all;
    if (files.every_channel) all = load_definitions(*files.every_channel);
    for (int channel = 0; channel < kDefinitionChannels; ++channel) {
        const auto& file = files.by_channel[static_cast<std::size_t>(channel)];
        if (!file) continue;
        SignalDefinitions own = load_definitions(*file);
        for (SignalDefinition& definition : own) {
            // Stored from 0, so CAN 1 becomes 0, the same count run uses for the decoder's channel
            // option. It replaces whatever channel the loader set; definitions of the shared file
            // keep theirs.
            definition.channel = channel;
            all.push_back(std::move(definition));
        }
    }
    return all;
}

}  // namespace tolvane::cli
