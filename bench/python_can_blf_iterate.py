#!/usr/bin/python3
"""Reference point for the BLF benchmark: iterate a log with python-can's BLFReader and count frames.

Usage: /usr/bin/python3 bench/python_can_blf_iterate.py LOG.blf
Prints "frames=N seconds=S frames_per_second=F" on one line (error and remote frames not counted).
"""
import sys
import time

import can


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    start = time.perf_counter()
    frames = 0
    for message in can.BLFReader(sys.argv[1]):
        if not message.is_error_frame and not message.is_remote_frame:
            frames += 1
    seconds = time.perf_counter() - start
    print(f"frames={frames} seconds={seconds:.3f} frames_per_second={frames / seconds:.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
