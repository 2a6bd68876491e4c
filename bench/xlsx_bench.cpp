// Reading XLSX definition workbooks of 20 000 signal rows (a protocol matrix on a second,
// non-active sheet and a column table). The workbooks are generated with openpyxl by
// bench/xlsx_make_workbooks.py into the working folder on first use.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "definitions/xlsx_definitions.hpp"

namespace {

std::string workbook(const char* name) {
    if (!std::filesystem::exists(name)) {
        const std::string command =
            std::string("/usr/bin/python3 \"") + TOLVANE_SOURCE_ROOT + "/bench/xlsx_make_workbooks.py\" .";
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(name)) {
            throw std::runtime_error("could not generate the benchmark workbooks");
        }
    }
    return name;
}

void read_workbook(benchmark::State& state, const char* name) {
    const std::string path = workbook(name);
    std::size_t signals = 0;
    for (auto _ : state) {
        const tolvane::SignalDefinitions definitions = tolvane::parse_xlsx(path);
        signals = definitions.size();
        benchmark::DoNotOptimize(definitions.data());
    }
    state.counters["signals"] = static_cast<double>(signals);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_ParseProtocolMatrix(benchmark::State& state) { read_workbook(state, "xlsx_bench_matrix.xlsx"); }
void BM_ParseColumnTable(benchmark::State& state) { read_workbook(state, "xlsx_bench_table.xlsx"); }

}  // namespace

BENCHMARK(BM_ParseProtocolMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseColumnTable)->Unit(benchmark::kMillisecond);
