# SPDX-License-Identifier: MIT
"""The library's 28 exports, declared once, bound by ctypes on first use."""

import ctypes
import os
import sys
from ctypes import POINTER, c_char_p, c_int32, c_uint8, c_uint32, c_void_p

_i = c_int32
_text = c_char_p  # NUL-terminated 8-bit text the library only reads
_wtext = POINTER(ctypes.c_char)  # text the library splits in place (commas become NUL)

# name, result, arguments — one line per prototype of TavroPos.h, in its order.
EXPORTS = (
    ("_AbrePortaSerial", _i, (_text, _i)),
    ("_FechaPortaSerial", _i, ()),
    ("_AbreSocket", _i, (_text, _i)),
    ("_FechaSocket", _i, ()),
    ("_concat", c_void_p, (POINTER(c_uint8), POINTER(c_uint8), c_uint32, POINTER(c_uint8), c_uint32)),
    ("_strlen1", _i, (_text,)),
    ("_separa", _i, (_wtext, POINTER(c_int32))),
    ("_ComandoTx", _i, (_wtext,)),
    ("_ImprimeTexto", _i, (_text, _i, _i, _i, _i)),
    ("_ImprimeTextoLF", _i, (_text, _i, _i, _i, _i, _i)),
    ("_ImprimeTextoInvertido", _i, (_text, _i, _i, _i)),
    ("_ImprimeTexto180", _i, (_text, _i, _i, _i, _i)),
    ("_ImprimeTxFormatado", _i, (_text, _i, _i, _i)),
    ("_Le_Status", _i, ()),
    ("_Le_Status_Gaveta", _i, ()),
    ("_AcionaGuilhotina", _i, ()),
    ("_Abre_Gaveta", _i, ()),
    ("_ImprimeAutoTeste", _i, ()),
    ("_ImprimeLogoNV", _i, (_i, _i, _i)),
    ("_Le_VersaoDLL", c_void_p, ()),
    ("_ImprimeCodigoBarras", _i, (_i, _i, _i, _i, _i, _text)),
    ("_ImprimeCodigoBarras_C", _i, (_i, _i, _i, _i, _i, _text)),
    ("_ImprimeCode128C", _i, (_wtext, _i, _i)),
    ("_ImprimeCode128_C", _i, (_wtext, _i, _i, _i)),
    ("_ImprimeQRCODE_M1", _i, (_i, _i, _i, _i, _text)),
    ("_ImprimeQRCODE_M2", _i, (_i, _i, _i, _i, _text)),
    ("_ImprimePDF417_M2", _i, (_i, _i, _i, _i, _text)),
    ("_ImprimeDataMatrix_M2", _i, (_i, _i, _i, _i, _text)),
)


def _library_names():
    """Where the library is looked for, in order."""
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


def library():
    """The loaded library (loaded on first use); raises OSError naming every place tried."""
    global _lib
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
        for export, restype, argtypes in EXPORTS:
            f = getattr(lib, export)
            f.restype = restype
            f.argtypes = argtypes
        _lib = lib
        return lib
    raise OSError("TavroPos library not found; tried: " + "; ".join(tried))
