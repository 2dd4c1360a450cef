#!/usr/bin/env python3
"""Reads an .xlsx workbook with openpyxl, an independent reader, and prints it as JSON.

  xlsx_read.py FILE            every sheet whole: freeze pane, filter, column widths and each
                               cell as [type, value, number format, bold]
  xlsx_read.py --summary FILE  each sheet's name, row count, filter, first and last rows only
                               (read-only mode, for large files)
Types: "n" number, "d" date (value as ISO text), "s" text; an empty cell is null.
"""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def cell(c):
    v = c.value
    if v is None:
        return None
    if isinstance(v, datetime.datetime):
        kind, v = "d", v.isoformat()
    elif isinstance(v, datetime.date):
        kind, v = "d", v.isoformat()
    elif isinstance(v, bool):
        kind = "b"
    elif isinstance(v, (int, float)):
        kind, v = "n", float(v)
    else:
        kind = "s"
    return [kind, v, c.number_format, bool(c.font and c.font.b)]


def whole(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        widths = {}
        for c in range(1, ws.max_column + 1):
            d = ws.column_dimensions.get(get_column_letter(c))
            widths[str(c)] = d.width if d is not None and d.customWidth else None
        sheets.append({
            "name": ws.title,
            "freeze": ws.freeze_panes,
            "filter": ws.auto_filter.ref,
            "widths": widths,
            "rows": [[cell(c) for c in row] for row in ws.iter_rows()],
        })
    return {"sheets": sheets}


def summary(path):
    book = openpyxl.load_workbook(path, read_only=True)
    sheets = []
    for ws in book.worksheets:
        count, first, last = 0, None, None
        for row in ws.iter_rows():
            values = [cell(c) for c in row]
            if count < 2:
                first = (first or []) + [values]
            last = values
            count += 1
        sheets.append({"name": ws.title, "rows": count, "first": first, "last": last})
    return {"sheets": sheets}


def main():
    args = sys.argv[1:]
    data = summary(args[1]) if args[0] == "--summary" else whole(args[0])
    json.dump(data, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
