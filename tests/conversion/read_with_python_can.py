#!/usr/bin/python3
"""Prints every message python-can reads from a BLF or ASC log, one line each:
    timestamp channel id extended error remote fd rx brs esi dlc data-hex
ASC times are the file's own (relative); BLF times are absolute. Used by the conversion
tests as an independent reader of the files the program writes."""
import sys

import can


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: read_with_python_can.py LOG")
    path = sys.argv[1]
    reader = can.BLFReader(path) if path.lower().endswith(".blf") else can.ASCReader(path)
    for m in reader:
        channel = m.channel if m.channel is not None else 0
        fields = (repr(m.timestamp), channel, m.arbitration_id, m.is_extended_id, m.is_error_frame,
                  m.is_remote_frame, m.is_fd, m.is_rx, m.bitrate_switch, m.error_state_indicator, m.dlc)
        print(" ".join(str(int(f)) if isinstance(f, bool) else str(f) for f in fields), m.data.hex() or "-")


if __name__ == "__main__":
    main()
