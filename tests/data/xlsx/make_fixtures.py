#!/usr/bin/python3
"""Writes the XLSX fixtures of the definition reader tests with real spreadsheet writers.

openpyxl (Debian's python3-openpyxl) writes most workbooks; LibreOffice Calc
(`libreoffice --headless`, only needed to regenerate) converts the .fods and .csv
sources in this folder, which gives shared strings, rich-text runs and formula cells
with cached values. Run from any folder: ./make_fixtures.py
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile

from openpyxl import Workbook
from openpyxl.styles import Font

HERE = os.path.dirname(os.path.abspath(__file__))

TABLE_HEADER = [" Message_ID ", "message_name", "SIGNAL_NAME", "start_bit", "length", "byte_order",
                "is_extended", "is_signed", "factor", "offset", "multiplex_value", "is_multiplexer"]
MATRIX_HEADER = ["Msg Name", "Msg ID", "Frame Format", "SignalName", "Byte Order", "Start Byte",
                 "Start Bit", "Bit Length", "Date Type", "Resolution", "Offset", "Comment"]


def out(name):
    return os.path.join(HERE, name)


def save(workbook, name):
    workbook.save(out(name))


def sheet_of_rows(rows, title="Sheet"):
    workbook = Workbook()
    sheet = workbook.active
    sheet.title = title
    for row in rows:
        sheet.append(row)
    return workbook


def store_as_float(name, part, cells):
    """Rewrites the stored text of numeric cells so they read as floats ("291" -> "291.0"),
    as writers that keep the floating-point type of whole numbers store them."""
    path = out(name)
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path + ".tmp", "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in entries:
            if info.filename == part:
                text = data.decode("utf-8")
                for reference, stored in cells.items():
                    old = '<c r="%s" t="n"><v>%s</v></c>' % (reference, stored.split(".")[0])
                    assert old in text, (name, reference)
                    text = text.replace(old, '<c r="%s" t="n"><v>%s</v></c>' % (reference, stored))
                data = text.encode("utf-8")
            target.writestr(info, data)
    os.replace(path + ".tmp", path)


def column_tables():
    workbook = sheet_of_rows([
        TABLE_HEADER,
        ["0x1A0", "EngineData", "Speed", 0, 16, "little", "", "Yes", 0.01, -40, "", ""],
        [416, "", "  Temp  ", 16, 8, " BIG ", None, "signed", None, None, 2, 0],
        [],
        ["0x18FF50E5", "Ext", "Mode", 0, 4, "Little", "1", "unsigned", 1, 0, None, "yes"],
        [0x101, "Flags", "A", 0, 1, "little", True, 1, "0.5", "1e-3", "3", "是"],
        [0x102, "Flags", "B", 1.9, 1, "little", None, 1],
        [0x103, None, "C", "7", "2", "big"],
    ])
    sheet = workbook.active
    sheet.cell(row=4, column=1).font = Font(bold=True)  # a stored row without values
    sheet.cell(row=4, column=3).font = Font(bold=True)
    save(workbook, "table_basic.xlsx")
    store_as_float("table_basic.xlsx", "xl/worksheets/sheet1.xml", {"H7": "1.0"})

    workbook = Workbook()
    other = workbook.active
    other.title = "Other"
    other.append(["unrelated", "columns"])
    other.append(["x", "y"])
    signals = workbook.create_sheet("Signals")
    signals.append(["message_id", "signal_name", "start_bit", "length", "byte_order"])
    signals.append(["0x10", "Active", 0, 8, "little"])
    workbook.active = 1
    save(workbook, "table_active_second.xlsx")


def matrices():
    workbook = Workbook()
    cover = workbook.active
    cover.title = "Cover"
    cover.append(["message_id", "signal_name", "start_bit", "length", "byte_order"])
    cover.append(["0x7FF", "NotUsed", 0, 8, "little"])
    matrix = workbook.create_sheet("Matrix")
    for row in [
        MATRIX_HEADER,
        ["EEC1", "0x18FF50E5", "", "", "", "", "", "", "", "", "", ""],
        [None, None, None, "EngSpeed", "Intel", 3, 24, 16, "Unsigned", 0.125, 0, "rpm"],
        [None, None, None, "Torque", "Motorola LSB", 1, 8, 16, " signed ", 1, -125, ""],
        [],
        ["VCU", "0x123", "Standard", "Gear", "Motorola MSB", None, 7, 16, "Signed", 1, 0, "x"],
        ["BMS", "0x124", "Extended Frame", "Soc", "motorola lsb", None, 0, 8, "unsigned", 0.5, 0],
        [None, 291, None, "ById", "Intel", 0, 0, 8, "unsigned", 1, 0],
        ["", 291, "", "ByFloatId", "Intel", "", 8, 8, "unsigned", 1, 0],
    ]:
        matrix.append(row)
    workbook.active = 0
    save(workbook, "matrix_second_sheet.xlsx")
    store_as_float("matrix_second_sheet.xlsx", "xl/worksheets/sheet2.xml", {"B9": "291.0"})


def failures():
    table = ["message_id", "signal_name", "start_bit", "length", "byte_order", "factor"]
    cases = {
        "err_no_header.xlsx": [],
        "err_header_only.xlsx": [table],
        "err_byte_order.xlsx": [table, [1, "S", 0, 8, "Motorola"]],
        "err_missing_column.xlsx": [["message_id", "start_bit", "length", "byte_order"], [1, 0, 8, "little"]],
        "err_blank_required.xlsx": [table, [1, "S", 0, 8, "little"], ["   ", "T", 0, 8, "little"]],
        "err_bit_range.xlsx": [table, [1, "S", 0, 0, "little"]],
        "err_start_bit_text.xlsx": [table, [1, "S", "abc", 8, "little"]],
        "err_id_leading_zero.xlsx": [table, ["0416", "S", 0, 8, "little"]],
        "err_factor_text.xlsx": [table, [1, "S", 0, 8, "little", "x"]],
        "matrix_err_header_only.xlsx": [MATRIX_HEADER, ["M", "0x10"]],
        "matrix_err_signal_name.xlsx": [[h if h != "SignalName" else "Signal Name" for h in MATRIX_HEADER]],
        "matrix_err_start_byte.xlsx": [
            MATRIX_HEADER, ["M", "0x10", "", "A", "Intel", 0, 0, 8, "", 1, 0],
            [None, None, None, "B", "Intel", 1, 8, 8, "", 1, 0], [],
            [None, None, None, "C", "Intel", 1, 7, 8, "", 1, 0]],
        "matrix_err_no_message.xlsx": [MATRIX_HEADER, [None, None, None, "A", "Intel", 0, 0, 8, "", 1, 0]],
        "matrix_err_lsb_bound.xlsx": [MATRIX_HEADER, ["M", "0x10", "", "A", "Motorola LSB", 0, 0, 16, "", 1, 0]],
        "matrix_err_lsb_length.xlsx": [MATRIX_HEADER, ["M", "0x10", "", "A", "Motorola LSB", 0, 0, 0, "", 1, 0]],
        "matrix_err_bit_range.xlsx": [MATRIX_HEADER, ["M", "0x10", "", "A", "Intel", None, 0, 0, "", 1, 0]],
        "matrix_err_blank_id.xlsx": [MATRIX_HEADER, ["M", "  ", "", "A", "Intel", None, 0, 8, "", 1, 0]],
        "matrix_err_empty_resolution.xlsx": [
            MATRIX_HEADER, ["M", "0x10", "", "A", "Intel", None, 0, 8, "", 1, 0],
            [None, None, None, "B", "Intel", None, 8, 8, "", None, 0]],
    }
    for name, rows in cases.items():
        save(sheet_of_rows(rows), name)


def bombs():
    """Workbooks whose sheet inflates beyond the reader's 256 MiB limit: one declaring its
    true size, one whose headers claim 1 MiB."""
    sheet = "xl/worksheets/sheet1.xml"
    for name, declared in [("bomb_declared.xlsx", None), ("bomb_lying.xlsx", 1 << 20)]:
        save(sheet_of_rows([["message_id"]]), name)
        path = out(name)
        with zipfile.ZipFile(path) as source:
            entries = [(info, source.read(info.filename)) for info in source.infolist() if info.filename != sheet]
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
            for info, data in entries:
                target.writestr(info, data)
            with target.open(sheet, "w") as stream:
                stream.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
                block = b" " * (1 << 20)
                for _ in range(300):
                    stream.write(block)
                stream.write(b"<sheetData/></worksheet>")
        if declared is None:
            continue
        with zipfile.ZipFile(path) as archive:
            offset = archive.getinfo(sheet).header_offset
        data = bytearray(open(path, "rb").read())
        struct.pack_into("<I", data, offset + 22, declared)
        central = 0
        while True:
            central = data.index(b"PK\x01\x02", central)
            name_length = struct.unpack_from("<H", data, central + 28)[0]
            if data[central + 46:central + 46 + name_length] == sheet.encode():
                struct.pack_into("<I", data, central + 24, declared)
                break
            central += 4
        open(path, "wb").write(bytes(data))


def libreoffice():
    office = shutil.which("libreoffice") or shutil.which("soffice")
    if not office:
        print("libreoffice not found: keeping the committed LibreOffice fixtures")
        return
    with tempfile.TemporaryDirectory() as work:
        profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
        for source in ["lo_matrix.fods", "lo_table.fods"]:
            subprocess.run([office, profile, "--headless", "--convert-to", "xlsx", "--outdir", work,
                            out(source)], check=True, capture_output=True)
        subprocess.run([office, profile, "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", "xlsx",
                        "--outdir", work, out("lo_csv_table.csv")], check=True, capture_output=True)
        for name in ["lo_matrix.xlsx", "lo_table.xlsx", "lo_csv_table.xlsx"]:
            shutil.copyfile(os.path.join(work, name), out(name))


if __name__ == "__main__":
    column_tables()
    matrices()
    failures()
    bombs()
    libreoffice()
