#include "definitions/xlsx_definitions.hpp"

#include "common/errors.hpp"

namespace tolvane {

SignalDefinitions parse_xlsx(const std::string&) { throw RuntimeError("XLSX 定义文件暂不支持"); }

}  // namespace tolvane
