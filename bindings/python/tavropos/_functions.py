# SPDX-License-Identifier: MIT
"""The library's C functions by their own names (the flat exports and the handle functions but those that take a
handle or buffers), made at run time from the generated declarations; `_functions.pyi` gives their types."""

import ctypes
from typing import Any, Callable, List

from . import _native
from ._declarations import DECLARATIONS, Reason
from .errors import TavroPosArgumentTypeError

# Those tavropos wraps by hand (its `_concat` and `_separa`) or through `Printer`.
SPECIAL = {"_concat", "_separa", "TavroPos_Open", "TavroPos_Close", "TavroPos_LastError", "TavroPos_Write",
           "TavroPos_FromUtf8", "TavroPos_Confirm", "TavroPos_LinkKind"}


def _c_function(fname: str) -> Callable[..., Any]:
    """The C function `fname`, its arguments checked and converted; returns what the library returns."""
    convert = _native.converters(fname)
    result_kind = DECLARATIONS[fname][0]

    def call(*args: Any) -> Any:
        if len(args) != len(convert):
            raise TavroPosArgumentTypeError(Reason.ARGUMENT, "takes %d arguments, %d given" % (len(convert), len(args)),
                                            fname)
        values = _native.convert(convert, args)
        result = getattr(_native.library(), fname)(*values)
        if result_kind == "text":
            return ctypes.string_at(result).decode("ascii", errors="replace") if result else ""
        return result

    call.__name__ = call.__qualname__ = fname
    call.__doc__ = "%s(%s)" % (fname, ", ".join(n for n, _ in DECLARATIONS[fname][1]))
    return call


__all__: List[str] = []
for _name, (_r, _a, _form, _t, _f) in DECLARATIONS.items():
    if _name not in SPECIAL and _form != "twin" and all(kind != "printer" for _, kind in _a):
        globals()[_name] = _c_function(_name)
        __all__.append(_name)
