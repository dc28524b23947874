#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints one short receipt to the printer at the address given as the first argument, then its status."""

import sys

import tavropos


def main(argv):
    if len(argv) != 2:
        print("usage: example.py PRINTER-ADDRESS", file=sys.stderr)
        return 2
    with tavropos.Printer.open_socket(argv[1], modelo=1) as printer:
        printer.text("Impressão de teste — ção ÁÉÍ", align=0)
        printer.barcode("TAVROPOS-128", tipo=8, align=1, height=1, width=0, hri=2)
        printer.qrcode("https://example.com/tavropos", align=1, size=4, level=1)
        printer.cut()
        print("_Le_Status: %d" % printer.status())
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except tavropos.TavroPosError as e:
        print("example: %s" % e, file=sys.stderr)
        sys.exit(1)
