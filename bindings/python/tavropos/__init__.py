# SPDX-License-Identifier: MIT
"""TavroPos for Python: printers on their own handles (`Printer`), errors that carry the library's reason, and the
library's C functions by their own names (the 28 flat exports and the TavroPos_* functions).

Texts are `str`, sent as they are (UTF-8 to the handle functions, which pick the printer's character tables), or
`bytes`, sent unchanged. Integers are checked to be `int` within 32 bits; a text holding a NUL is refused.
"""

import ctypes
from typing import Any, List, Optional, Tuple

from . import _native
from ._declarations import (DECLARATIONS, REASON_CATEGORIES, VERSION, DrawerStatus, Family, LinkKind, Reason,
                            Status)
from ._declarations import *  # noqa: F401,F403  the TAVROPOS_* limits
from ._native import library, last_error
from .errors import (TavroPosArgumentError, TavroPosArgumentTypeError, TavroPosConnectionError, TavroPosError,
                     error_for)
from . import printer as _printer
from .printer import *  # noqa: F401,F403
from .printer import Printer, version

__version__ = "1.2.0"


def _c_function(fname: str):
    """The C function `fname`, its arguments checked and converted; returns what the library returns."""
    convert = _native.converters(fname)
    result_kind = DECLARATIONS[fname][0]

    def call(*args: Any):
        if len(args) != len(convert):
            raise TavroPosArgumentTypeError(Reason.ARGUMENT, "takes %d arguments, %d given" % (len(convert), len(args)),
                                            fname)
        values = _native.convert(convert, args)
        result = getattr(library(), fname)(*values)
        if result_kind == "text":
            return ctypes.string_at(result).decode("ascii", errors="replace") if result else ""
        return result

    call.__name__ = call.__qualname__ = fname
    call.__doc__ = "%s(%s)" % (fname, ", ".join(n for n, _ in DECLARATIONS[fname][1]))
    return call


_SPECIAL = {"_concat", "_separa", "TavroPos_Open", "TavroPos_Close", "TavroPos_LastError", "TavroPos_Write",
            "TavroPos_FromUtf8", "TavroPos_Confirm", "TavroPos_LinkKind"}
for _name, (_r, _a, _form, _t, _f) in DECLARATIONS.items():
    if _name not in _SPECIAL and _form != "twin":
        globals()[_name] = _c_function(_name)


def _concat(destino: ctypes.Array, origem: Optional[bytes], qtdOrigem: int, extra: Optional[bytes],
            qtdExtra: int) -> int:
    """Copies into `destino` (a ctypes array of at least qtdOrigem + qtdExtra bytes); returns its address."""
    n1 = _native.int32(qtdOrigem, "qtdOrigem", "_concat", None, 0, 2**32 - 1)
    n2 = _native.int32(qtdExtra, "qtdExtra", "_concat", None, 0, 2**32 - 1)
    if not isinstance(destino, ctypes.Array) or ctypes.sizeof(destino) < n1 + n2:
        raise TavroPosArgumentError(Reason.ARGUMENT, "refused: destino must be a ctypes array of %d bytes" % (n1 + n2),
                                    "_concat")
    a = _native.text_bytes(origem, "origem", "_concat") if origem is not None else None
    b = _native.text_bytes(extra, "extra", "_concat") if extra is not None else None
    if (a is not None and len(a) < n1) or (b is not None and len(b) < n2):
        raise TavroPosArgumentError(Reason.ARGUMENT, "refused: origem / extra hold fewer bytes than asked for",
                                    "_concat")
    u8 = ctypes.POINTER(ctypes.c_uint8)
    return library()._concat(ctypes.cast(destino, u8), _native.byte_array(a), n1, _native.byte_array(b), n2)


def _separa(lista: str) -> Tuple[int, List[int]]:
    """Splits the decimal list; returns (count, values)."""
    data = _native.text_bytes(lista, "lista", "_separa")
    buf = None if data is None else ctypes.create_string_buffer(data)
    n = data.count(b",") + 1 if data is not None else 1
    values = (ctypes.c_int32 * n)()
    count = library()._separa(buf, values)
    return count, list(values)


__all__ = ["Printer", "TavroPosError", "TavroPosConnectionError", "TavroPosArgumentError",
           "TavroPosArgumentTypeError", "Reason", "REASON_CATEGORIES", "Status", "DrawerStatus", "Family",
           "LinkKind", "VERSION", "DECLARATIONS", "library", "last_error", "error_for", "version", "_concat",
           "_separa"] + [n for n, d in DECLARATIONS.items() if n not in _SPECIAL and d[2] != "twin"] + \
    [n for n in dir() if n.startswith("TAVROPOS_")] + _printer.__all__
