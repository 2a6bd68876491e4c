/*
 * Picks the reader for a definition file by its extension alone and returns that reader's result;
 * the two public entries differ only in the text and key of the refusal.
 */
#include "definitions/load_definitions.hpp"

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "definitions/dbc_reader.hpp"
#include "definitions/xlsx_definitions.hpp"

namespace tolvane {
namespace {

SignalDefinitions load_by_extension(const std::string& path, const char* refusal, std::string_view refusal_key) {
    const std::string extension = lower_extension(path);
    if (extension == ".dbc") return parse_dbc(path);
    if (extension == ".xlsx") return parse_xlsx(path);
    // Any other extension ends here without a reader being tried.
    throw ValueError(refusal, {refusal_key});
}

}  // namespace

SignalDefinitions load_definitions(const std::string& path) {
    return load_by_extension(path, "定义文件只支持 .dbc 或 .xlsx", "definition_file_kind");
}

namespace app {
SignalDefinitions load_definitions(const std::string& path) {
    return load_by_extension(path, "协议文件只支持 .dbc 或 .xlsx", "protocol_file_kind");
}
}  // namespace app

}  // namespace tolvane
