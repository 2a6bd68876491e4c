#!/usr/bin/python3
"""Reference point for the ASC benchmark: iterate a log with python-can's ASCReader and count frames.

Usage: /usr/bin/python3 bench/python_can_asc_iterate.py LOG.asc
Prints "frames=N seconds=S frames_per_second=F" on one line.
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
    with can.ASCReader(sys.argv[1]) as reader:
        for message in reader:
            if not message.is_error_frame:
                frames += 1
    seconds = time.perf_counter() - start
    print(f"frames={frames} seconds={seconds:.3f} frames_per_second={frames / seconds:.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
