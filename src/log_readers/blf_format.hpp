#pragma once
// Layout facts of Vector BLF files shared by the reader and the writer. All fields are
// little-endian; offsets are counted from the start of the structure they belong to.
#include <bit>
#include <cstdint>
#include <cstring>

namespace tolvane::blf {

static_assert(std::endian::native == std::endian::little, "BLF fields are read in host byte order");

inline constexpr char kFileSignature[4] = {'L', 'O', 'G', 'G'};
inline constexpr char kObjectSignature[4] = {'L', 'O', 'B', 'J'};

// File header: signature, header size, application (id, major, minor, build), binlog
// version (4 bytes), file size, uncompressed size, object count, objects read, then the
// start and stop times as two SYSTEMTIMEs (8 x uint16), zero padded to the header size.
inline constexpr std::uint32_t kFileHeaderSize = 144;
inline constexpr std::size_t kFileHeaderFields = 72;
inline constexpr std::size_t kApplicationIdOffset = 8;
inline constexpr std::size_t kFileSizeOffset = 16;
inline constexpr std::size_t kUncompressedSizeOffset = 24;
inline constexpr std::size_t kObjectCountOffset = 32;
inline constexpr std::size_t kStartTimeOffset = 40;
inline constexpr std::size_t kStopTimeOffset = 56;

// Object header base: signature, header size (u16), header version (u16), object size
// (u32, header included), object type (u32). Versions 1 and 2 (and the later ones seen in
// the field) continue with flags (u32) and, at offset 24, the 64-bit time stamp; the
// object's own data starts at the stated header size.
inline constexpr std::size_t kObjectBaseSize = 16;
inline constexpr std::size_t kObjectFlagsOffset = 16;
inline constexpr std::size_t kObjectTimestampOffset = 24;
inline constexpr std::size_t kObjectHeaderV1Size = 32;
inline constexpr std::uint32_t kTimeTenMicroseconds = 0x1;
inline constexpr std::uint32_t kTimeOneNanosecond = 0x2;

// Container: base header, then compression method (u16), 6 reserved bytes, uncompressed
// size (u32), 4 reserved bytes, then the (compressed) objects.
inline constexpr std::size_t kContainerHeaderSize = 32;
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kZlibDeflate = 2;

enum ObjectType : std::uint32_t {
    can_message = 1,
    can_error = 2,
    log_container = 10,
    can_error_ext = 73,
    can_message2 = 86,
    can_fd_message = 100,
    can_fd_message64 = 101,
    can_fd_error64 = 104,
};

inline constexpr std::uint32_t kExtendedIdFlag = 0x80000000u;

// CAN_MESSAGE / CAN_MESSAGE2: channel u16, flags u8, dlc u8, id u32, data[8].
inline constexpr std::size_t kCanMessageSize = 16;
inline constexpr std::uint8_t kDirectionTx = 0x01;
inline constexpr std::uint8_t kRemoteFrame = 0x80;

// CAN_FD_MESSAGE: channel u16, flags u8, dlc u8, id u32, frame length u32, bit count u8,
// FD flags u8, valid data bytes u8, 5 reserved, data[64].
inline constexpr std::size_t kCanFdMessageHead = 20;
inline constexpr std::size_t kCanFdMessageData = 64;
inline constexpr std::uint8_t kFdEdl = 0x1, kFdBrs = 0x2, kFdEsi = 0x4;

// CAN_FD_MESSAGE_64: channel u8, dlc u8, valid data bytes u8, tx count u8, id u32, frame
// length u32, flags u32 (@12), two bit timings, two time offsets, bit count u16, direction
// u8 (@34), extended data offset u8, crc u32, then the data (@40).
inline constexpr std::size_t kCanFd64Head = 40;
inline constexpr std::uint32_t kFd64Remote = 0x0010, kFd64Edl = 0x1000, kFd64Brs = 0x2000, kFd64Esi = 0x4000;

// CAN_ERROR_EXT: channel u16, length u16, flags u32, ecc u8, position u8, dlc u8, reserved,
// frame length u32, id u32 (@16), extended flags u16, reserved, data[8] (@24).
inline constexpr std::size_t kCanErrorExtSize = 32;

// CAN_FD_ERROR_64: channel u8, dlc u8, valid data bytes u8, ecc u8, flags u16, error code
// u16, extended flags u16 (@8), ext data offset u8, reserved, id u32 (@12), frame length,
// two bit timings, two time offsets, crc u32, error position u16, reserved, data (@44).
inline constexpr std::size_t kCanFdError64Head = 44;
inline constexpr std::uint16_t kFdErrorEdl = 0x1, kFdErrorBrs = 0x2, kFdErrorEsi = 0x4;

inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t u32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t u64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline void put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
inline void put64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

}  // namespace tolvane::blf
