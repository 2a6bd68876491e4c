#!/usr/bin/python3
"""Writes the BLF fixtures produced by an independent writer (python-can's BLFWriter).

Run by hand with Debian's python3-can and commit the outputs:
    TZ=UTC /usr/bin/python3 tests/data/blf/make_fixtures.py
Each NAME.blf comes with NAME.expected, one line per written message:
    timestamp channel id extended error remote fd rx brs esi dlc data-hex
"""
import os
import pathlib

import can

HERE = pathlib.Path(__file__).resolve().parent
START = 1700000000.25


def message(**fields):
    fields.setdefault("is_extended_id", False)
    return can.Message(**fields)


def messages():
    yield message(timestamp=START, arbitration_id=0x123, data=b"\x01\x02", channel=0)
    yield message(timestamp=START + 0.001, arbitration_id=0x18FEF100, is_extended_id=True,
                      data=bytes(range(8)), channel=1, is_rx=False)
    yield message(timestamp=START + 0.002, arbitration_id=0x7FF, is_remote_frame=True, dlc=4, channel=0)
    yield message(timestamp=START + 0.003, is_error_frame=True, channel=2)
    yield message(timestamp=START + 0.004, arbitration_id=0x1A2, is_fd=True, bitrate_switch=True,
                      data=bytes(range(64)), channel=0)
    yield message(timestamp=START + 0.005, arbitration_id=0x1A3, is_extended_id=True, is_fd=True,
                      error_state_indicator=True, data=bytes(range(100, 112)), channel=3, is_rx=False)
    for i in range(300):
        yield message(timestamp=START + 0.01 + i * 0.000125, arbitration_id=0x100 + i % 7,
                          data=bytes([(i + k) & 0xFF for k in range(i % 9)]), channel=i % 2)


def line(msg):
    return " ".join(str(v) for v in (
        f"{msg.timestamp:.6f}", msg.channel, msg.arbitration_id, int(msg.is_extended_id), int(msg.is_error_frame),
        int(msg.is_remote_frame), int(msg.is_fd), int(msg.is_rx), int(msg.bitrate_switch),
        int(msg.error_state_indicator), msg.dlc, bytes(msg.data).hex() or "-"))


def write(name, **options):
    path = HERE / f"{name}.blf"
    writer = can.BLFWriter(str(path), **options)
    expected = []
    for msg in messages():
        writer.on_message_received(msg)
        expected.append(line(msg))
    writer.stop()
    (HERE / f"{name}.expected").write_text("\n".join(expected) + "\n")


if __name__ == "__main__":
    os.environ.setdefault("TZ", "UTC")
    write("python_can_compressed")
    # Tiny stored containers: most objects straddle two containers.
    write("python_can_split_stored", compression_level=0, max_container_size=100)
