#!/usr/bin/env python3
"""The cells of the first sheet of an .xlsx workbook as openpyxl reads them, as JSON: a list of
rows, each a list of cells with the cell's type ("s", "n", "d", "f"), the Python class of its
value, the value (dates and times in ISO form), its number format, and for a formula the value
the workbook holds for it."""
import datetime
import json
import sys

import openpyxl


def plain(value):
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return value


def main(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    cached = openpyxl.load_workbook(path, data_only=True).worksheets[0]
    rows = []
    for row, cached_row in zip(sheet.iter_rows(), cached.iter_rows()):
        rows.append([{"type": cell.data_type, "class": type(cell.value).__name__, "value": plain(cell.value),
                      "format": cell.number_format, "cached": plain(held.value)}
                     for cell, held in zip(row, cached_row)])
    json.dump({"title": sheet.title, "rows": rows}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
