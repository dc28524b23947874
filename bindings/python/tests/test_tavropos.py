# SPDX-License-Identifier: MIT
"""Tests of the Python binding against two virtual printers.

Environment (set by tests/bindings/binding_test.sh): TAVROPOS_LIBRARY; TAVROPOS_TEST_ADDRESS and
TAVROPOS_TEST_ADDRESS2, two virtual printers; TAVROPOS_TEST_RECEIPTS and TAVROPOS_TEST_RECEIPTS2, the folders they
write their receipts to; TAVROPOS_TEST_WEB2, the control API of the second; TAVROPOS_TEST_PAPER_OUT, a printer whose
paper is out.
"""

import json
import os
import pathlib
import struct
import tempfile
import threading
import time
import unittest
import urllib.request
import zlib

import tavropos
from tavropos import Alignment, Printer, Reason

ADDRESS = os.environ.get("TAVROPOS_TEST_ADDRESS")
ADDRESS2 = os.environ.get("TAVROPOS_TEST_ADDRESS2")
RECEIPTS = [pathlib.Path(os.environ.get(v, "/nonexistent")) for v in ("TAVROPOS_TEST_RECEIPTS",
                                                                        "TAVROPOS_TEST_RECEIPTS2")]
PAPER_OUT = os.environ.get("TAVROPOS_TEST_PAPER_OUT")  # a virtual printer whose paper is out
WEB2 = os.environ.get("TAVROPOS_TEST_WEB2")  # the control API of ADDRESS2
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


@unittest.skipUnless(ADDRESS, "no virtual printer")
class Words(unittest.TestCase):
    """A refusal names the argument as this binding's API does, and keeps the library's reason."""

    def test_refusals_name_the_english_parameters(self):
        cases = [  # method, arguments, keyword arguments, the words it gives, the C name it must not give
            ("text", ("x",), {"align": 7}, "align 7 is outside 0..2", "posicao"),
            ("text", ("x",), {"spacing": 9}, "spacing 9 is outside 0..6", "espaco"),
            ("text", (None,), {}, "text is missing", "texto"),
            ("text_formatted", ("x", 9), {}, "style 9 is outside 1..6", "formato"),
            ("barcode", ("1", 42), {}, "system 42 is outside 0..9", "tipo"),
            ("barcode", ("1", 8), {"height": 5}, "height 5 is outside 0..2", "altura"),
            ("qrcode", ("x",), {"size": 9}, "size 9 is outside 1..7", "tamanho"),
            ("pdf417", ("x",), {"columns": 31}, "columns 31 is outside 1..30", "colunas"),
            ("datamatrix", ("x",), {"width": 5}, "width 5 is outside 0..4", "largura"),
            ("text", ("x",), {"align": 2**40}, "align %d is outside" % 2**40, "posicao"),
        ]
        with Printer(ADDRESS) as printer:
            for method, args, kwargs, words, c_name in cases:
                with self.subTest(method=method, kwargs=kwargs):
                    with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
                        getattr(printer, method)(*args, **kwargs)
                    self.assertEqual(caught.exception.reason, Reason.ARGUMENT)
                    self.assertIn(words, caught.exception.words)
                    self.assertNotIn(c_name, str(caught.exception))


@unittest.skipUnless(ADDRESS, "no virtual printer")
class ControlBytes(unittest.TestCase):
    def test_the_library_refuses_control_bytes_in_text_but_tab_lf_cr(self):
        with Printer(ADDRESS) as printer:
            for text in ("bell \x07 here", "escape \x1b@", "delete \x7f", "form feed \x0c"):
                with self.subTest(text=text):
                    with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
                        printer.text(text)
                    self.assertEqual(caught.exception.reason, Reason.MALFORMED_TEXT)
            printer.text("tab\tand\r\nline ends pass")
            printer.cut()
            printer.confirm()
        text = wait_for_receipt(RECEIPTS[0], "line ends pass")
        self.assertNotIn("bell", text)


class Enums(unittest.TestCase):
    def test_no_enum_gives_one_value_two_names(self):
        import enum
        for name in tavropos.__all__:
            cls = getattr(tavropos, name)
            if isinstance(cls, type) and issubclass(cls, enum.IntEnum):
                with self.subTest(name):
                    self.assertEqual(len(cls.__members__), len(list(cls)), list(cls.__members__))

    def test_the_enums_are_the_header_codes(self):
        self.assertEqual((tavropos.Alignment.RIGHT, tavropos.BarcodeSystem.CODE128, tavropos.QrModel.AUTOMATIC,
                          tavropos.DataMatrixWidth.MODULES_11, tavropos.Status.ONLINE,
                          tavropos.PaperStatus.PAPER_PRESENT),
                         (2, 8, 3, 4, 24, 24))
        self.assertEqual(tavropos.Status(24).name, "ONLINE")
        self.assertEqual(tavropos.PaperStatus(24).name, "PAPER_PRESENT")


@unittest.skipUnless(ADDRESS, "no virtual printer")
def put_state(web, **fields):
    request = urllib.request.Request(web + "/api/state", data=json.dumps(fields).encode(), method="PUT",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as answer:
        assert answer.status == 200, answer.status


class StateReading(unittest.TestCase):
    @unittest.skipUnless(ADDRESS and ADDRESS2 and WEB2, "no virtual printers")
    def test_each_condition_is_read_apart_with_its_replies(self):
        with Printer(ADDRESS) as printer:
            ready = printer.state()
        self.assertEqual((ready.offline, ready.cover_open, ready.paper_out, ready.paper_near_end, ready.drawer_open),
                         (False,) * 5)
        self.assertEqual(len(ready.replies), 4)
        self.assertTrue(all(isinstance(r, int) and r & 0x93 == 0x12 for r in ready.replies), ready.replies)
        cases = [  # the printer's state through its control API, and what state() reads
            ({"paper": "out", "cover": "closed", "drawer": "closed"},
             dict(offline=True, cover_open=False, paper_out=True, paper_near_end=True, drawer_open=False)),
            ({"paper": "near-end", "cover": "open", "drawer": "open"},
             dict(offline=True, cover_open=True, paper_out=False, paper_near_end=True, drawer_open=True)),
            ({"paper": "ok", "cover": "closed", "drawer": "open"},
             dict(offline=False, cover_open=False, paper_out=False, paper_near_end=False, drawer_open=True)),
        ]
        try:
            with Printer(ADDRESS2) as printer:
                for fields, expected in cases:
                    put_state(WEB2, **fields)
                    state = printer.state()
                    self.assertEqual({k: getattr(state, k) for k in expected}, expected, fields)
                printer.close()
                with self.assertRaises(tavropos.TavroPosArgumentError) as caught:
                    printer.state()
                self.assertEqual(caught.exception.reason, Reason.UNKNOWN_PRINTER)
        finally:
            put_state(WEB2, paper="ok", cover="closed", drawer="closed")

    @unittest.skipUnless(ADDRESS, "no virtual printer")
    def test_family_2_leaves_what_it_cannot_tell_unknown(self):
        with Printer(ADDRESS, tavropos.Family.KR4D) as printer:
            state = printer.state()
        self.assertEqual((state.offline, state.cover_open, state.paper_near_end, state.replies[2:]),
                         (None, None, None, (None, None)))
        self.assertEqual((state.paper_out, state.drawer_open), (False, False))


class StatusByFamily(unittest.TestCase):
    def test_the_status_names_the_meaning_of_its_family(self):
        with Printer(ADDRESS, family=tavropos.Family.KR4D) as printer:
            self.assertIs(printer.status(), tavropos.PaperStatus.PAPER_PRESENT)
        with Printer(ADDRESS, family=tavropos.Family.KR5) as printer:
            self.assertIs(printer.status(), tavropos.Status.ONLINE)


class MissingLibrary(unittest.TestCase):
    def test_a_missing_library_raises_a_tavropos_error_naming_the_paths(self):
        import subprocess
        import sys
        program = ("import tavropos\n"
                   "try:\n"
                   "    tavropos.Printer('127.0.0.1')\n"
                   "except tavropos.TavroPosLibraryError as e:\n"
                   "    assert isinstance(e, tavropos.TavroPosError) and isinstance(e, OSError), type(e)\n"
                   "    print(e.words)\n")
        env = dict(os.environ, TAVROPOS_LIBRARY="/nonexistent/libTavroPos.so.1")
        run = subprocess.run([sys.executable, "-c", program], env=env, capture_output=True, text=True,
                             cwd=pathlib.Path(tavropos.__file__).parent.parent, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("/nonexistent/libTavroPos.so.1 (missing)", run.stdout)
        self.assertIn("TAVROPOS_LIBRARY", run.stdout)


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
                    self.assertIn("data is %s, not bytes" % type(value).__name__, e.words)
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


def png(width, height, pixel):
    """An 8-bit grey PNG of `pixel(x, y)`, written here with zlib alone."""
    raw = b"".join(b"\0" + bytes(pixel(x, y) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def checkers(x, y):
    return 0 if (x // 4 + y // 4) % 2 else 255


@unittest.skipUnless(ADDRESS and ADDRESS2 and WEB2, "no virtual printers")
class Jobs(unittest.TestCase):
    def test_a_job_printed_then_waited(self):
        with Printer(ADDRESS) as printer:
            with printer.job() as job:
                printer.text("job printed once")
                printer.cut()
            self.assertIsInstance(job.id, int)
            job.wait(5000)
            self.assertIs(job.printed, True)
            with printer.job() as second:
                printer.text("the job after it")
                printer.cut()
                second.wait(5000)  # inside the block: it ends the job first
            self.assertGreater(second.id, job.id)
        self.assertEqual(sum("job printed once" in t for t in transcripts(RECEIPTS[0])), 1)

    def test_a_torn_link_then_only_what_did_not_print_is_printed_again(self):
        def receipt(printer, line, reprint=False):
            with printer.job() as job:
                printer.text(("REPRINT " if reprint else "") + line)
                printer.cut()
                job.wait(5000)
            return job

        with Printer(ADDRESS2) as printer:
            first = receipt(printer, "torn test first")
            post_fault(WEB2, fault="hang-up", afterBytes=0)  # the printer closes this connection at once
            with self.assertRaises(ConnectionError) as caught:
                printer.state()  # its request meets the hang-up (or the library saw it first): torn from here on
            self.assertIn(caught.exception.reason, (Reason.HUNG_UP, Reason.LINK_TORN))
            second = printer.job()
            with self.assertRaises(ConnectionError) as caught:
                with second:
                    printer.text("torn test second")
                    printer.cut()
                    second.wait(5000)
            self.assertIn(caught.exception.reason, (Reason.HUNG_UP, Reason.LINK_TORN))
            self.assertTrue(caught.exception.words)
            self.assertNotEqual(second.printed, True)
        with Printer(ADDRESS2) as printer:  # reopened: which jobs of the old connection printed?
            last = printer.last_printed_job()
            self.assertEqual(last, first.id)
            self.assertTrue(second.id is None or second.id > last)
            receipt(printer, "torn test second", reprint=True)
        texts = transcripts(RECEIPTS[1])
        self.assertEqual(sum("torn test first" in t for t in texts), 1)
        self.assertEqual([t.count("torn test second") for t in texts if "torn test second" in t], [1])
        self.assertTrue(any("REPRINT torn test second" in t for t in texts))

    def test_a_job_that_printed_after_its_wait_gave_up_is_not_printed_again(self):
        with Printer(ADDRESS2) as printer:
            with printer.job():
                printer.text("stall test first")
                printer.cut()
            post_fault(WEB2, fault="stall", afterBytes=0, ms=1000)  # the printer stops reading for a while
            with printer.job() as job:
                printer.text("stall test second")
                printer.cut()
            with self.assertRaises(ConnectionError) as caught:
                job.wait(300)
            self.assertEqual(caught.exception.reason, Reason.JOB_TIMEOUT)
        with Printer(ADDRESS2) as printer:  # reopened while the printer still holds the job unread
            self.assertEqual(printer.last_printed_job(), job.id)  # it printed once it read on: no reprint
        self.assertEqual(sum(t.count("stall test second") for t in transcripts(RECEIPTS[1])), 1)

    def test_family_2_proves_processed_only(self):
        with Printer(ADDRESS, tavropos.Family.KR4D) as printer:
            with printer.job() as job:
                printer.text("family 2 job")
                printer.cut()
            job.wait(5000)
        self.assertIs(job.printed, False)


def post_fault(web, **fields):
    request = urllib.request.Request(web + "/api/faults", data=json.dumps(fields).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as answer:
        assert answer.status == 201, answer.status


@unittest.skipUnless(ADDRESS, "no virtual printer")
class Images(unittest.TestCase):
    def test_a_png_prints_as_a_raster_from_a_path_and_from_bytes(self):
        data = png(40, 20, checkers)
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "checkers.png"
            path.write_bytes(data)
            with Printer(ADDRESS) as printer:
                printer.text("picture from a path")
                printer.image(path, dithering=tavropos.Dithering.THRESHOLD)
                printer.image(data, align=tavropos.ImageAlignment.CENTER, scale=tavropos.Scaling.NO_SCALE)
                printer.image(bytes(checkers(x, y) for y in range(20) for x in range(40)), width=40, height=20,
                              format=tavropos.PixelFormat.GREY, invert=True)
                printer.cut()
                printer.confirm()
        text = wait_for_receipt(RECEIPTS[0], "picture from a path")
        self.assertEqual(text.count("[image 40x20]"), 3, text)

    def test_refusals_carry_the_library_reason(self):
        with Printer(ADDRESS) as printer:
            cases = [  # source, keyword arguments, reason
                (b"not a picture at all", {}, Reason.BAD_IMAGE),
                (png(40, 20, checkers)[:60], {}, Reason.BAD_IMAGE),  # truncated
                ("/nonexistent/logo.png", {}, Reason.DEVICE),
                (png(700, 2, checkers), {"scale": tavropos.Scaling.NO_SCALE}, Reason.IMAGE_TOO_LARGE),
                (b"\0" * 10, {"width": 40, "height": 20}, Reason.ARGUMENT),  # fewer bytes than the size says
                (png(8, 8, checkers), {"dithering": 9}, Reason.ARGUMENT),
            ]
            for source, kwargs, reason in cases:
                with self.subTest(source=source[:20], kwargs=kwargs):
                    with self.assertRaises(tavropos.TavroPosError) as caught:
                        printer.image(source, **kwargs)
                    self.assertEqual(caught.exception.reason, reason, caught.exception)
                    self.assertTrue(caught.exception.words)

    @unittest.skipUnless(ADDRESS, "no virtual printer")
    def test_a_pillow_image_when_pillow_is_there(self):
        try:
            from PIL import Image
        except ImportError:
            self.skipTest("Pillow is not installed")
        picture = Image.new("RGBA", (24, 10), (0, 0, 0, 255))
        with Printer(ADDRESS) as printer:
            printer.text("picture from Pillow")
            printer.image(picture)
            printer.cut()
            printer.confirm()
        self.assertIn("[image 24x10]", wait_for_receipt(RECEIPTS[0], "picture from Pillow"))


class Widths(unittest.TestCase):
    def test_the_width_of_each_kind_of_character(self):
        cases = [  # text, columns
            ("a", 1), ("é", 1), ("e\u0301", 1), ("Ä\u0308\u0301", 1), ("漢", 2), ("漢字", 4), ("ｱ", 1),
            ("Ａ", 2), ("\u200b", 0), ("\u00ad", 1), ("한", 2), ("\u1100\u1161", 2), ("😀", 2), ("Ω", 1),
            ("\U00020000", 2), ("\U0003fffd", 2), ("\ufe0f", 0), ("", 0),
        ]
        for text, columns in cases:
            with self.subTest(text=ascii(text)):
                self.assertEqual(tavropos.layout.text_width(text), columns)

    def test_lines_of_columns(self):
        L, R, C = tavropos.Alignment.LEFT, tavropos.Alignment.RIGHT, tavropos.Alignment.CENTER
        layout = tavropos.layout
        cases = [  # cells, widths, aligns, line, overflow, lines
            (["Café", "3,50"], [10, 6], [L, R], 16, "wrap", ["Café        3,50"]),
            (["漢字", "9"], [6, 2], [L, R], 8, "wrap", ["漢字   9"]),
            (["a long item name", "1,00"], [8, 5], [L, R], 13, "wrap", ["a long   1,00", "item", "name"]),
            (["a long item name", "1,00"], [8, 5], [L, R], 13, "cut", ["a long i 1,00"]),
            (["漢字漢字", "x"], [5, 1], [L, L], 6, "cut", ["漢字 x"]),
            (["e\u0301e\u0301e\u0301", "|"], [2, 1], [L, L], 3, "cut", ["e\u0301e\u0301|"]),
            (["mid"], [7], [C], 7, "wrap", ["  mid"]),
            (["abcdefgh"], [3], [L], 3, "wrap", ["abc", "def", "gh"]),
        ]
        for cells, widths, aligns, line, overflow, lines in cases:
            with self.subTest(cells=cells, overflow=overflow):
                got = layout.columns(cells, widths, aligns, line, overflow)
                self.assertEqual(got, lines)
                self.assertTrue(all(layout.text_width(g) <= line for g in got))
        self.assertEqual(layout.left_right("Total", "12,50", 16), ["Total      12,50"])
        self.assertEqual(layout.rule(5, "="), "=====")
        self.assertEqual(layout.line_columns(576, tavropos.Font.A), 48)
        self.assertEqual(layout.line_columns(576, tavropos.Font.B), 64)
        self.assertEqual(layout.line_columns(384, tavropos.Font.A, 2), 16)
        for args in ((["a", "b"], [3, 3], None, 5, "wrap"), (["a"], [2], None, 5, "fold"), ([], None, None, 5, "wrap")):
            with self.subTest(refused=args):
                with self.assertRaises(tavropos.TavroPosArgumentError):
                    layout.columns(*args)

    @unittest.skipUnless(ADDRESS, "no virtual printer")
    def test_two_columns_on_the_paper(self):
        L, R = tavropos.Alignment.LEFT, tavropos.Alignment.RIGHT
        with Printer(ADDRESS) as printer:
            printer.paper_width = 384  # 58 mm paper: 32 columns of font A
            printer.text("columns test")
            accents = printer.columns(["Café crème brûlée", "3,50"], [26, 6], [L, R])
            wide = printer.left_right("Rāmen 漢字", "12,00")
            printer.rule()
            printer.text_size(2, 1)
            halves = printer.left_right("Big", "9,99")
            printer.text_size(1, 1)
            printer.cut()
            printer.confirm()
        lines = wait_for_receipt(RECEIPTS[0], "columns test").splitlines()
        self.assertEqual(accents, ["Café crème brûlée" + " " * 11 + "3,50"])
        self.assertIn(accents[0], lines)
        self.assertEqual(len(accents[0]), 32)
        self.assertEqual(wide, ["Rāmen 漢字" + " " * 17 + "12,00"])
        self.assertEqual(tavropos.layout.text_width(wide[0]), 32)
        # The library prints a character its tables lack as "?", one column: the line comes one column short
        # for each wide character on it.
        self.assertIn(wide[0].replace("漢", "?").replace("字", "?"), lines)
        self.assertIn("-" * 32, lines)
        self.assertEqual(halves, ["Big" + " " * 9 + "9,99"])  # 16 columns of double width
        self.assertIn(halves[0], lines)


if __name__ == "__main__":
    unittest.main()
