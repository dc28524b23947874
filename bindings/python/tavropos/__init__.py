# SPDX-License-Identifier: MIT
"""TavroPos for Python: printers on their own handles (`Printer`), errors that carry the library's reason, and the
library's C functions by their own names (the 28 flat exports and the TavroPos_* functions).

Texts are `str`, sent as they are (UTF-8 to the handle functions, which pick the printer's character tables), or
`bytes`, sent unchanged. Integers are checked to be `int` within 32 bits; a text holding a NUL is refused.
"""

import ctypes
from typing import List, Optional, Tuple

from . import _declarations, _functions, _native
from . import printer as _printer
from ._declarations import *  # noqa: F401,F403  enums, limits, DECLARATIONS
from ._declarations import Reason
from ._functions import *  # noqa: F401,F403  the C functions by their own names
from ._native import last_error, library
from .errors import (TavroPosArgumentError, TavroPosArgumentTypeError, TavroPosConnectionError, TavroPosError,
                     TavroPosLibraryError, error_for)
from .printer import *  # noqa: F401,F403  Printer, QrCommands, Text, version

__version__ = "1.2.0"


def _concat(destino: "ctypes.Array[ctypes.c_char]", origem: Optional[bytes], qtdOrigem: int, extra: Optional[bytes],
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


__all__ = ["TavroPosError", "TavroPosConnectionError", "TavroPosArgumentError", "TavroPosArgumentTypeError",
           "TavroPosLibraryError", "library", "last_error", "error_for", "_concat", "_separa"]
__all__ += _declarations.__all__
__all__ += _functions.__all__
__all__ += _printer.__all__
