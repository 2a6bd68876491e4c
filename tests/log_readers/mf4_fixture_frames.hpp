#pragma once
// The frames every MF4 layout test writes and reads back: classic and extended, both
// directions, two buses, CAN FD with BRS and ESI, a remote and an error frame.
#include <vector>

#include "mf4_writer.hpp"

namespace tolvane::test {

inline std::vector<Mf4Frame> mf4_fixture_frames() {
    std::vector<Mf4Frame> frames;
    auto add = [&](double time, std::uint32_t id, bool extended, int channel, bool tx, std::vector<std::uint8_t> data) {
        Mf4Frame f;
        f.time = time;
        f.id = id;
        f.extended = extended;
        f.channel = channel;
        f.tx = tx;
        f.dlc = static_cast<std::uint8_t>(data.size());
        f.data = std::move(data);
        frames.push_back(f);
        return &frames.back();
    };
    add(0.001, 0x123, false, 0, false, {0x01, 0x02});
    add(0.25, 0x18FEF100, true, 1, true, {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    std::vector<std::uint8_t> fd64(64);
    for (int i = 0; i < 64; ++i) fd64[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3);
    Mf4Frame* fd = add(0.5, 0x1A2, false, 0, false, fd64);
    fd->fd = fd->brs = true, fd->dlc = 15;
    Mf4Frame* fd12 = add(0.75, 0x7FF, false, 2, true, std::vector<std::uint8_t>(12, 0xEE));
    fd12->fd = fd12->esi = true, fd12->dlc = 9;
    Mf4Frame* remote = add(1.0, 0x321, false, 0, false, {});
    remote->kind = Mf4FrameKind::remote, remote->dlc = 4;
    Mf4Frame* error = add(1.25, 0, false, 1, false, {});
    error->kind = Mf4FrameKind::error;
    add(1.5, 0x123, false, 0, false, {0xAA, 0xBB});
    add(2.0, 0x5, false, 7, false, {});
    return frames;
}

}  // namespace tolvane::test
