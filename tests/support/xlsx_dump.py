#!/usr/bin/python3
"""Prints what a spreadsheet program would show of an .xlsx file, as JSON, read by openpyxl.

    xlsx_dump.py FILE

For each sheet: its name, every stored cell (value, font, fill, borders per side, alignment,
number format), the merged ranges, the column widths in characters and the row heights in
points as the spreadsheet shows them, and the page setup.
"""
import json
import re
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def color(c):
    if c is None or c.type != "rgb" or c.rgb is None:
        return None
    return str(c.rgb)[-6:]


def characters(xml_width):
    # The file keeps a column's width with the 5 pixels of cell padding of a 7-pixel digit.
    pixels = xml_width * 7
    chars = (pixels - 5) / 7 if pixels >= 12 else pixels / 12
    return round(chars, 2)


def text(value):
    # The format writes control characters as _xHHHH_, which spreadsheets decode and
    # openpyxl 3.0 leaves as they are.
    if isinstance(value, str):
        return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)
    return value


def cell_info(cell):
    f = cell.font
    fill = None
    if cell.fill is not None and cell.fill.fill_type == "solid":
        fill = color(cell.fill.fgColor)
    b = cell.border
    a = cell.alignment
    return {
        "value": text(cell.value),
        "type": cell.data_type,
        "font": {"size": f.sz, "bold": bool(f.b), "italic": bool(f.i), "underline": f.u, "color": color(f.color)},
        "fill": fill,
        "borders": {side: getattr(b, side).style for side in ("left", "right", "top", "bottom")},
        "halign": a.horizontal,
        "valign": a.vertical,
        "wrap": bool(a.wrap_text),
        "numfmt": cell.number_format,
    }


def sheet_info(ws):
    cells = {}
    for (row, col), cell in sorted(ws._cells.items()):
        cells[f"{get_column_letter(col)}{row}"] = cell_info(cell)
    widths = {}
    for dim in ws.column_dimensions.values():
        if dim.width and dim.customWidth:
            for col in range(dim.min, dim.max + 1):
                widths[get_column_letter(col)] = characters(dim.width)
    heights = {str(r): d.ht for r, d in ws.row_dimensions.items() if d.ht is not None}
    ps = ws.page_setup
    pm = ws.page_margins
    return {
        "name": ws.title,
        "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "widths": widths,
        "heights": heights,
        "page": {
            "orientation": ps.orientation,
            "fitToPage": bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
            # Absent means 1.
            "fitToWidth": 1 if ps.fitToWidth is None else int(ps.fitToWidth),
            "fitToHeight": 1 if ps.fitToHeight is None else int(ps.fitToHeight),
            # Points.
            "margins": {k: round(getattr(pm, k) * 72, 2) for k in ("left", "right", "top", "bottom", "header", "footer")},
        },
    }


def main():
    wb = openpyxl.load_workbook(sys.argv[1])
    json.dump({"sheets": [sheet_info(ws) for ws in wb.worksheets]}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
