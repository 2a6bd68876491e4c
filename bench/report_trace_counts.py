#!/usr/bin/python3
"""Per-trace sample counts of a report written by tolvane-can-cli, to compare two decodes.

Usage: /usr/bin/python3 bench/report_trace_counts.py REPORT.html
Prints "NAME SAMPLES FIRST_X LAST_X" per trace of the chart, in chart order.
"""
import json
import sys

MARKER = 'Plotly.newPlot("can-scope-chart", '


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as report:
        text = report.read()
    start = text.find(MARKER)
    if start < 0:
        print("no chart in " + sys.argv[1], file=sys.stderr)
        return 1
    traces, _ = json.JSONDecoder().raw_decode(text, start + len(MARKER))
    for trace in traces:
        xs = trace["x"]
        print(trace["name"], len(xs), xs[0] if xs else "-", xs[-1] if xs else "-")
    return 0


if __name__ == "__main__":
    sys.exit(main())
