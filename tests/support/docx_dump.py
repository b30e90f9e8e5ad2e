#!/usr/bin/python3
"""Prints what a word processor would show of a .docx file, as JSON, read by python-docx.

    docx_dump.py FILE

"body": the blocks of the document in order: a paragraph is {"type": "p", "runs": [...]},
a table {"type": "table", "columns": [widths in points], "rows": [[cells]]}, a cell
{"span": grid columns, "paragraphs": [[runs]]}. A run is {"text", "bold", "italic",
"underline", "strike", "size" (points or null)}, or {"picture": [width, height]} in points
for an inline picture. "control_bytes": whether any part of the package holds a byte 1 to 3.
"""
import json
import sys
import zipfile

import docx
from docx.oxml.ns import qn
from docx.table import Table
from docx.text.paragraph import Paragraph

EMU_PER_POINT = 12700


def runs(paragraph):
    result = []
    for r in paragraph.runs:
        for extent in r._r.xpath("./w:drawing/wp:inline/wp:extent"):
            result.append({"picture": [int(extent.get("cx")) / EMU_PER_POINT, int(extent.get("cy")) / EMU_PER_POINT]})
        if r.text:
            f = r.font
            result.append({
                "text": r.text,
                "bold": bool(f.bold),
                "italic": bool(f.italic),
                "underline": bool(f.underline),
                "strike": bool(f.strike),
                "size": f.size.pt if f.size is not None else None,
            })
    return result


def table(t):
    rows = []
    for tr in t._tbl.tr_lst:
        cells = []
        for tc in tr.tc_lst:
            paragraphs = [runs(Paragraph(p, t)) for p in tc.iterchildren(qn("w:p"))]
            cells.append({"span": tc.grid_span, "paragraphs": paragraphs})
        rows.append(cells)
    return {"type": "table", "columns": [c.width.pt for c in t.columns], "rows": rows}


def main():
    path = sys.argv[1]
    document = docx.Document(path)
    body = []
    for child in document.element.body.iterchildren():
        if child.tag == qn("w:p"):
            body.append({"type": "p", "runs": runs(Paragraph(child, document))})
        elif child.tag == qn("w:tbl"):
            body.append(table(Table(child, document)))
    with zipfile.ZipFile(path) as z:
        control = any(any(b in z.read(name) for b in (b"\x01", b"\x02", b"\x03")) for name in z.namelist()
                      if not name.startswith("word/media/"))
        parts = sorted(z.namelist())
    json.dump({"body": body, "control_bytes": control, "parts": parts}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
