#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the test receipt on each printer given (at the same time, one thread each) and confirms it; then shows
an error of each kind as the program catches it."""

import sys
import threading

import tavropos
from tavropos import Alignment, BarcodeSystem, Printer


def receipt(address):
    with Printer(address) as printer:
        printer.text("Impressão de teste — ção ÁÉÍ")
        printer.text("Καλημέρα — Привет")
        printer.barcode("TAVROPOS-128", BarcodeSystem.CODE128, align=Alignment.CENTER)
        printer.qrcode("https://example.com/tavropos", align=Alignment.CENTER)
        printer.cut()
        printer.confirm()
        return "%s: confirmed, status %s" % (address, printer.status().name)


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: example.py ADDRESS [ADDRESS2]", file=sys.stderr)
        return 2
    results = {}

    def run(address):
        try:
            results[address] = receipt(address)
        except tavropos.TavroPosError as e:
            results[address] = e

    threads = [threading.Thread(target=run, args=(a,)) for a in argv[1:]]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    failures = [r for r in results.values() if isinstance(r, Exception)]
    for address in argv[1:]:  # printed here, whole lines in order, not from the two threads at once
        if isinstance(results[address], Exception):
            print("example: %s" % results[address], file=sys.stderr)
        else:
            print(results[address])

    try:
        Printer("127.0.0.1:1")
    except ConnectionError as e:  # tavropos.TavroPosConnectionError
        print("error: connection: %s" % e.words)
    try:
        with Printer(argv[1]) as printer:
            printer.text("never printed", align=7)
    except ValueError as e:  # tavropos.TavroPosArgumentError
        print("error: argument: %s" % e.words)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
