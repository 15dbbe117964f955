#!/usr/bin/env python3
"""Prints the cells of the first sheet of a flat OpenDocument spreadsheet
(.fods), one row a line, each cell as TYPE:VALUE separated by a tab: the
value is the date, the time or the number LibreOffice stored, else the text
it shows. Empty cells at the end of a row are left out."""
import sys
import xml.etree.ElementTree as ET

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def main():
    tree = ET.parse(sys.argv[1])
    sheet = next(tree.iter(q("table", "table")))
    for row in sheet.iter(q("table", "table-row")):
        cells = []
        for cell in row.findall(q("table", "table-cell")):
            kind = cell.get(q("office", "value-type")) or "empty"
            value = (cell.get(q("office", "date-value")) or cell.get(q("office", "time-value"))
                     or cell.get(q("office", "value")))
            if value is None:
                value = "\n".join("".join(p.itertext()) for p in cell.iter(q("text", "p")))
            repeat = min(int(cell.get(q("table", "number-columns-repeated"), "1")), 64)
            cells.extend(["%s:%s" % (kind, value)] * repeat)
        while cells and cells[-1] == "empty:":
            cells.pop()
        if cells:
            print("\t".join(cells))


if __name__ == "__main__":
    main()
