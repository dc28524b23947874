# SPDX-License-Identifier: MIT
"""`Printer`: one printer handle of the library. Several may be open at once, each used from any thread."""

import ctypes
import enum
import threading
from typing import Iterable, Optional, Union

from . import _native
from ._declarations import TAVROPOS_CODE128C_VALUES, DrawerStatus, Family, LinkKind, Reason, Status
from .errors import TavroPosArgumentError


class Alignment(enum.IntEnum):
    LEFT = 0
    CENTER = 1
    RIGHT = 2


class Font(enum.IntEnum):
    A = 0
    B = 1


class LineSpacing(enum.IntEnum):
    """Line spacing in dots."""
    DOTS_32 = 0
    DOTS_40 = 1
    DOTS_48 = 2
    DOTS_53 = 3
    DOTS_64 = 4
    DOTS_69 = 5
    DOTS_21 = 6


class TextStyle(enum.IntEnum):
    """The print modes of `Printer.text_formatted` (ESC ! 01, 02, 08, 10, 30, 80)."""
    FONT_B = 1
    MODE_BIT_1 = 2
    BOLD = 3
    DOUBLE_HEIGHT = 4
    DOUBLE_SIZE = 5
    UNDERLINE = 6


class LogoSize(enum.IntEnum):
    NORMAL = 0
    DOUBLE_WIDTH = 1
    DOUBLE_HEIGHT = 2
    DOUBLE_SIZE = 3


class BarcodeSystem(enum.IntEnum):
    UPC_A = 0
    UPC_E = 1
    EAN13 = 2
    EAN8 = 3
    CODE39 = 4
    ITF = 5
    CODABAR = 6
    CODE93 = 7
    CODE128 = 8
    GS1_128 = 9


class BarHeight(enum.IntEnum):
    """Bar height in dots."""
    DOTS_32 = 0
    DOTS_50 = 1
    DOTS_80 = 2


class ModuleWidth(enum.IntEnum):
    DEFAULT = 0
    NARROW = 1
    MEDIUM = 2
    WIDE = 3


class Digits(enum.IntEnum):
    """Where a linear barcode's human-readable digits go."""
    NONE = 0
    ABOVE = 1
    BELOW = 2
    BOTH = 3


class QrModel(enum.IntEnum):
    MODEL_1 = 1
    MODEL_2 = 2
    AUTOMATIC = 3  # the ESC Z command set only: the printer picks the version


class QrLevel(enum.IntEnum):
    """Error correction."""
    L = 0
    M = 1
    Q = 2
    H = 3


class QrCommands(enum.IntEnum):
    """Which command set prints the QR code."""
    GS_K = 1  # GS ( k
    ESC_Z = 2  # GS Z / ESC Z


class Pdf417Level(enum.IntEnum):
    LEVEL_0 = 0
    LEVEL_1 = 1
    LEVEL_2 = 2
    LEVEL_3 = 3
    LEVEL_4 = 4
    LEVEL_5 = 5
    LEVEL_6 = 6
    LEVEL_7 = 7
    LEVEL_8 = 8


class DataMatrixHeight(enum.IntEnum):
    AUTOMATIC = 0
    CODE_1 = 1
    CODE_2 = 2
    CODE_3 = 3
    CODE_4 = 4


class DataMatrixWidth(enum.IntEnum):
    """Width in modules."""
    AUTOMATIC = 0
    MODULES_8 = 1
    MODULES_9 = 2
    MODULES_10 = 3
    MODULES_11 = 4


Text = Union[str, bytes]


class Printer:
    """A printer opened on its own handle: a TCP address "a.b.c.d[:port]" or a device path ("tcp:" and
    "serial:" in front name the kind). Use it as a context manager, or call close().

        with tavropos.Printer("192.168.0.50") as printer:
            printer.text("Olá, Κόσμε", align=tavropos.Alignment.CENTER)
            printer.cut()
            printer.confirm()

    Every failure raises a `TavroPosError` with the library's reason: `TavroPosConnectionError` (a
    `ConnectionError`) when the link or printer failed, `TavroPosArgumentError` (a `ValueError`) when the call was
    refused; a call after close() raises `TavroPosArgumentError` with `Reason.UNKNOWN_PRINTER`.
    """

    def __init__(self, target: str, family: Union[Family, int] = Family.KR5):
        self.target = target
        lib = _native.library()
        data = _native.text_bytes(target, "target", "TavroPos_Open", target)
        family = _native.int32(family, "family", "TavroPos_Open", target)
        handle = lib.TavroPos_Open(data, family)
        if not handle:
            _native.raise_last("TavroPos_Open", target)
        self._handle: Optional[int] = handle
        self._lock = threading.RLock()
        self.family = family

    def close(self) -> None:
        """Closes the printer; closing twice does nothing. Other printers are not touched."""
        with self._lock:
            handle, self._handle = self._handle, None
        if handle:
            _native.library().TavroPos_Close(handle)

    def __enter__(self) -> "Printer":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<tavropos.Printer %r%s>" % (self.target, "" if self._handle else " closed")

    @property
    def closed(self) -> bool:
        return self._handle is None

    def _call(self, fname: str, *args, check: bool = True) -> int:
        convert = _native.converters(fname, skip_printer=True)
        values = _native.convert(convert, args, self.target)
        with self._lock:
            if self._handle is None:
                raise TavroPosArgumentError(Reason.UNKNOWN_PRINTER, "the printer is closed", fname, self.target)
            result = getattr(_native.library(), fname)(self._handle, *values)
            if check and result != 1:
                _native.raise_last(fname, self.target)
        return result

    # ---- text ----
    def text(self, text: Text, align: Alignment = Alignment.LEFT, font: Font = Font.A,
             spacing: LineSpacing = LineSpacing.DOTS_32, bold: bool = False, feed: Optional[int] = None) -> None:
        """Prints a line; with `feed`, feeds that many lines after it."""
        if feed is None:
            self._call("TavroPos_ImprimeTexto", text, align, font, spacing, _flag(bold))
        else:
            self._call("TavroPos_ImprimeTextoLF", text, align, font, spacing, _flag(bold), feed)

    def text_inverted(self, text: Text, align: Alignment = Alignment.LEFT, font: Font = Font.A,
                      spacing: LineSpacing = LineSpacing.DOTS_32) -> None:
        self._call("TavroPos_ImprimeTextoInvertido", text, align, font, spacing)

    def text_upside_down(self, text: Text, align: Alignment = Alignment.LEFT, font: Font = Font.A,
                         spacing: LineSpacing = LineSpacing.DOTS_32, bold: bool = False) -> None:
        self._call("TavroPos_ImprimeTexto180", text, align, font, spacing, _flag(bold))

    def text_formatted(self, text: Text, style: TextStyle, align: Alignment = Alignment.LEFT,
                       spacing: LineSpacing = LineSpacing.DOTS_32) -> None:
        self._call("TavroPos_ImprimeTxFormatado", text, align, spacing, style)

    # ---- symbols ----
    def barcode(self, data: Text, system: BarcodeSystem, align: Alignment = Alignment.LEFT,
                height: BarHeight = BarHeight.DOTS_50, width: ModuleWidth = ModuleWidth.DEFAULT,
                digits: Digits = Digits.BELOW, length_prefixed: bool = False) -> None:
        fname = "TavroPos_ImprimeCodigoBarras_C" if length_prefixed else "TavroPos_ImprimeCodigoBarras"
        self._call(fname, align, system, height, width, digits, data)

    def code128c(self, values: Union[str, Iterable[int]], align: Alignment = Alignment.LEFT,
                 height: BarHeight = BarHeight.DOTS_50, width: Optional[ModuleWidth] = None) -> None:
        """CODE128 code set C of a 44-digit key: 22 digit pairs, as a list or "35,15,..."; with `width`, as two
        symbols of 11 pairs."""
        if not isinstance(values, (str, bytes)):
            values = ",".join(str(_native.int32(v, "values", "TavroPos_ImprimeCode128C", self.target))
                              for v in values)
        if width is None:
            self._call("TavroPos_ImprimeCode128C", values, align, height)
        else:
            self._call("TavroPos_ImprimeCode128_C", values, align, height, width)

    def qrcode(self, data: Text, align: Alignment = Alignment.LEFT, size: int = 4, level: QrLevel = QrLevel.M,
               model: QrModel = QrModel.MODEL_2, commands: QrCommands = QrCommands.GS_K) -> None:
        """size: module size in dots, 1..7."""
        if commands == QrCommands.ESC_Z:
            self._call("TavroPos_ImprimeQRCODE_M2", align, model, size, level, data)
        else:
            self._call("TavroPos_ImprimeQRCODE_M1", align, model, size, level, data)

    def pdf417(self, data: Text, align: Alignment = Alignment.LEFT, columns: int = 4, ratio: int = 3,
               level: Pdf417Level = Pdf417Level.LEVEL_2) -> None:
        """columns 1..30; ratio (height to width) 1..6."""
        self._call("TavroPos_ImprimePDF417_M2", align, columns, ratio, level, data)

    def datamatrix(self, data: Text, align: Alignment = Alignment.LEFT,
                   height: DataMatrixHeight = DataMatrixHeight.AUTOMATIC,
                   width: DataMatrixWidth = DataMatrixWidth.AUTOMATIC, size: int = 4) -> None:
        """size: module size in dots, 1..7."""
        self._call("TavroPos_ImprimeDataMatrix_M2", align, height, width, size, data)

    def logo(self, number: int, align: Alignment = Alignment.LEFT, size: LogoSize = LogoSize.NORMAL) -> None:
        self._call("TavroPos_ImprimeLogoNV", number, align, size)

    # ---- raw bytes, actions, status ----
    def command(self, values: Union[str, Iterable[int]]) -> None:
        """Command bytes as a decimal list, "27,105", or a list of numbers, framed by ESC @ and LF."""
        if not isinstance(values, (str, bytes)):
            values = ",".join(str(_native.int32(v, "values", "TavroPos_ComandoTx", self.target)) for v in values)
        self._call("TavroPos_ComandoTx", values)

    def write(self, data: bytes) -> None:
        """Sends the bytes as they are, in one write."""
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise _native._refuse("TavroPos_Write", "bytes", "is %s, not bytes" % type(data).__name__,
                                  self.target, wrong_type=True)
        data = bytes(data)
        self._call("TavroPos_Write", data, len(data))

    def cut(self) -> None:
        self._call("TavroPos_AcionaGuilhotina")

    def open_drawer(self) -> None:
        self._call("TavroPos_Abre_Gaveta")

    def self_test(self) -> None:
        self._call("TavroPos_ImprimeAutoTeste")

    def confirm(self, timeout_ms: int = 5000) -> None:
        """Returns once the printer has processed everything sent before and is ready; raises otherwise."""
        self._call("TavroPos_Confirm", timeout_ms)

    def status(self) -> Status:
        """The printer status; `Status.NONE` when none could be read (that is an answer, not an exception)."""
        return _enum(Status, self._call("TavroPos_Le_Status", check=False))

    def drawer_status(self) -> DrawerStatus:
        return _enum(DrawerStatus, self._call("TavroPos_Le_Status_Gaveta", check=False))

    @property
    def link_kind(self) -> LinkKind:
        with self._lock:
            if self._handle is None:
                return LinkKind.NONE
            return LinkKind(_native.library().TavroPos_LinkKind(self._handle))


def _flag(value: bool) -> int:
    if not isinstance(value, (bool, int)):
        raise _native._refuse("Printer", "bold", "is %s, not a bool" % type(value).__name__, wrong_type=True)
    return 1 if value else 0


def _enum(cls, value):
    try:
        return cls(value)
    except ValueError:
        return value


def version() -> str:
    """The library's version text, "1.2.0.0"."""
    p = _native.library()._Le_VersaoDLL()
    return ctypes.string_at(p).decode("ascii", errors="replace") if p else ""


__all__ = ["Printer", "Alignment", "Font", "LineSpacing", "TextStyle", "LogoSize", "BarcodeSystem", "BarHeight",
           "ModuleWidth", "Digits", "QrModel", "QrLevel", "QrCommands", "Pdf417Level", "DataMatrixHeight",
           "DataMatrixWidth", "version"]
