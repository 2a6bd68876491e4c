#!/usr/bin/python3
"""Second BLF file for the BLF benchmark: the same frames written by python-can's BLFWriter.

Usage: /usr/bin/python3 bench/python_can_write_blf.py SOURCE.blf|SOURCE.asc OUT.blf
Reads SOURCE with can.BLFReader (or can.ASCReader for .asc, whose iteration is about 2.5 times
slower) and writes every message to OUT with can.BLFWriter at its default settings. Prints
"frames=N seconds=S frames_per_second=F" on one line.
"""
import sys
import time

import can


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, output = sys.argv[1:]
    reader = can.ASCReader(source) if source.lower().endswith(".asc") else can.BLFReader(source)
    start = time.perf_counter()
    frames = 0
    with reader, can.BLFWriter(output) as writer:
        for message in reader:
            writer.on_message_received(message)
            frames += 1
    seconds = time.perf_counter() - start
    print(f"frames={frames} seconds={seconds:.3f} frames_per_second={frames / seconds:.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
