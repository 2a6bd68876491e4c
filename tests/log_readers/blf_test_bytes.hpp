/*
 * Builds BLF input byte by byte as strings, so a test can state exactly what is in a log. A body
 * from can_message() or can_fd_64() goes into object(), objects are joined by plain concatenation,
 * and the result either follows file_header() directly or is wrapped by container() first.
 * Multi-byte fields go through put(), which fixes their byte order.
 */
#pragma once
// Hand-built BLF bytes for tests: file header, objects and containers.
#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace tolvane::test::blf_bytes {

// Appends the low `bytes` bytes of `value`, least significant first: put(out, 0x1234, 2) appends
// 34 12. `bytes` must not exceed 8, since a shift by 64 or more is undefined.
inline void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

struct SystemTime {
    int year = 2024, month = 3, day = 5, hour = 14, minute = 7, second = 9, millisecond = 0;
};

// A 144-byte file header ("LOGG") with `application_id` and start time.
inline std::string file_header(int application_id = 0, SystemTime start = {}, std::uint64_t file_size = 0,
                               std::uint32_t header_size = 144) {
    std::string out = "LOGG";
    put(out, header_size, 4);
    out.push_back(static_cast<char>(application_id));
    out.append(7, '\0');
    put(out, file_size, 8);
    put(out, 0, 8);
    put(out, 0, 4);
    put(out, 0, 4);
    // The zero between month and day fills the day-of-week slot of a Windows SYSTEMTIME, so the
    // eight values take 16 bytes.
    for (int v : {start.year, start.month, 0, start.day, start.hour, start.minute, start.second, start.millisecond})
        put(out, static_cast<std::uint64_t>(v), 2);
    out.append(16, '\0');
    // The fields above take 72 bytes, so the default size adds 72 zeros. A header_size below 72
    // would cut fields off.
    out.resize(header_size, '\0');
    return out;
}

// One object with header version 1 (32 bytes) or 2 (40 bytes), padded by its size mod 4.
inline std::string object(std::uint32_t type, const std::string& body, std::uint64_t ticks = 0, std::uint32_t flags = 2,
                          int header_version = 1) {
    const std::uint16_t header_size = header_version == 1 ? 32 : 40;
    std::string out = "LOBJ";
    put(out, header_size, 2);
    put(out, static_cast<std::uint64_t>(header_version), 2);
    // The size field leaves out the padding added at the end.
    put(out, header_size + body.size(), 4);
    put(out, type, 4);
    put(out, flags, 4);
    put(out, 0, 4);
    put(out, ticks, 8);
    if (header_version != 1) put(out, 0, 8);
    out += body;
    // The padding is the remainder itself, not the distance to the next multiple of 4: a 5-byte
    // body makes 37 bytes, gets 1 zero, and the next object starts at offset 38.
    out.append((header_size + body.size()) % 4, '\0');
    return out;
}

// CAN_MESSAGE body: channel (from 1), flags, dlc, id (with bit 31 for extended), 8 bytes.
inline std::string can_message(int channel, std::uint32_t id, const std::string& data, std::uint8_t flags = 0) {
    std::string out;
    put(out, static_cast<std::uint64_t>(channel), 2);
    out.push_back(static_cast<char>(flags));
    // Taken before the padding to 8 bytes, so the length stays that of the caller's data.
    out.push_back(static_cast<char>(data.size()));
    put(out, id, 4);
    std::string bytes = data;
    bytes.resize(8, '\0');
    return out + bytes;
}

// CAN_FD_MESSAGE_64 body: `valid` bytes claimed, `data` stored.
inline std::string can_fd_64(int channel, std::uint32_t id, std::uint8_t dlc, std::uint8_t valid,
                             const std::string& data, std::uint32_t flags = 0x1000) {
    std::string out;
    out.push_back(static_cast<char>(channel));
    out.push_back(static_cast<char>(dlc));
    out.push_back(static_cast<char>(valid));
    out.push_back('\0');
    put(out, id, 4);
    put(out, 0, 4);
    put(out, flags, 4);
    // These zeros bring the fixed part to 40 bytes, after which `data` follows at its own length,
    // whatever `valid` claims.
    out.append(24, '\0');
    return out + data;
}

// A LOG_CONTAINER object holding `inner`, zlib-compressed or stored.
inline std::string container(const std::string& inner, bool compressed = true) {
    std::string payload = inner;
    if (compressed) {
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        // The buffer first grows to zlib's worst case so that compression cannot run out of room,
        // then shrinks to the size actually produced.
        payload.resize(libdeflate_zlib_compress_bound(c, inner.size()));
        payload.resize(libdeflate_zlib_compress(c, inner.data(), inner.size(), payload.data(), payload.size()));
        libdeflate_free_compressor(c);
    }
    std::string out = "LOBJ";
    put(out, 16, 2);
    put(out, 1, 2);
    // 16 bytes of base header and 16 of container fields precede the payload. The unpacked size is
    // stored separately below.
    put(out, 32 + payload.size(), 4);
    put(out, 10, 4);
    put(out, compressed ? 2 : 0, 2);
    out.append(6, '\0');
    put(out, inner.size(), 4);
    out.append(4, '\0');
    out += payload;
    out.append((32 + payload.size()) % 4, '\0');
    return out;
}

}  // namespace tolvane::test::blf_bytes
