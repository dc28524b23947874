# SPDX-License-Identifier: MIT
"""Tests of the Python binding against two virtual printers.

Environment (set by tests/bindings/binding_test.sh): TAVROPOS_LIBRARY; TAVROPOS_TEST_ADDRESS and
TAVROPOS_TEST_ADDRESS2, two virtual printers; TAVROPOS_TEST_RECEIPTS and TAVROPOS_TEST_RECEIPTS2, the folders they
write their receipts to.
"""

import os
import pathlib
import threading
import time
import unittest

import tavropos
from tavropos import Alignment, Printer, Reason

ADDRESS = os.environ.get("TAVROPOS_TEST_ADDRESS")
ADDRESS2 = os.environ.get("TAVROPOS_TEST_ADDRESS2")
RECEIPTS = [pathlib.Path(os.environ.get(v, "/nonexistent")) for v in ("TAVROPOS_TEST_RECEIPTS",
                                                                        "TAVROPOS_TEST_RECEIPTS2")]
PAPER_OUT = os.environ.get("TAVROPOS_TEST_PAPER_OUT")  # a virtual printer whose paper is out
NOWHERE = "127.0.0.1:1"  # nothing listens on port 1


def transcripts(folder):
    """Every receipt the printer wrote so far, as text."""
    return [p.read_text(encoding="utf-8") for p in sorted(folder.glob("receipt-*.txt"))]


def wait_for_receipt(folder, marker, timeout=5.0):
    """The transcript of the receipt holding `marker` (the printer writes it when the cut ends the receipt)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for text in transcripts(folder):
            if marker in text:
                return text
        time.sleep(0.05)
    raise AssertionError("no receipt holding %r in %s; receipts: %r" % (marker, folder, transcripts(folder)))


class Arguments(unittest.TestCase):
    """Refused before the library is called: no printer needed, and nothing can have been sent."""

    def test_bad_arguments_raise_the_argument_error(self):
        cases = [
            ("an integer beyond 32 bits", ("wrap", 2**32 + 1, 0, 0, 0), False),
            ("a negative one beyond 32 bits", ("wrap", -2**31 - 1, 0, 0, 0), False),
            ("a float", ("wrap", 1.0, 0, 0, 0), True),
            ("a str as integer", ("wrap", "2", 0, 0, 0), True),
            ("None as integer", ("wrap", None, 0, 0, 0), True),
            ("a list as text", (["a"], 0, 0, 0, 0), True),
            ("a number as text", (12, 0, 0, 0, 0), True),
            ("a NUL inside the text", ("cut\0here", 0, 0, 0, 0), False),
            ("a NUL inside bytes", (b"cut\0here", 0, 0, 0, 0), False),
        ]
        for what, args, wrong_type in cases:
            with self.subTest(what):
                with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
                    tavropos._ImprimeTexto(*args)
                self.assertIsInstance(caught.exception, ValueError)
                self.assertEqual(isinstance(caught.exception, TypeError), wrong_type)
                self.assertEqual(caught.exception.reason, Reason.ARGUMENT)
                self.assertEqual(caught.exception.call, "_ImprimeTexto")

    def test_a_lone_surrogate_is_refused_not_replaced(self):
        with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
            tavropos._ImprimeTexto("half \ud800 a pair", 0, 0, 0, 0)
        self.assertEqual(caught.exception.reason, Reason.MALFORMED_TEXT)

    def test_flat_helpers(self):
        self.assertEqual(tavropos._separa("27,105,10"), (3, [27, 105, 10]))
        self.assertRegex(tavropos._Le_VersaoDLL(), r"^\d+\.\d+\.\d+\.\d+$")
        self.assertEqual(tavropos._Le_VersaoDLL(), tavropos.VERSION)


class Errors(unittest.TestCase):
    def test_a_refused_connection_is_a_connection_error(self):
        with self.assertRaises(ConnectionError) as caught:
            Printer(NOWHERE)
        e = caught.exception
        self.assertIsInstance(e, tavropos.TavroPosConnectionError)
        self.assertIsInstance(e, OSError)
        self.assertNotIsInstance(e, ValueError)
        self.assertEqual(e.reason, Reason.CONNECTION_REFUSED)
        self.assertEqual((e.call, e.target), ("TavroPos_Open", NOWHERE))
        self.assertEqual(str(e).count(NOWHERE), 1, str(e))
        self.assertEqual((e.code, e.words), tavropos.last_error())

    @unittest.skipUnless(PAPER_OUT, "no printer out of paper")
    def test_a_printer_out_of_paper_is_a_connection_error_at_confirm(self):
        with Printer(PAPER_OUT) as printer:
            printer.text("onto no paper")
            with self.assertRaises(ConnectionError) as caught:
                printer.confirm(2000)
        self.assertEqual((caught.exception.reason, caught.exception.call),
                         (Reason.PAPER_OUT, "TavroPos_Confirm"))

    @unittest.skipUnless(ADDRESS, "no virtual printer")
    def test_a_code_outside_its_table_is_an_argument_error(self):
        with Printer(ADDRESS) as printer:
            with self.assertRaises(ValueError) as caught:
                printer.text("never printed", align=7)
            e = caught.exception
            self.assertIsInstance(e, tavropos.TavroPosArgumentError)
            self.assertNotIsInstance(e, OSError)
            self.assertEqual((e.reason, e.call, e.target), (Reason.ARGUMENT, "TavroPos_ImprimeTexto", ADDRESS))
            self.assertIn("7", e.words)
            self.assertEqual(str(e).count(ADDRESS), 1, str(e))
            # the printer is still usable after a refusal
            printer.text("after the refusal")
            printer.cut()
            printer.confirm()
        text = wait_for_receipt(RECEIPTS[0], "after the refusal")
        self.assertNotIn("never printed", text)


@unittest.skipUnless(ADDRESS and ADDRESS2, "two virtual printers are needed")
class TwoPrinters(unittest.TestCase):
    def test_two_printers_from_two_threads(self):
        lines = 40
        errors = []

        def job(address, name):
            try:
                with Printer(address) as printer:
                    for i in range(lines):
                        printer.text("%s line %02d" % (name, i))
                    printer.cut()
                    printer.confirm()
            except Exception as e:  # reported by the main thread
                errors.append(e)

        threads = [threading.Thread(target=job, args=(a, n)) for a, n in ((ADDRESS, "north"), (ADDRESS2, "south"))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])
        for folder, name, other in ((RECEIPTS[0], "north", "south"), (RECEIPTS[1], "south", "north")):
            text = wait_for_receipt(folder, "%s line %02d" % (name, lines - 1))
            got = [l for l in text.splitlines() if " line " in l]
            self.assertEqual(got, ["%s line %02d" % (name, i) for i in range(lines)], folder)
            self.assertNotIn(other, text)

    def test_closing_one_printer_leaves_the_other_and_use_after_close_raises(self):
        first, second = Printer(ADDRESS), Printer(ADDRESS2)
        try:
            first.close()
            self.assertTrue(first.closed)
            with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
                first.text("after close")
            self.assertEqual(caught.exception.reason, Reason.UNKNOWN_PRINTER)
            self.assertIn("closed", str(caught.exception))
            first.close()  # a second close does nothing
            second.text("the other printer still prints")
            second.cut()
            second.confirm()
            self.assertIs(second.status(), tavropos.Status.ONLINE)
        finally:
            second.close()
        wait_for_receipt(RECEIPTS[1], "the other printer still prints")


@unittest.skipUnless(ADDRESS, "no virtual printer")
class Write(unittest.TestCase):
    def test_bytes_go_as_they_are_nul_included(self):
        with Printer(ADDRESS) as printer:
            for data in (b"\x1b!\x00raw bytes line\n", bytearray(b"\x1b!\x00raw bytearray line\n"),
                         memoryview(b"\x1b!\x00raw memoryview line\n")):
                printer.write(data)
            printer.cut()
            printer.confirm()
        text = wait_for_receipt(RECEIPTS[0], "raw bytes line")
        self.assertIn("raw bytearray line", text)
        self.assertIn("raw memoryview line", text)

    def test_refused_before_sending_and_after_close(self):
        printer = Printer(ADDRESS)
        try:
            for value in ("a str", None, [27, 64], 7):
                with self.subTest(value=value):
                    with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
                        printer.write(value)
                    e = caught.exception
                    self.assertIsInstance(e, TypeError)
                    self.assertEqual((e.reason, e.call, e.target), (Reason.ARGUMENT, "TavroPos_Write", ADDRESS))
                    self.assertIn("bytes is %s, not bytes" % type(value).__name__, e.words)
            with self.assertRaises(tavropos.TavroPosArgumentError) as caught:  # refused by the library
                printer.write(b"")
            self.assertNotIsInstance(caught.exception, TypeError)
            self.assertEqual((caught.exception.reason, caught.exception.call), (Reason.ARGUMENT, "TavroPos_Write"))
            self.assertIn("count 0", caught.exception.words)
        finally:
            printer.close()
        with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
            printer.write(b"after close")
        self.assertNotIsInstance(caught.exception, TypeError)
        self.assertEqual((caught.exception.reason, caught.exception.call), (Reason.UNKNOWN_PRINTER, "TavroPos_Write"))
        self.assertIn("closed", str(caught.exception))


@unittest.skipUnless(ADDRESS, "no virtual printer")
class Unicode(unittest.TestCase):
    def test_greek_and_cyrillic_reach_the_paper(self):
        lines = ["Καλημέρα κόσμε", "Привет, мир", "Olá, ção ÁÉÍ"]
        with Printer(ADDRESS) as printer:
            for line in lines:
                printer.text(line)
            printer.cut()
            printer.confirm()
        text = wait_for_receipt(RECEIPTS[0], "Привет")
        for line in lines:
            self.assertIn(line, text.splitlines())


    def test_the_flat_exports_take_unicode_through_the_library(self):
        self.assertEqual(tavropos._AbreSocket(ADDRESS, tavropos.Family.KR5), 1)
        try:
            self.assertEqual(tavropos._ImprimeTexto("Flat: Привет, ção", 0, 0, 0, 0), 1)
            self.assertEqual(tavropos._ImprimeTexto("refused", 7, 0, 0, 0), 0)
            self.assertEqual(tavropos.last_error()[0], Reason.ARGUMENT)
            self.assertEqual(tavropos._AcionaGuilhotina(), 1)
        finally:
            self.assertEqual(tavropos._FechaSocket(), 1)
        self.assertIn("Flat: Привет, ção", wait_for_receipt(RECEIPTS[0], "Flat:").splitlines())


if __name__ == "__main__":
    unittest.main()
