# SPDX-License-Identifier: MIT
"""What `Printer.image()` takes, turned into what the library takes: a file's path, or pixels with their size and
format. Pillow images and numpy arrays are read through their own methods, so neither is needed by this binding."""

import contextlib
import os
import tempfile
from typing import Any, Iterator, Optional, Tuple, Union

from ._declarations import PixelFormat, Reason
from .errors import TavroPosArgumentError, TavroPosArgumentTypeError

# A file's path, a file's bytes, a Pillow image or a numpy array (typed loosely: neither package is needed).
ImageSource = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, Any]
# (pixels, width, height, stride, format) or a file's path
Picture = Union[str, Tuple[bytes, int, int, int, int]]

_CHANNELS = {PixelFormat.GREY: 1, PixelFormat.RGB: 3, PixelFormat.RGBA: 4}
_PIL_MODES = {"L": PixelFormat.GREY, "RGB": PixelFormat.RGB, "RGBA": PixelFormat.RGBA}


def _refuse(what: str, wrong_type: bool = False) -> TavroPosArgumentError:
    cls = TavroPosArgumentTypeError if wrong_type else TavroPosArgumentError
    return cls(Reason.ARGUMENT, "refused: " + what, "TavroPos_PrintImage")


def _row_bytes(width: int, fmt: PixelFormat) -> int:
    return (width + 7) // 8 if fmt == PixelFormat.MONO else width * _CHANNELS[fmt]


def _raw(data: bytes, width: Optional[int], height: Optional[int], fmt: Any, stride: Optional[int]) -> Picture:
    if not isinstance(width, int) or not isinstance(height, int):
        raise _refuse("pixels need both width and height", wrong_type=True)
    try:
        fmt = PixelFormat(fmt)
    except ValueError:
        raise _refuse("format is %r, not a PixelFormat" % (fmt,)) from None
    row = _row_bytes(width, fmt) if stride is None else stride
    if width > 0 and height > 0 and row > 0 and len(data) < row * (height - 1) + _row_bytes(width, fmt):
        raise _refuse("%d bytes of pixels do not hold %d rows of %d pixels %d bytes apart"
                      % (len(data), height, width, row))
    return data, width, height, row, int(fmt)


def _pil(image: Any) -> Picture:
    mode = image.mode
    if mode not in _PIL_MODES:
        transparent = "A" in mode or "transparency" in image.info
        image = image.convert("RGBA" if transparent else "L" if mode in ("1", "I", "I;16", "F") else "RGB")
    fmt = _PIL_MODES[image.mode]
    width, height = image.size
    return image.tobytes(), width, height, width * _CHANNELS[fmt], int(fmt)


def _numpy(array: Any) -> Picture:
    if array.dtype.kind == "b":  # True a dot: black on white
        array = (~array).astype("uint8") * 255
    if str(array.dtype) != "uint8":
        raise _refuse("a numpy array of %s, not of uint8 or bool" % array.dtype)
    shape = tuple(array.shape)
    if len(shape) == 3 and shape[2] == 1:
        shape = shape[:2]
    if len(shape) == 2:
        fmt = PixelFormat.GREY
    elif len(shape) == 3 and shape[2] in (3, 4):
        fmt = PixelFormat.RGB if shape[2] == 3 else PixelFormat.RGBA
    else:
        raise _refuse("a numpy array of shape %r, not rows x columns (x 1, 3 or 4 channels)" % (tuple(array.shape),))
    height, width = shape[0], shape[1]
    return array.tobytes(order="C"), width, height, width * _CHANNELS[fmt], int(fmt)


@contextlib.contextmanager
def pixels_of(source: ImageSource, width: Optional[int], height: Optional[int], fmt: Any,
              stride: Optional[int]) -> Iterator[Picture]:
    """The picture while it prints; a file's bytes are held in a temporary file that goes afterwards."""
    if isinstance(source, (str, os.PathLike)):
        yield os.fsdecode(source)
    elif isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
        if width is not None or height is not None:
            yield _raw(data, width, height, fmt, stride)
            return
        # The library decodes files (the same decoder for every binding): give it these bytes as one.
        fd, path = tempfile.mkstemp(prefix="tavropos-", suffix=".image")
        try:
            with os.fdopen(fd, "wb") as f:
                f.write(data)
            yield path
        finally:
            os.unlink(path)
    elif hasattr(source, "mode") and hasattr(source, "tobytes") and hasattr(source, "size"):
        yield _pil(source)
    elif hasattr(source, "__array_interface__") and hasattr(source, "dtype"):
        yield _numpy(source)
    else:
        raise _refuse("the picture is %s, not a path, bytes, a Pillow image or a numpy array"
                      % type(source).__name__, wrong_type=True)
