// Writes the report of a log as the command line does, but with every trace in plain JSON
// columns: the browser tests compare the packed form of large traces with it.
//   plain_report LOG DEFINITION SIGNALS OUTPUT [--relative-time]
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_io.hpp"
#include "decoding/decoder.hpp"
#include "definitions/load_definitions.hpp"
#include "log_readers/log_files.hpp"
#include "report/write_html.hpp"

int main(int argc, char** argv) {
    using namespace tolvane;
    if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "--relative-time")) {
        std::cerr << "usage: plain_report LOG DEFINITION SIGNALS OUTPUT [--relative-time]\n";
        return 2;
    }
    try {
        const std::string log = argv[1];
        const SignalDefinitions definitions = load_definitions(argv[2]);
        std::vector<std::string> names;
        std::istringstream list(argv[3]);
        for (std::string name; std::getline(list, name, ',');) names.push_back(name);
        const SignalDefinitions selected = select_signals(definitions, names);
        DecodeOptions options;
        options.definitions = &definitions;
        const SampleSeries samples = decode_log(log, selected, options);
        const std::optional<DateTime> start = argc == 6 ? std::nullopt : parse_log_start_time(log);
        write_html(argv[4], samples, "CAN signals: " + file_name(log), start, Language::zh_cn,
                   definition_texts_of(selected), SampleForm::plain);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
