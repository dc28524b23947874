# SPDX-License-Identifier: MIT
"""`Printer`: one open connection, methods that raise `TavroPosError` when the library answers 0."""

import ctypes
import enum

import tavropos as _t


class Status(enum.IntEnum):
    """Results of `_Le_Status`."""
    NO_STATUS = 1                   # no reply: communication error or printer offline
    OFFLINE_DRAWER_LOW = 5          # offline, drawer connector signal low
    OFFLINE = 9                     # offline (drawer signal high), or a paper sensor set (family 2)
    ONLINE = 24                     # online (drawer signal high), or paper present (family 2)
    ONLINE_DRAWER_LOW = 32          # online, drawer connector signal low
    PAPER_PRESENT = 24              # family 2 (ESC v 1): paper sensor clear — the same code as ONLINE
    PAPER_SENSOR = 9                # family 2: paper sensor set, paper near its end or out — the code of OFFLINE


class DrawerStatus(enum.IntEnum):
    """Results of `_Le_Status_Gaveta`."""
    NO_STATUS = 0
    OPEN = 1
    CLOSED = 2


class TavroPosError(Exception):
    """A call the library answered with 0. `call` is the export's name, `reason` the library's words for it and
    `code` its TAVROPOS_E_* reason code (None for a refusal of this layer's own)."""

    def __init__(self, call, reason, code=None):
        super().__init__("%s failed: %s" % (call, reason))
        self.call = call
        self.reason = reason
        self.code = code


def _failure(call):
    """The error for the calling thread's last call, in the library's own words (TavroPos_LastError)."""
    last_error = _t.library().TavroPos_LastError
    last_error.restype = ctypes.c_int32
    last_error.argtypes = [ctypes.c_char_p, ctypes.c_int32]
    words = ctypes.create_string_buffer(256)
    code = last_error(words, len(words))
    return TavroPosError(call, words.value.decode("utf-8", "replace"), code)


def _status(value, enum_type):
    try:
        return enum_type(value)
    except ValueError:
        return value


class Printer:
    """A printer connection; use it as a context manager, or call close().

        with tavropos.Printer.open_socket("192.168.0.50") as p:
            p.text("Olá", align=1)
            p.cut()

    The library keeps one connection per process, so keep one Printer at a time.
    """

    def __init__(self, kind, modelo):
        self._kind = kind  # "socket" or "serial"
        self.modelo = modelo

    @classmethod
    def open_socket(cls, ip, modelo=1):
        if _t._AbreSocket(ip, modelo) != 1:
            raise _failure("_AbreSocket")
        return cls("socket", modelo)

    @classmethod
    def open_serial(cls, porta, modelo=1):
        if _t._AbrePortaSerial(porta, modelo) != 1:
            raise _failure("_AbrePortaSerial")
        return cls("serial", modelo)

    def close(self):
        """Closes the connection; closing twice does nothing."""
        kind, self._kind = self._kind, None
        if kind == "socket":
            _t._FechaSocket()
        elif kind == "serial":
            _t._FechaPortaSerial()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    @property
    def is_open(self):
        return self._kind is not None

    def _call(self, name, *args):
        if self._kind is None:
            raise TavroPosError(name, "the printer is closed")
        if getattr(_t, name)(*args) != 1:
            raise _failure(name)

    # text: align 0 left, 1 centre, 2 right; font 0 A, 1 B; spacing 0..6; bold False/True
    def text(self, text, align=0, font=0, spacing=0, bold=False, feed=None):
        if feed is None:
            self._call("_ImprimeTexto", text, align, font, spacing, int(bool(bold)))
        else:
            self._call("_ImprimeTextoLF", text, align, font, spacing, int(bool(bold)), feed)

    def text_inverted(self, text, align=0, font=0, spacing=0):
        self._call("_ImprimeTextoInvertido", text, align, font, spacing)

    def text_upside_down(self, text, align=0, font=0, spacing=0, bold=False):
        self._call("_ImprimeTexto180", text, align, font, spacing, int(bool(bold)))

    def text_formatted(self, text, formato, align=0, spacing=0):
        self._call("_ImprimeTxFormatado", text, align, spacing, formato)

    # barcodes: tipo 0 UPC-A … 8 CODE128, 9 GS1-128; height 0..2; width 0..3; hri 0..3
    def barcode(self, data, tipo, align=0, height=1, width=0, hri=2, length_prefixed=False):
        name = "_ImprimeCodigoBarras_C" if length_prefixed else "_ImprimeCodigoBarras"
        self._call(name, align, tipo, height, width, hri, data)

    def code128c(self, values, align=0, height=1, width=None):
        """CODE128 code set C from a comma-separated list (or a sequence) of 22 values."""
        lista = values if isinstance(values, (str, bytes)) else ",".join(str(v) for v in values)
        if width is None:
            self._call("_ImprimeCode128C", lista, align, height)
        else:
            self._call("_ImprimeCode128_C", lista, align, height, width)

    def qrcode(self, data, align=0, size=4, level=1, model=2, command_set=1):
        name = "_ImprimeQRCODE_M1" if command_set == 1 else "_ImprimeQRCODE_M2"
        self._call(name, align, model, size, level, data)

    def pdf417(self, data, align=0, columns=4, ratio=3, level=2):
        self._call("_ImprimePDF417_M2", align, columns, ratio, level, data)

    def datamatrix(self, data, align=0, height=0, width=0, size=4):
        self._call("_ImprimeDataMatrix_M2", align, height, width, size, data)

    def logo(self, numero, align=0, size=0):
        self._call("_ImprimeLogoNV", numero, align, size)

    def command(self, lista):
        """Raw command bytes as a decimal list, "27,105"."""
        self._call("_ComandoTx", lista)

    def cut(self):
        self._call("_AcionaGuilhotina")

    def open_drawer(self):
        self._call("_Abre_Gaveta")

    def self_test(self):
        self._call("_ImprimeAutoTeste")

    def status(self):
        """The printer status as a `Status` (an int when the library gives a code outside the enum)."""
        if self._kind is None:
            raise TavroPosError("_Le_Status", "the printer is closed")
        return _status(_t._Le_Status(), Status)

    def drawer_status(self):
        if self._kind is None:
            raise TavroPosError("_Le_Status_Gaveta", "the printer is closed")
        return _status(_t._Le_Status_Gaveta(), DrawerStatus)

    @staticmethod
    def version():
        return _t._Le_VersaoDLL()
