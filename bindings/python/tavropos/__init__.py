# SPDX-License-Identifier: MIT
"""TavroPos for Python: the driver library's 28 exports and a small `Printer` layer over them.

Texts: the library takes Windows-1252 bytes. Every text argument may be a `str`, which is encoded to
Windows-1252 with "?" for each character that code page lacks, or `bytes`, which are passed as they are.
"""

import ctypes

from ._native import EXPORTS, library

__all__ = [name for name, _, _ in EXPORTS] + [
    "EXPORTS", "library", "to_windows1252", "Printer", "TavroPosError", "Status", "DrawerStatus",
]
__version__ = "1.2.0"


def to_windows1252(text):
    """`str` → Windows-1252 bytes, "?" for every character it lacks; `bytes` unchanged; None stays None."""
    if text is None or isinstance(text, (bytes, bytearray)):
        return None if text is None else bytes(text)
    return str(text).encode("cp1252", errors="replace")


def _writable(text):
    """A private writable NUL-terminated copy, for the exports that split their list in place."""
    data = to_windows1252(text)
    return None if data is None else ctypes.create_string_buffer(data)


def _i(v):
    return int(v)


# ---- The 28 exports, by their own names --------------------------------------------------------------------

def _AbrePortaSerial(porta, modelo):
    return library()._AbrePortaSerial(to_windows1252(porta), _i(modelo))


def _FechaPortaSerial():
    return library()._FechaPortaSerial()


def _AbreSocket(ip, modelo):
    return library()._AbreSocket(to_windows1252(ip), _i(modelo))


def _FechaSocket():
    return library()._FechaSocket()


def _concat(destino, origem, qtdOrigem, extra, qtdExtra):
    """Copies into `destino` (a ctypes byte array holding qtdOrigem + qtdExtra bytes); returns its address."""
    u8 = ctypes.POINTER(ctypes.c_uint8)
    def ptr(b):
        if b is None:
            return None
        if isinstance(b, (bytes, bytearray)):
            b = (ctypes.c_uint8 * max(len(b), 1)).from_buffer_copy(bytes(b) or b"\0")
        return ctypes.cast(b, u8)
    if not isinstance(destino, ctypes.Array):
        raise TypeError("destino must be a ctypes array (ctypes.create_string_buffer(n))")
    if ctypes.sizeof(destino) < int(qtdOrigem) + int(qtdExtra):
        raise ValueError("destino holds %d bytes, %d needed" % (ctypes.sizeof(destino), int(qtdOrigem) + int(qtdExtra)))
    return library()._concat(ptr(destino), ptr(origem), int(qtdOrigem), ptr(extra), int(qtdExtra))


def _strlen1(texto):
    return library()._strlen1(to_windows1252(texto))


def _separa(lista, valores=None):
    """Splits the decimal list; returns (count, values) — `valores` sizes the array (one per token by default)."""
    buf = _writable(lista)
    n = (buf.value.count(b",") + 1) if buf is not None else 0
    size = max(n, len(valores) if valores is not None else 0, 1)
    arr = (ctypes.c_int32 * size)(*(valores or []))
    count = library()._separa(buf, arr)
    return count, list(arr)[:n]


def _ComandoTx(lista):
    return library()._ComandoTx(_writable(lista))


def _ImprimeTexto(texto, posicao, fonte, espaco, negrito):
    return library()._ImprimeTexto(to_windows1252(texto), _i(posicao), _i(fonte), _i(espaco), _i(negrito))


def _ImprimeTextoLF(texto, posicao, fonte, espaco, negrito, avanco):
    return library()._ImprimeTextoLF(to_windows1252(texto), _i(posicao), _i(fonte), _i(espaco), _i(negrito),
                                     _i(avanco))


def _ImprimeTextoInvertido(texto, posicao, fonte, espaco):
    return library()._ImprimeTextoInvertido(to_windows1252(texto), _i(posicao), _i(fonte), _i(espaco))


def _ImprimeTexto180(texto, posicao, fonte, espaco, negrito):
    return library()._ImprimeTexto180(to_windows1252(texto), _i(posicao), _i(fonte), _i(espaco), _i(negrito))


def _ImprimeTxFormatado(texto, posicao, espaco, formato):
    return library()._ImprimeTxFormatado(to_windows1252(texto), _i(posicao), _i(espaco), _i(formato))


def _Le_Status():
    return library()._Le_Status()


def _Le_Status_Gaveta():
    return library()._Le_Status_Gaveta()


def _AcionaGuilhotina():
    return library()._AcionaGuilhotina()


def _Abre_Gaveta():
    return library()._Abre_Gaveta()


def _ImprimeAutoTeste():
    return library()._ImprimeAutoTeste()


def _ImprimeLogoNV(numero, posicao, tamanho):
    return library()._ImprimeLogoNV(_i(numero), _i(posicao), _i(tamanho))


def _Le_VersaoDLL():
    """The library's version text as a `str` ("1.2.0.0"); the bytes stay the library's own."""
    p = library()._Le_VersaoDLL()
    return ctypes.string_at(p).decode("cp1252", errors="replace") if p else ""


def _ImprimeCodigoBarras(posicao, tipo, altura, largura, leitura, codigo):
    return library()._ImprimeCodigoBarras(_i(posicao), _i(tipo), _i(altura), _i(largura), _i(leitura),
                                          to_windows1252(codigo))


def _ImprimeCodigoBarras_C(posicao, tipo, altura, largura, leitura, codigo):
    return library()._ImprimeCodigoBarras_C(_i(posicao), _i(tipo), _i(altura), _i(largura), _i(leitura),
                                            to_windows1252(codigo))


def _ImprimeCode128C(lista, posicao, altura):
    return library()._ImprimeCode128C(_writable(lista), _i(posicao), _i(altura))


def _ImprimeCode128_C(lista, posicao, altura, largura):
    return library()._ImprimeCode128_C(_writable(lista), _i(posicao), _i(altura), _i(largura))


def _ImprimeQRCODE_M1(posicao, modeloQR, tamanho, nivel, texto):
    return library()._ImprimeQRCODE_M1(_i(posicao), _i(modeloQR), _i(tamanho), _i(nivel), to_windows1252(texto))


def _ImprimeQRCODE_M2(posicao, modeloQR, tamanho, nivel, texto):
    return library()._ImprimeQRCODE_M2(_i(posicao), _i(modeloQR), _i(tamanho), _i(nivel), to_windows1252(texto))


def _ImprimePDF417_M2(posicao, colunas, relacaoXY, nivel, texto):
    return library()._ImprimePDF417_M2(_i(posicao), _i(colunas), _i(relacaoXY), _i(nivel), to_windows1252(texto))


def _ImprimeDataMatrix_M2(posicao, altura, largura, tamanho, texto):
    return library()._ImprimeDataMatrix_M2(_i(posicao), _i(altura), _i(largura), _i(tamanho),
                                           to_windows1252(texto))


# ---- The idiomatic layer ------------------------------------------------------------------------------------

from .printer import DrawerStatus, Printer, Status, TavroPosError  # noqa: E402
