# SPDX-License-Identifier: MIT
"""`Printer`: one printer handle of the library. Several may be open at once, each used from any thread."""

import ctypes
import enum
import threading
from dataclasses import dataclass
from typing import Any, Iterable, List, Optional, Sequence, Tuple, Type, TypeVar, Union, cast

from . import _native, layout
from ._declarations import (TAVROPOS_IMAGE_INVERT, TAVROPOS_PAPER_WIDTH_DEFAULT, Alignment, BarcodeSystem,
                            BarHeight, DataMatrixHeight, DataMatrixWidth, Digits, Dithering, DrawerStatus, Family,
                            Font, ImageAlignment, LineSpacing, LinkKind, LogoSize, ModuleWidth, PaperStatus,
                            Pdf417Level, PixelFormat, QrLevel, QrModel, Reason, Scaling, Status, TextStyle)
from ._image import ImageSource, pixels_of
from .errors import TavroPosArgumentError
from .job import Job


class QrCommands(enum.IntEnum):
    """Which command set prints the QR code."""
    GS_K = 1  # GS ( k
    ESC_Z = 2  # GS Z / ESC Z


Text = Union[str, bytes]


@dataclass(frozen=True)
class State:
    """The printer's condition as `Printer.state()` reads it: each field True, False, or None when the printer's
    family has no request that tells it. `replies` are the status bytes as they came, 0-255 (None for a request not
    sent): DLE EOT 1 to 4 for families 0, 1 and 3; ESC v 1 and GS r 2 for family 2."""
    offline: Optional[bool]
    cover_open: Optional[bool]
    paper_out: Optional[bool]
    paper_near_end: Optional[bool]
    drawer_open: Optional[bool]
    replies: Tuple[Optional[int], ...]


# TavroPos_State: size, the five conditions, the four replies; -1 is TAVROPOS_STATE_UNKNOWN.
_STATE_FIELDS = 10
_UNKNOWN = -1


def _condition(value: int) -> Optional[bool]:
    return None if value == _UNKNOWN else bool(value)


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
            _native.raise_last("TavroPos_Open", target, ("target", "family"))
        self._handle: Optional[int] = handle
        self._lock = threading.RLock()
        self.family = family
        self._paper_width = TAVROPOS_PAPER_WIDTH_DEFAULT
        self._text_size = (1, 1)

    def close(self) -> None:
        """Closes the printer; closing twice does nothing. Other printers are not touched."""
        with self._lock:
            handle, self._handle = self._handle, None
        if handle:
            _native.library().TavroPos_Close(handle)

    def __enter__(self) -> "Printer":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<tavropos.Printer %r%s>" % (self.target, "" if self._handle else " closed")

    @property
    def closed(self) -> bool:
        return self._handle is None

    def _call(self, fname: str, names: str, *args: Any, check: bool = True) -> int:
        """Calls `fname` on the handle; `names` are this method's names of the C arguments after the handle, which
        the refusals (this binding's and the library's words) use."""
        english = tuple(names.split())
        convert = _native.converters(fname, english, skip_printer=True)
        values = _native.convert(convert, args, self.target)
        with self._lock:
            if self._handle is None:
                raise TavroPosArgumentError(Reason.UNKNOWN_PRINTER, "the printer is closed", fname, self.target)
            result: int = getattr(_native.library(), fname)(self._handle, *values)
            if check and result != 1:
                _native.raise_last(fname, self.target, english)
        return result

    # ---- text ----
    def text(self, text: Text, align: Alignment = Alignment.LEFT, font: Font = Font.A,
             spacing: LineSpacing = LineSpacing.DOTS_32, bold: bool = False, feed: Optional[int] = None) -> None:
        """Prints a line; with `feed`, feeds that many lines after it."""
        if feed is None:
            self._call("TavroPos_ImprimeTexto", "text align font spacing bold", text, align, font, spacing,
                       _flag(bold))
        else:
            self._call("TavroPos_ImprimeTextoLF", "text align font spacing bold feed", text, align, font, spacing,
                       _flag(bold), feed)

    def text_inverted(self, text: Text, align: Alignment = Alignment.LEFT, font: Font = Font.A,
                      spacing: LineSpacing = LineSpacing.DOTS_32) -> None:
        self._call("TavroPos_ImprimeTextoInvertido", "text align font spacing", text, align, font, spacing)

    def text_upside_down(self, text: Text, align: Alignment = Alignment.LEFT, font: Font = Font.A,
                         spacing: LineSpacing = LineSpacing.DOTS_32, bold: bool = False) -> None:
        self._call("TavroPos_ImprimeTexto180", "text align font spacing bold", text, align, font, spacing,
                   _flag(bold))

    def text_formatted(self, text: Text, style: TextStyle, align: Alignment = Alignment.LEFT,
                       spacing: LineSpacing = LineSpacing.DOTS_32) -> None:
        self._call("TavroPos_ImprimeTxFormatado", "text align spacing style", text, align, spacing, style)

    # ---- symbols ----
    def barcode(self, data: Text, system: BarcodeSystem, align: Alignment = Alignment.LEFT,
                height: BarHeight = BarHeight.DOTS_50, width: ModuleWidth = ModuleWidth.DEFAULT,
                digits: Digits = Digits.BELOW, length_prefixed: bool = False) -> None:
        fname = "TavroPos_ImprimeCodigoBarras_C" if length_prefixed else "TavroPos_ImprimeCodigoBarras"
        self._call(fname, "align system height width digits data", align, system, height, width, digits, data)

    def code128c(self, values: Union[Text, Iterable[int]], align: Alignment = Alignment.LEFT,
                 height: BarHeight = BarHeight.DOTS_50, width: Optional[ModuleWidth] = None) -> None:
        """CODE128 code set C of a 44-digit key: 22 digit pairs, as a list or "35,15,..."; with `width`, as two
        symbols of 11 pairs."""
        fname = "TavroPos_ImprimeCode128C" if width is None else "TavroPos_ImprimeCode128_C"
        if not isinstance(values, (str, bytes)):
            values = ",".join(str(_native.int32(v, "values", fname, self.target)) for v in values)
        if width is None:
            self._call(fname, "values align height", values, align, height)
        else:
            self._call(fname, "values align height width", values, align, height, width)

    def qrcode(self, data: Text, align: Alignment = Alignment.LEFT, size: int = 4, level: QrLevel = QrLevel.M,
               model: QrModel = QrModel.MODEL_2, commands: QrCommands = QrCommands.GS_K) -> None:
        """size: module size in dots, 1..7."""
        fname = "TavroPos_ImprimeQRCODE_M2" if commands == QrCommands.ESC_Z else "TavroPos_ImprimeQRCODE_M1"
        self._call(fname, "align model size level data", align, model, size, level, data)

    def pdf417(self, data: Text, align: Alignment = Alignment.LEFT, columns: int = 4, ratio: int = 3,
               level: Pdf417Level = Pdf417Level.LEVEL_2) -> None:
        """columns 1..30; ratio (height to width) 1..6."""
        self._call("TavroPos_ImprimePDF417_M2", "align columns ratio level data", align, columns, ratio, level,
                   data)

    def datamatrix(self, data: Text, align: Alignment = Alignment.LEFT,
                   height: DataMatrixHeight = DataMatrixHeight.AUTOMATIC,
                   width: DataMatrixWidth = DataMatrixWidth.AUTOMATIC, size: int = 4) -> None:
        """size: module size in dots, 1..7."""
        self._call("TavroPos_ImprimeDataMatrix_M2", "align height width size data", align, height, width, size,
                   data)

    def logo(self, number: int, align: Alignment = Alignment.LEFT, size: LogoSize = LogoSize.NORMAL) -> None:
        self._call("TavroPos_ImprimeLogoNV", "number align size", number, align, size)

    # ---- raw bytes, actions, status ----
    def command(self, values: Union[Text, Iterable[int]]) -> None:
        """Command bytes as a decimal list, "27,105", or a list of numbers, framed by ESC @ and LF."""
        if not isinstance(values, (str, bytes)):
            values = ",".join(str(_native.int32(v, "values", "TavroPos_ComandoTx", self.target)) for v in values)
        self._call("TavroPos_ComandoTx", "values", values)

    def write(self, data: Union[bytes, bytearray, memoryview]) -> None:
        """Sends the bytes as they are, in one write."""
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise _native._refuse("TavroPos_Write", "data", "is %s, not bytes" % type(data).__name__,
                                  self.target, wrong_type=True)
        raw = bytes(data)
        self._call("TavroPos_Write", "data count", raw, len(raw))

    def cut(self, partial: bool = False, feed: int = 0) -> None:
        """Feeds `feed` lines, then the paper to the cutter (so the last line is above the cut), and cuts; a
        partial cut leaves one point uncut."""
        self._call("TavroPos_Cut", "partial feed", _flag(partial, "partial"), feed)

    def feed(self, lines: int = 1) -> None:
        """Prints what the printer holds and feeds `lines` lines (0..255)."""
        self._call("TavroPos_Feed", "lines", lines)

    def text_size(self, width: int = 1, height: Optional[int] = None) -> None:
        """Characters `width` times as wide and `height` (as wide when not given) times as tall, 1..8 each; kept
        for every later text of this printer and counted by the layout helpers."""
        height = width if height is None else height
        self._call("TavroPos_SetTextSize", "width height", width, height)
        self._text_size = (width, height)

    @property
    def paper_width(self) -> int:
        """The paper's printable width in dots: 576 (80 mm) until set, 384 for 58 mm. Pictures are fitted to it and
        the layout helpers count their columns from it."""
        return self._paper_width

    @paper_width.setter
    def paper_width(self, dots: int) -> None:
        self._call("TavroPos_SetPaperWidth", "paper_width", dots)
        self._paper_width = dots

    # ---- pictures ----
    def image(self, source: ImageSource, dithering: Dithering = Dithering.FLOYD_STEINBERG,
              align: ImageAlignment = ImageAlignment.LEFT, scale: Scaling = Scaling.SCALE_DOWN, invert: bool = False,
              width: Optional[int] = None, height: Optional[int] = None,
              format: PixelFormat = PixelFormat.GREY, stride: Optional[int] = None) -> None:
        """Prints a picture as raster bands, fitted to `paper_width` as `scale` says. `source` is a file's path
        (PNG, JPEG, BMP, GIF), the bytes of such a file, a Pillow image, a numpy array of uint8 (rows x columns,
        with 1, 3 or 4 channels) or of bools (True a dot), or, with `width` and `height`, pixels in `format`
        (rows `stride` bytes apart, by default packed)."""
        options = _option(dithering, Dithering, "dithering") | _option(align, ImageAlignment, "align") | \
            _option(scale, Scaling, "scale") | (TAVROPOS_IMAGE_INVERT if _flag(invert, "invert") else 0)
        with pixels_of(source, width, height, format, stride) as picture:
            if isinstance(picture, str):
                self._call("TavroPos_PrintImageFile", "path options", picture, options)
            else:
                data, w, h, row, fmt = picture
                self._call("TavroPos_PrintImage", "pixels width height stride format options", data, w, h, row, fmt,
                           options)

    # ---- layout ----
    def line_columns(self, font: Font = Font.A) -> int:
        """Characters across the paper in `font` at the text size set."""
        return layout.line_columns(self._paper_width, font, self._text_size[0])

    def columns(self, cells: Sequence[str], widths: Optional[Sequence[int]] = None,
                aligns: Optional[Sequence[Alignment]] = None, overflow: str = "wrap", font: Font = Font.A,
                bold: bool = False) -> List[str]:
        """Prints one row of cells, each in its width of columns (None: the line shared out evenly) and alignment;
        a cell too long wraps onto more lines or is cut (`overflow` "wrap" or "cut"). Returns the lines printed."""
        lines = layout.columns(cells, widths, aligns, self.line_columns(font), overflow)
        for line in lines:
            self.text(line, font=font, bold=bold)
        return lines

    def left_right(self, left: str, right: str, overflow: str = "wrap", font: Font = Font.A,
                   bold: bool = False) -> List[str]:
        """Prints `left` at the start of the line and `right` at its end ("Total", "12,50"). Returns the lines."""
        lines = layout.left_right(left, right, self.line_columns(font), overflow)
        for line in lines:
            self.text(line, font=font, bold=bold)
        return lines

    def rule(self, char: str = "-", font: Font = Font.A) -> str:
        """Prints a line of `char` across the paper. Returns it."""
        line = layout.rule(self.line_columns(font), char)
        self.text(line, font=font)
        return line

    # ---- jobs ----
    def job(self) -> Job:
        """A job: what is printed inside `with printer.job() as job:` ends the job as the block ends, then
        `job.wait()` returns once the printer has printed it (`job.id` its number)."""
        return Job(self)

    def last_printed_job(self) -> int:
        """Right after a reopen: the latest job the printer printed before this connection; every later job of the
        old connection did not print. Raises with `Reason.CANNOT_KNOW` when the printer lost the record (a power
        cycle): then whether they printed cannot be known from the printer."""
        job_id = (ctypes.c_uint32 * 1)()
        self._call("TavroPos_LastPrintedJob", "job", job_id)
        return int(job_id[0])

    def _end_job(self) -> Tuple[int, bool]:
        """TavroPos_EndJob: (the job's ID, whether its printing can be proven)."""
        job_id = (ctypes.c_uint32 * 1)()
        self._call("TavroPos_EndJob", "job", job_id)
        return int(job_id[0]), _native.last_error()[0] != Reason.PROCESSED_NOT_PRINTED

    def _wait_job(self, job_id: int, timeout_ms: int) -> None:
        self._call("TavroPos_WaitJob", "job timeout_ms", job_id, timeout_ms)

    def open_drawer(self) -> None:
        self._call("TavroPos_Abre_Gaveta", "")

    def self_test(self) -> None:
        self._call("TavroPos_ImprimeAutoTeste", "")

    def confirm(self, timeout_ms: int = 5000) -> None:
        """Returns once the printer has processed everything sent before and is ready; raises otherwise."""
        self._call("TavroPos_Confirm", "timeout_ms", timeout_ms)

    def status(self) -> Union[Status, PaperStatus]:
        """The printer status in its family's terms: a `PaperStatus` for family 2 (the paper sensor), a `Status`
        for the others; `NONE` when none could be read (that is an answer, not an exception)."""
        code = self._call("TavroPos_Le_Status", "", check=False)
        if self.family == Family.KR4D:
            return _enum(PaperStatus, code)
        return _enum(Status, code)

    def drawer_status(self) -> DrawerStatus:
        return _enum(DrawerStatus, self._call("TavroPos_Le_Status_Gaveta", "", check=False))

    def state(self) -> State:
        """The full reading: offline, cover open, paper out, paper near end and the drawer apart, with the raw
        replies (status() gives one code). Raises a `TavroPosError` when a request went unanswered."""
        fields = (ctypes.c_int32 * _STATE_FIELDS)()
        fields[0] = ctypes.sizeof(fields)
        with self._lock:
            if self._handle is None:
                raise TavroPosArgumentError(Reason.UNKNOWN_PRINTER, "the printer is closed", "TavroPos_ReadState",
                                            self.target)
            if _native.library().TavroPos_ReadState(self._handle, fields) != 1:
                _native.raise_last("TavroPos_ReadState", self.target, ("state",))
        return State(offline=_condition(fields[1]), cover_open=_condition(fields[2]),
                     paper_out=_condition(fields[3]), paper_near_end=_condition(fields[4]),
                     drawer_open=_condition(fields[5]), replies=tuple(None if v == _UNKNOWN else v for v in fields[6:]))

    @property
    def link_kind(self) -> LinkKind:
        with self._lock:
            if self._handle is None:
                return LinkKind.NONE
            return LinkKind(_native.library().TavroPos_LinkKind(self._handle))


def _flag(value: bool, name: str = "bold") -> int:
    if not isinstance(value, (bool, int)):
        raise _native._refuse("Printer", name, "is %s, not a bool" % type(value).__name__, wrong_type=True)
    return 1 if value else 0


def _option(value: Any, cls: Type[enum.IntEnum], name: str) -> int:
    """An option of a picture: one member of its enum (its bits are or-ed into the options)."""
    try:
        return int(cls(value))
    except (ValueError, TypeError):
        raise _native._refuse("TavroPos_PrintImage", name, "is %r, not a %s" % (value, cls.__name__)) from None


E = TypeVar("E", bound=enum.IntEnum)


def _enum(cls: Type[E], value: int) -> E:
    """The member of the value; a value the library never gives would still come back, as an int."""
    try:
        return cls(value)
    except ValueError:
        return cast(E, value)


def version() -> str:
    """The library's version text, "1.2.0.0"."""
    p = _native.library()._Le_VersaoDLL()
    return ctypes.string_at(p).decode("ascii", errors="replace") if p else ""


__all__ = ["Printer", "QrCommands", "State", "Text", "Job", "version"]
