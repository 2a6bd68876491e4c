#include "log_readers/blf_frames.hpp"

#include "common/errors.hpp"

namespace tolvane {

FrameSourcePtr parse_blf(const std::string&, ProgressCallback) { throw RuntimeError("解析 BLF 日志需要安装 blf"); }
std::optional<DateTime> parse_blf_start_time(const std::string&) { throw RuntimeError("解析 BLF 日志需要安装 blf"); }

}  // namespace tolvane
