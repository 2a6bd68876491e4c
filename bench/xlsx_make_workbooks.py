#!/usr/bin/python3
"""Writes the XLSX benchmark workbooks with openpyxl: a protocol matrix and a column table,
each of SIGNALS signal rows (default 20000), into the folder given as the first argument."""
import os
import sys

from openpyxl import Workbook

SIGNALS = int(os.environ.get("SIGNALS", "20000"))
PER_MESSAGE = 8


def matrix(path):
    workbook = Workbook()
    workbook.active.title = "Cover"
    workbook.active.append(["Signal matrix", "generated"])
    sheet = workbook.create_sheet("Matrix")
    sheet.append(["Msg Name", "Msg ID", "Frame Format", "SignalName", "Byte Order", "Start Byte", "Start Bit",
                  "Bit Length", "Date Type", "Resolution", "Offset", "Unit", "Comment"])
    orders = ["Intel", "Motorola MSB", "Motorola LSB"]
    for index in range(SIGNALS):
        message = index // PER_MESSAGE
        slot = index % PER_MESSAGE
        first = slot == 0
        order = orders[message % 3]
        start_bit = slot * 8 + (7 if order == "Motorola MSB" else 0)
        sheet.append([
            "Msg%d" % message if first else None,
            "0x%X" % (0x100 + message) if first else None,
            ("Extended" if message % 2 else "Standard") if first else None,
            "Signal_%d_%d" % (message, slot),
            order, start_bit // 8, start_bit, 8,
            "Signed" if slot % 2 else "Unsigned",
            0.1 * (slot + 1), -40 if slot % 3 == 0 else 0, "km/h", "generated row %d" % index,
        ])
    workbook.save(path)


def table(path):
    workbook = Workbook()
    sheet = workbook.active
    sheet.append(["message_id", "message_name", "signal_name", "start_bit", "length", "byte_order",
                  "is_extended", "is_signed", "factor", "offset", "multiplex_value", "is_multiplexer"])
    for index in range(SIGNALS):
        message = index // PER_MESSAGE
        slot = index % PER_MESSAGE
        sheet.append(["0x%X" % (0x100 + message), "Msg%d" % message, "Signal_%d_%d" % (message, slot), slot * 8, 8,
                      "little" if message % 2 else "big", "no", "yes" if slot % 2 else "no", 0.5, -10,
                      None, None])
    workbook.save(path)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    matrix(os.path.join(folder, "xlsx_bench_matrix.xlsx"))
    table(os.path.join(folder, "xlsx_bench_table.xlsx"))
