# SPDX-License-Identifier: MIT
"""Loads the library and binds every declaration of `_declarations` with ctypes, checking each argument first.

Integers must be `int` (an `IntEnum` too) within 32 bits; texts `str` (sent as UTF-8; for the flat text exports
converted to the printer's bytes by TavroPos_FromUtf8) or `bytes` (sent as they are), never with a NUL inside.
Anything else raises `TavroPosArgumentError` before the library is called.
"""

import ctypes
import functools
import os
import sys
import threading
from ctypes import POINTER, c_char_p, c_int32, c_uint8, c_uint32, c_void_p
import re
from typing import Any, Callable, List, Optional, Sequence, Tuple

from ._declarations import DECLARATIONS, Reason
from .errors import TavroPosArgumentError, TavroPosArgumentTypeError, TavroPosLibraryError, error_for

_CTYPES = {
    "int32": c_int32, "uint32": c_uint32, "text": c_char_p, "chars": POINTER(ctypes.c_char),
    "bytes": POINTER(c_uint8), "buffer": POINTER(c_uint8), "int32_array": POINTER(c_int32), "printer": c_void_p,
    "uint32_array": POINTER(c_uint32),
}
_RESULTS = {"int32": c_int32, "text": c_void_p, "buffer": c_void_p, "printer": c_void_p}


def _library_names() -> List[str]:
    names = []
    env = os.environ.get("TAVROPOS_LIBRARY")
    if env:
        names.append(env)
    here = os.path.dirname(os.path.abspath(__file__))
    base = "TavroPos.dll" if sys.platform == "win32" else "libTavroPos.so.1"
    names.append(os.path.join(here, base))
    names.append(base)  # the system loader: PATH / LD_LIBRARY_PATH, ld.so.cache
    return names


_lib = None
_load_lock = threading.Lock()


def library() -> ctypes.CDLL:
    """The loaded library (loaded on first use); raises TavroPosLibraryError (an OSError) naming every place
    tried."""
    global _lib
    with _load_lock:
        if _lib is not None:
            return _lib
        env = os.environ.get("TAVROPOS_LIBRARY")
        tried = []
        for name in _library_names():
            if os.path.sep in name and not os.path.exists(name):
                tried.append(name + " (missing)")
                if name == env:
                    break  # an explicit choice that is missing is an error, not a hint
                continue
            try:
                lib = ctypes.CDLL(name)
            except OSError as e:
                tried.append("%s (%s)" % (name, e))
                if name == env:
                    break
                continue
            for fname, (result, args, _form, _text, _flat) in DECLARATIONS.items():
                try:
                    f = getattr(lib, fname)
                except AttributeError:
                    # A library older than these declarations: its flat exports still serve.
                    setattr(lib, fname, _missing(name, fname))
                    continue
                f.restype = _RESULTS[result]
                f.argtypes = [_CTYPES[kind] for _, kind in args]
            _lib = lib
            return lib
        raise TavroPosLibraryError("the TavroPos library could not be loaded; tried: %s. Set TAVROPOS_LIBRARY to "
                                   "the path of %s" % ("; ".join(tried), _library_names()[-1]))


def _missing(path, fname):
    def call(*_args):
        raise OSError("%s has no %s: the library is older than this binding" % (path, fname))
    return call


def last_error() -> Tuple[int, str]:
    """(code, words) of this thread's last call."""
    buf = ctypes.create_string_buffer(512)
    code = library().TavroPos_LastError(buf, len(buf))
    return code, buf.value.decode("utf-8", errors="replace")


def english(words: str, call: str, names: Sequence[str]) -> str:
    """The library's words with each C argument name of `call` (after the handle) replaced by the binding's own."""
    c_names = [n for n, kind in DECLARATIONS[call][1] if kind != "printer"]
    mapping = {c: e for c, e in zip(c_names, names) if c != e}
    if not mapping:
        return words
    return re.sub(r"\b(%s)\b" % "|".join(map(re.escape, mapping)), lambda m: mapping[m.group(1)], words)


def raise_last(call: str, target: Optional[str] = None, names: Sequence[str] = ()) -> None:
    code, words = last_error()
    raise error_for(code, english(words, call, names), call, target)


# ---- Arguments --------------------------------------------------------------------------------------------------

def _refuse(call, name, what, target=None, wrong_type=False):
    cls = TavroPosArgumentTypeError if wrong_type else TavroPosArgumentError
    return cls(Reason.ARGUMENT, "refused: %s %s" % (name, what), call, target)


def int32(value: Any, name: str, call: str, target: Optional[str] = None, low=-2**31, high=2**31 - 1) -> int:
    if not isinstance(value, int):
        raise _refuse(call, name, "is %s, not an integer" % type(value).__name__, target, wrong_type=True)
    if not low <= value <= high:
        raise _refuse(call, name, "%d is outside %d..%d" % (value, low, high), target)
    return int(value)


def text_bytes(value: Any, name: str, call: str, target: Optional[str] = None) -> Optional[bytes]:
    """str → UTF-8, bytes as they are; None stays None (NULL, which the library refuses with its reason)."""
    if value is None:
        return None
    if isinstance(value, str):
        data = value.encode("utf-8", errors="surrogatepass")
    elif isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        raise _refuse(call, name, "is %s, not a text" % type(value).__name__, target, wrong_type=True)
    if b"\0" in data:
        raise _refuse(call, name, "holds a NUL at %d (the library would cut it there)" % data.index(b"\0"), target)
    return data


def printer_text(value: Any, name: str, call: str) -> Optional[bytes]:
    """A text for a flat text export: str converted to the printer's bytes by the library, bytes as they are."""
    data = text_bytes(value, name, call)
    if data is None or not isinstance(value, str):
        return data
    size = 4 * len(data) + 64
    buf = ctypes.create_string_buffer(size)
    n = library().TavroPos_FromUtf8(data, buf, size)
    if n < 0:
        raise_last(call)
    return buf.raw[:n]


def byte_array(data: Optional[bytes]):
    if data is None:
        return None
    return (c_uint8 * max(len(data), 1)).from_buffer_copy(data or b"\0")


def _converter(kind: str, name: str, call: str, flat_text: bool) -> Callable[[Any, Optional[str]], Any]:
    if kind == "int32":
        return lambda v, t: int32(v, name, call, t)
    if kind == "uint32":
        return lambda v, t: int32(v, name, call, t, 0, 2**32 - 1)
    if kind == "text":
        if flat_text:
            def late(v, t):
                return printer_text(v, name, call)
            setattr(late, "late", True)  # converted by the library: after every other argument is checked
            return late
        return lambda v, t: text_bytes(v, name, call, t)
    if kind == "chars":  # a private writable copy: the library splits it in place
        def chars(v, t):
            data = text_bytes(v, name, call, t)
            return None if data is None else ctypes.create_string_buffer(data)
        return chars
    if kind == "bytes":  # binary: any byte, NUL too, goes as it is
        def raw(v, t):
            if v is not None and not isinstance(v, (bytes, bytearray, memoryview)):
                raise _refuse(call, name, "is %s, not bytes" % type(v).__name__, t, wrong_type=True)
            return byte_array(None if v is None else bytes(v))
        return raw
    if kind == "uint32_array":  # the caller's room for the library's output
        def room(v, t):
            if not isinstance(v, ctypes.Array) or v._type_ is not c_uint32:
                raise _refuse(call, name, "is %s, not a ctypes array of c_uint32" % type(v).__name__, t,
                              wrong_type=True)
            return v
        return room
    raise AssertionError("no converter for " + kind)


@functools.lru_cache(maxsize=None)
def converters(fname: str, names: Tuple[str, ...] = (), skip_printer: bool = False) -> Tuple[Any, ...]:
    """One converter per argument (but the handle with `skip_printer`); `names` are the caller's own names of the
    arguments, used in its refusals (the C names where none is given)."""
    result, args, form, text, _flat = DECLARATIONS[fname]
    flat_text = form == "printer" and text == "utf8"
    out = []
    given = iter(names)
    for i, (name, kind) in enumerate(args):
        if kind == "printer" and skip_printer:
            continue
        out.append(_converter(kind, next(given, name), fname, flat_text and i == 0))
    return tuple(out)


def convert(convs, args, target: Optional[str] = None) -> list:
    """Checks and converts every argument; the library's own conversion runs last, once the rest passed."""
    values = [None if getattr(c, "late", False) else c(a, target) for c, a in zip(convs, args)]
    for i, (c, a) in enumerate(zip(convs, args)):
        if getattr(c, "late", False):
            values[i] = c(a, target)
    return values
