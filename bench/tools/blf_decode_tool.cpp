// Decodes signals from a BLF log through the fused path alone (no report), for the BLF benchmark.
//
//   blf_decode_tool LOG.blf DEFINITION.dbc Msg.Signal[,Msg.Signal...]
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "decoding/decode_blf.hpp"
#include "definitions/load_definitions.hpp"

// Loads the definitions, picks the comma-separated signals out of them, decodes the log for those
// and prints the total number of samples over all series. A wrong argument count returns 2; an
// exception from any step is printed to stderr and returns 1.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: blf_decode_tool LOG.blf DEFINITION.dbc Msg.Signal[,...]\n");
        return 2;
    }
    try {
        const tolvane::SignalDefinitions definitions = tolvane::load_definitions(argv[2]);
        std::vector<std::string> requested;
        std::stringstream names(argv[3]);
        for (std::string name; std::getline(names, name, ',');) requested.push_back(name);
        const auto selected = tolvane::select_signals(definitions, requested);
        tolvane::DecodeOptions options;
        // Only the address of the full list is handed over, so `definitions` has to outlive the
        // decode_blf call.
        options.definitions = &definitions;
        const auto series = tolvane::decode_blf(argv[1], selected, options);
        std::size_t samples = 0;
        for (const auto& entry : series.entries()) samples += entry.second.size();
        std::printf("samples=%zu\n", samples);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
