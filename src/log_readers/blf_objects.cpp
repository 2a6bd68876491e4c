// The CAN objects inside BLF containers: the object loop that the reading thread and the
// workers parsing ahead share, and the decoding of each CAN object into a record.
#include "log_readers/blf_objects.hpp"

#include <algorithm>
#include <cstring>

#include "common/errors.hpp"
#include "log_readers/blf_format.hpp"

namespace tolvane::blf {
namespace {

// CAN objects are a few hundred bytes at most; other objects are skipped without buffering.
constexpr std::uint32_t kMaxFrameObjectBytes = 64u << 10;

bool is_frame_type(std::uint32_t type) {
    switch (type) {
        case can_message:
        case can_message2:
        case can_fd_message:
        case can_fd_message64:
        case can_error:
        case can_error_ext:
        case can_fd_error64: return true;
        default: return false;
    }
}

// Files count channels from 1; 0 means none was recorded.
void channel_from_file(unsigned channel, std::optional<std::int64_t>& out) {
    if (channel == 0)
        out.reset();
    else
        out = static_cast<int>(channel) - 1;
}

void copy_payload(LogMessage& message, const std::uint8_t* data, std::size_t stored, std::size_t claimed) {
    message.length = static_cast<std::uint8_t>(std::min({stored, claimed, std::size_t{64}}));
    if (message.length) std::memcpy(message.bytes.data(), data, message.length);
}

// CAN_MESSAGE, CAN_MESSAGE2 and CAN_FD_MESSAGE begin alike: channel, flags, DLC, identifier.
std::uint32_t read_can_head(const std::uint8_t* d, LogMessage& m) {
    channel_from_file(u16(d), m.channel);
    m.is_rx = !(d[2] & kDirectionTx);
    m.is_remote_frame = d[2] & kRemoteFrame;
    m.dlc = d[3];
    return u32(d + 4);
}

void decode_object(const std::uint8_t* object, std::uint32_t object_size, const ObjectPlace& at, LogMessage& m) {
    const std::uint32_t type = u32(object + 12);
    const std::uint16_t header_size = u16(object + 4);
    const std::uint32_t flags = u32(object + kObjectFlagsOffset);
    const std::uint64_t ticks = u64(object + kObjectTimestampOffset);
    const double factor = (flags & kTimeOneNanosecond) ? 1e-9 : (flags & kTimeTenMicroseconds) ? 1e-5 : 1e-9;
    m.timestamp = at.start_timestamp + static_cast<double>(ticks) * factor;
    const std::uint8_t* d = object + header_size;
    const std::size_t body = object_size - header_size;
    auto need = [&](std::size_t size) {
        if (body < size) fail_at(at.path, "损坏：CAN 对象不完整", {"blf_can_object_incomplete"}, at.container_offset);
    };
    m.is_error_frame = false;
    m.is_remote_frame = false;
    m.is_fd = false;
    m.is_rx = true;
    m.bitrate_switch = false;
    m.error_state_indicator = false;
    std::uint32_t id = 0;
    switch (type) {
        case can_message:
        case can_message2: {
            need(kCanMessageSize);
            id = read_can_head(d, m);
            copy_payload(m, d + 8, m.is_remote_frame ? 0 : 8, m.dlc);
            break;
        }
        case can_fd_message: {
            need(kCanFdMessageHead);
            id = read_can_head(d, m);
            m.is_fd = d[13] & kFdEdl;
            m.bitrate_switch = d[13] & kFdBrs;
            m.error_state_indicator = d[13] & kFdEsi;
            copy_payload(m, d + kCanFdMessageHead, body - kCanFdMessageHead, d[14]);
            break;
        }
        case can_fd_message64: {
            need(kCanFd64Head);
            channel_from_file(d[0], m.channel);
            m.dlc = d[1];
            id = u32(d + 4);
            const std::uint32_t fd_flags = u32(d + 12);
            m.is_remote_frame = fd_flags & kFd64Remote;
            m.is_fd = fd_flags & kFd64Edl;
            m.bitrate_switch = fd_flags & kFd64Brs;
            m.error_state_indicator = fd_flags & kFd64Esi;
            m.is_rx = d[34] == 0;
            // A non-zero extended data offset (from the object's start) ends the data field early.
            const std::size_t data_start = header_size + kCanFd64Head;
            std::size_t stored = body - kCanFd64Head;
            if (const std::uint8_t ext_offset = d[35]; ext_offset != 0)
                stored = ext_offset > data_start ? std::min<std::size_t>(stored, ext_offset - data_start) : 0;
            copy_payload(m, d + kCanFd64Head, stored, d[2]);
            break;
        }
        case can_error: {
            need(2);
            m.is_error_frame = true;
            channel_from_file(u16(d), m.channel);
            m.dlc = 0;
            m.length = 0;
            break;
        }
        case can_error_ext: {
            need(4);
            m.is_error_frame = true;
            channel_from_file(u16(d), m.channel);
            m.dlc = body >= 11 ? d[10] : 0;
            id = body >= 20 ? u32(d + 16) : 0;
            m.length = 0;
            if (body >= kCanErrorExtSize) copy_payload(m, d + 24, 8, m.dlc);
            break;
        }
        case can_fd_error64: {
            need(16);
            m.is_error_frame = true;
            channel_from_file(d[0], m.channel);
            m.dlc = d[1];
            const std::uint16_t ext_flags = u16(d + 8);
            m.is_fd = ext_flags & kFdErrorEdl;
            m.bitrate_switch = ext_flags & kFdErrorBrs;
            m.error_state_indicator = ext_flags & kFdErrorEsi;
            id = u32(d + 12);
            m.length = 0;
            if (body > kCanFdError64Head) copy_payload(m, d + kCanFdError64Head, body - kCanFdError64Head, d[2]);
            break;
        }
        default: break;
    }
    m.is_extended = id & kExtendedIdFlag;
    m.arbitration_id = id & 0x1FFFFFFFu;
}

}  // namespace

[[noreturn]] void fail_at(const std::string& path, const std::string& what, KeyedText what_meaning,
                          std::uint64_t offset) {
    throw ValueError(path + " 的 BLF 数据在偏移 " + std::to_string(offset) + " 处" + what,
                     {"blf_data_problem", {{"path", path}, {"offset", offset}, {"problem", std::move(what_meaning)}}});
}

// One step of the object loop over `stream`: the next CAN record into `message`; need_more
// when the bytes end before it; at_stop at the scan's stop, an object boundary. The reading
// thread and the workers that parse ahead both read objects by this one loop.
ScanStep scan_object(const std::uint8_t* stream, ObjectScan& s, const ObjectPlace& at, LogMessage& message) {
    for (;;) {
        if (s.skip > 0) {
            const std::size_t drop = static_cast<std::size_t>(std::min<std::uint64_t>(s.skip, s.end - s.pos));
            s.pos += drop;
            s.skip -= drop;
        }
        if (s.skip == 0 && s.pos == s.stop_at) return ScanStep::at_stop;
        const std::size_t avail = s.end - s.pos;
        const std::uint8_t* object = stream + s.pos;
        if (s.skip == 0 && avail > 0 && object[0] == 0) {
            if (++s.zero_run > kMaxPadding)
                fail_at(at.path, "损坏：对象标识不是 LOBJ", {"blf_object_signature"}, at.container_offset);
            ++s.pos;
            continue;
        }
        if (s.skip > 0 || avail < kObjectBaseSize) return ScanStep::need_more;
        if (std::memcmp(object, kObjectSignature, 4) != 0)
            fail_at(at.path, "损坏：对象标识不是 LOBJ", {"blf_object_signature"}, at.container_offset);
        s.zero_run = 0;
        const std::uint16_t header_size = u16(object + 4);
        const std::uint32_t object_size = u32(object + 8);
        const std::uint32_t type = u32(object + 12);
        if (header_size < kObjectBaseSize || object_size < header_size)
            fail_at(at.path, "损坏：对象长度无效", {"blf_object_size"}, at.container_offset);
        if (!is_frame_type(type)) {
            if (avail >= object_size) {
                s.pos += object_size;
            } else {
                s.skip = object_size - avail;
                s.pos = s.end;
            }
            continue;
        }
        if (object_size > kMaxFrameObjectBytes || header_size < kObjectHeaderV1Size)
            fail_at(at.path, "损坏：CAN 对象长度无效", {"blf_can_object_size"}, at.container_offset);
        if (avail < object_size) return ScanStep::need_more;
        decode_object(object, object_size, at, message);
        s.pos += object_size;
        return ScanStep::message;
    }
}

// Where the first object that starts in a container's data probably is: the first "LOBJ" with
// a header the object loop would take. A payload may hold such bytes too; the reading thread
// uses a run only where its own reading arrives at the run's start.
std::optional<std::size_t> first_plausible_object(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + kObjectBaseSize <= size; ++i) {
        const void* found = std::memchr(data + i, kObjectSignature[0], size - kObjectBaseSize + 1 - i);
        if (!found) return std::nullopt;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        const std::uint8_t* object = data + i;
        if (std::memcmp(object, kObjectSignature, 4) != 0) continue;
        const std::uint16_t header_size = u16(object + 4);
        const std::uint32_t object_size = u32(object + 8);
        if (header_size < kObjectBaseSize || object_size < header_size) continue;
        if (is_frame_type(u32(object + 12)) &&
            (object_size > kMaxFrameObjectBytes || header_size < kObjectHeaderV1Size))
            continue;
        return i;
    }
    return std::nullopt;
}

}  // namespace tolvane::blf
