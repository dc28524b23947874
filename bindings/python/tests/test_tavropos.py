# SPDX-License-Identifier: MIT
"""Tests of the Python binding.

The declarations are compared with lib/include/TavroPos.h ($TAVROPOS_HEADER); the calls run against a virtual
printer listening on $TAVROPOS_TEST_ADDRESS:9100 (skipped when it is not set).
"""

import ctypes
import os
import re
import unittest

import tavropos

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.environ.get("TAVROPOS_HEADER", os.path.join(HERE, "..", "..", "..", "lib", "include", "TavroPos.h"))
ADDRESS = os.environ.get("TAVROPOS_TEST_ADDRESS")


def header_exports(path):
    """{name: number of arguments} of every prototype; comments and preprocessor lines are skipped."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", " ", text, flags=re.M)
    exports = {}
    for m in re.finditer(r"\b(_[A-Za-z][A-Za-z0-9_]*)\s*\(([^()]*)\)\s*;", text):
        args = m.group(2).strip()
        exports[m.group(1)] = 0 if args in ("", "void") else len(args.split(","))
    return exports


def header_defines(path, group):
    """{suffix: value} of the header's #define TAVROPOS_<group>_<suffix> <number>."""
    with open(path, encoding="utf-8") as f:
        return {m.group(1): int(m.group(2))
                for m in re.finditer(r"#define\s+TAVROPOS_%s_([A-Z_]+)\s+(\d+)" % group, f.read())}


class Declarations(unittest.TestCase):
    def test_status_codes_match_the_header(self):
        for enum_type, group in ((tavropos.Status, "STATUS"), (tavropos.DrawerStatus, "DRAWER")):
            defines = header_defines(HEADER, group)
            self.assertTrue(defines, group)
            for name, member in enum_type.__members__.items():  # aliases too
                with self.subTest(name=name):
                    self.assertEqual(defines.get("NONE" if name == "NO_STATUS" else name), member.value)


    def test_the_28_exports_match_the_header(self):
        want = header_exports(HEADER)
        self.assertEqual(len(want), 28, HEADER)
        got = {name: len(args) for name, _, args in tavropos.EXPORTS}
        self.assertEqual(len(got), len(tavropos.EXPORTS), "an export declared twice")
        self.assertEqual(got, want)

    def test_each_export_is_a_function_with_the_headers_arguments(self):
        import inspect
        for name, count in header_exports(HEADER).items():
            with self.subTest(name=name):
                f = getattr(tavropos, name)
                params = inspect.signature(f).parameters
                if name == "_separa":  # valores is optional: the binding sizes the array itself
                    self.assertEqual(list(params), ["lista", "valores"])
                else:
                    self.assertEqual(len(params), count)

    def test_integers_are_32_bit(self):
        for name, result, args in tavropos.EXPORTS:
            for t in (result,) + tuple(args):
                if issubclass(t, ctypes._SimpleCData) and t not in (ctypes.c_char_p, ctypes.c_void_p):
                    self.assertEqual(ctypes.sizeof(t), 4, "%s: %s" % (name, t))


class Encoding(unittest.TestCase):
    def test_windows_1252(self):
        cases = [
            ("Impressão ÁÉÍ", b"Impress\xe3o \xc1\xc9\xcd"),
            ("— € ‚ Ÿ ž", b"\x97 \x80 \x82 \x9f \x9e"),
            ("\u0081Ж中\U0001F600!", b"????!"),  # none of these exists in Windows-1252
            ("", b""),
            (b"\xe7\x00", b"\xe7\x00"),  # bytes go through unchanged
        ]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(tavropos.to_windows1252(text), want)
        self.assertIsNone(tavropos.to_windows1252(None))

    def test_strlen1_counts_windows_1252_bytes(self):
        self.assertEqual(tavropos._strlen1("çãõ€—"), 5)
        self.assertEqual(tavropos._strlen1(None), 0)

    def test_separa_and_version(self):
        self.assertEqual(tavropos._separa("27,105,10"), (3, [27, 105, 10]))
        self.assertRegex(tavropos._Le_VersaoDLL(), r"^\d+\.\d+\.\d+\.\d+$")

    def test_concat(self):
        dest = ctypes.create_string_buffer(6)
        tavropos._concat(dest, b"abc", 3, b"de", 2)
        self.assertEqual(dest.raw, b"abcde\0")
        with self.assertRaises(ValueError):
            tavropos._concat(ctypes.create_string_buffer(2), b"abc", 3, b"", 0)


@unittest.skipUnless(ADDRESS, "TAVROPOS_TEST_ADDRESS (a virtual printer's address) is not set")
class Calls(unittest.TestCase):
    def test_refused_call_gives_0(self):
        self.assertEqual(tavropos._AbreSocket(ADDRESS, 1), 1)
        try:
            self.assertEqual(tavropos._ImprimeTexto("Texto aceito", 0, 0, 0, 0), 1)
            self.assertEqual(tavropos._ImprimeTexto("Texto recusado", 7, 0, 0, 0), 0)
            self.assertEqual(tavropos._ImprimeCodigoBarras(0, 42, 1, 0, 2, "123"), 0)
            self.assertEqual(tavropos._ImprimeTexto(None, 0, 0, 0, 0), 0)
            self.assertEqual(tavropos._ComandoTx("27,105"), 1)
        finally:
            self.assertEqual(tavropos._FechaSocket(), 1)

    def test_printer_raises_naming_the_call(self):
        with tavropos.Printer.open_socket(ADDRESS) as printer:
            printer.text("Texto aceito", align=1, bold=True)
            with self.assertRaises(tavropos.TavroPosError) as caught:
                printer.qrcode("https://example.com", size=9)
            self.assertEqual(caught.exception.call, "_ImprimeQRCODE_M1")
            self.assertIn("refused", caught.exception.reason)
            self.assertTrue(str(caught.exception).startswith("_ImprimeQRCODE_M1 failed: "))
            self.assertIs(printer.status(), tavropos.Status.ONLINE)
            printer.cut()
        self.assertFalse(printer.is_open)
        with self.assertRaises(tavropos.TavroPosError) as caught:
            printer.cut()
        self.assertEqual((caught.exception.call, caught.exception.reason), ("_AcionaGuilhotina", "the printer is closed"))
        printer.close()  # a second close does nothing

    def test_open_failure(self):
        with self.assertRaises(tavropos.TavroPosError) as caught:
            tavropos.Printer.open_socket("não é um endereço")
        self.assertEqual(caught.exception.call, "_AbreSocket")


if __name__ == "__main__":
    unittest.main()
