# SPDX-License-Identifier: MIT
# Written by bindings/tools/generate.py from the build's manifest of TavroPos.exports.inc; run bindings/regenerate.
"""The library's C declarations, constants and reason categories, as data for ctypes."""

import enum

VERSION = "1.2.0.0"

# name: (result kind, ((argument, kind), ...), form, text, flat export of a twin)
DECLARATIONS = {
    '_AbrePortaSerial': ('int32', (('porta', 'text'), ('modelo', 'int32')), 'flat', None, None),
    '_FechaPortaSerial': ('int32', (), 'flat', None, None),
    '_AbreSocket': ('int32', (('ip', 'text'), ('modelo', 'int32')), 'flat', None, None),
    '_FechaSocket': ('int32', (), 'flat', None, None),
    '_concat': ('buffer', (('destino', 'buffer'), ('origem', 'bytes'), ('qtdOrigem', 'uint32'), ('extra', 'bytes'), ('qtdExtra', 'uint32')), 'flat', None, None),
    '_strlen1': ('int32', (('texto', 'text'),), 'flat', None, None),
    '_separa': ('int32', (('lista', 'chars'), ('valores', 'int32_array')), 'flat', None, None),
    '_ComandoTx': ('int32', (('lista', 'chars'),), 'printer', 'bytes', None),
    '_ImprimeTexto': ('int32', (('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32'), ('negrito', 'int32')), 'printer', 'utf8', None),
    '_ImprimeTextoLF': ('int32', (('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32'), ('negrito', 'int32'), ('avanco', 'int32')), 'printer', 'utf8', None),
    '_ImprimeTextoInvertido': ('int32', (('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32')), 'printer', 'utf8', None),
    '_ImprimeTexto180': ('int32', (('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32'), ('negrito', 'int32')), 'printer', 'utf8', None),
    '_ImprimeTxFormatado': ('int32', (('texto', 'text'), ('posicao', 'int32'), ('espaco', 'int32'), ('formato', 'int32')), 'printer', 'utf8', None),
    '_Le_Status': ('int32', (), 'printer', 'bytes', None),
    '_Le_Status_Gaveta': ('int32', (), 'printer', 'bytes', None),
    '_AcionaGuilhotina': ('int32', (), 'printer', 'bytes', None),
    '_Abre_Gaveta': ('int32', (), 'printer', 'bytes', None),
    '_ImprimeAutoTeste': ('int32', (), 'printer', 'bytes', None),
    '_ImprimeLogoNV': ('int32', (('numero', 'int32'), ('posicao', 'int32'), ('tamanho', 'int32')), 'printer', 'bytes', None),
    '_Le_VersaoDLL': ('text', (), 'flat', None, None),
    '_ImprimeCodigoBarras': ('int32', (('posicao', 'int32'), ('tipo', 'int32'), ('altura', 'int32'), ('largura', 'int32'), ('leitura', 'int32'), ('codigo', 'text')), 'printer', 'bytes', None),
    '_ImprimeCodigoBarras_C': ('int32', (('posicao', 'int32'), ('tipo', 'int32'), ('altura', 'int32'), ('largura', 'int32'), ('leitura', 'int32'), ('codigo', 'text')), 'printer', 'bytes', None),
    '_ImprimeCode128C': ('int32', (('lista', 'chars'), ('posicao', 'int32'), ('altura', 'int32')), 'printer', 'bytes', None),
    '_ImprimeCode128_C': ('int32', (('lista', 'chars'), ('posicao', 'int32'), ('altura', 'int32'), ('largura', 'int32')), 'printer', 'bytes', None),
    '_ImprimeQRCODE_M1': ('int32', (('posicao', 'int32'), ('modeloQR', 'int32'), ('tamanho', 'int32'), ('nivel', 'int32'), ('texto', 'text')), 'printer', 'bytes', None),
    '_ImprimeQRCODE_M2': ('int32', (('posicao', 'int32'), ('modeloQR', 'int32'), ('tamanho', 'int32'), ('nivel', 'int32'), ('texto', 'text')), 'printer', 'bytes', None),
    '_ImprimePDF417_M2': ('int32', (('posicao', 'int32'), ('colunas', 'int32'), ('relacaoXY', 'int32'), ('nivel', 'int32'), ('texto', 'text')), 'printer', 'bytes', None),
    '_ImprimeDataMatrix_M2': ('int32', (('posicao', 'int32'), ('altura', 'int32'), ('largura', 'int32'), ('tamanho', 'int32'), ('texto', 'text')), 'printer', 'bytes', None),
    'TavroPos_Open': ('printer', (('target', 'text'), ('modelo', 'int32')), 'function', None, None),
    'TavroPos_Close': ('int32', (('printer', 'printer'),), 'function', None, None),
    'TavroPos_LastError': ('int32', (('text', 'chars'), ('size', 'int32')), 'function', None, None),
    'TavroPos_Confirm': ('int32', (('printer', 'printer'), ('timeoutMs', 'int32')), 'function', None, None),
    'TavroPos_Write': ('int32', (('printer', 'printer'), ('bytes', 'bytes'), ('count', 'int32')), 'function', None, None),
    'TavroPos_LinkKind': ('int32', (('printer', 'printer'),), 'function', None, None),
    'TavroPos_FromUtf8': ('int32', (('utf8', 'text'), ('text', 'chars'), ('size', 'int32')), 'function', None, None),
    'TavroPos_PrintImage': ('int32', (('printer', 'printer'), ('pixels', 'bytes'), ('width', 'int32'), ('height', 'int32'), ('stride', 'int32'), ('format', 'int32'), ('options', 'int32')), 'function', None, None),
    'TavroPos_PrintImageFile': ('int32', (('printer', 'printer'), ('path', 'text'), ('options', 'int32')), 'function', None, None),
    'TavroPos_SetPaperWidth': ('int32', (('printer', 'printer'), ('dots', 'int32')), 'function', None, None),
    'TavroPos_Feed': ('int32', (('printer', 'printer'), ('lines', 'int32')), 'function', None, None),
    'TavroPos_Cut': ('int32', (('printer', 'printer'), ('partial', 'int32'), ('feedLines', 'int32')), 'function', None, None),
    'TavroPos_SetTextSize': ('int32', (('printer', 'printer'), ('width', 'int32'), ('height', 'int32')), 'function', None, None),
    'TavroPos_ReadState': ('int32', (('printer', 'printer'), ('state', 'int32_array')), 'function', None, None),
    'TavroPos_EndJob': ('int32', (('printer', 'printer'), ('jobId', 'uint32_array')), 'function', None, None),
    'TavroPos_WaitJob': ('int32', (('printer', 'printer'), ('jobId', 'uint32'), ('timeoutMs', 'int32')), 'function', None, None),
    'TavroPos_LastPrintedJob': ('int32', (('printer', 'printer'), ('jobId', 'uint32_array')), 'function', None, None),
    'TavroPos_SetFirstJobId': ('int32', (('firstJobId', 'uint32'),), 'function', None, None),
    'TavroPos_ComandoTx': ('int32', (('printer', 'printer'), ('lista', 'chars')), 'twin', 'bytes', '_ComandoTx'),
    'TavroPos_ImprimeTexto': ('int32', (('printer', 'printer'), ('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32'), ('negrito', 'int32')), 'twin', 'utf8', '_ImprimeTexto'),
    'TavroPos_ImprimeTextoLF': ('int32', (('printer', 'printer'), ('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32'), ('negrito', 'int32'), ('avanco', 'int32')), 'twin', 'utf8', '_ImprimeTextoLF'),
    'TavroPos_ImprimeTextoInvertido': ('int32', (('printer', 'printer'), ('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32')), 'twin', 'utf8', '_ImprimeTextoInvertido'),
    'TavroPos_ImprimeTexto180': ('int32', (('printer', 'printer'), ('texto', 'text'), ('posicao', 'int32'), ('fonte', 'int32'), ('espaco', 'int32'), ('negrito', 'int32')), 'twin', 'utf8', '_ImprimeTexto180'),
    'TavroPos_ImprimeTxFormatado': ('int32', (('printer', 'printer'), ('texto', 'text'), ('posicao', 'int32'), ('espaco', 'int32'), ('formato', 'int32')), 'twin', 'utf8', '_ImprimeTxFormatado'),
    'TavroPos_Le_Status': ('int32', (('printer', 'printer'),), 'twin', 'bytes', '_Le_Status'),
    'TavroPos_Le_Status_Gaveta': ('int32', (('printer', 'printer'),), 'twin', 'bytes', '_Le_Status_Gaveta'),
    'TavroPos_AcionaGuilhotina': ('int32', (('printer', 'printer'),), 'twin', 'bytes', '_AcionaGuilhotina'),
    'TavroPos_Abre_Gaveta': ('int32', (('printer', 'printer'),), 'twin', 'bytes', '_Abre_Gaveta'),
    'TavroPos_ImprimeAutoTeste': ('int32', (('printer', 'printer'),), 'twin', 'bytes', '_ImprimeAutoTeste'),
    'TavroPos_ImprimeLogoNV': ('int32', (('printer', 'printer'), ('numero', 'int32'), ('posicao', 'int32'), ('tamanho', 'int32')), 'twin', 'bytes', '_ImprimeLogoNV'),
    'TavroPos_ImprimeCodigoBarras': ('int32', (('printer', 'printer'), ('posicao', 'int32'), ('tipo', 'int32'), ('altura', 'int32'), ('largura', 'int32'), ('leitura', 'int32'), ('codigo', 'text')), 'twin', 'bytes', '_ImprimeCodigoBarras'),
    'TavroPos_ImprimeCodigoBarras_C': ('int32', (('printer', 'printer'), ('posicao', 'int32'), ('tipo', 'int32'), ('altura', 'int32'), ('largura', 'int32'), ('leitura', 'int32'), ('codigo', 'text')), 'twin', 'bytes', '_ImprimeCodigoBarras_C'),
    'TavroPos_ImprimeCode128C': ('int32', (('printer', 'printer'), ('lista', 'chars'), ('posicao', 'int32'), ('altura', 'int32')), 'twin', 'bytes', '_ImprimeCode128C'),
    'TavroPos_ImprimeCode128_C': ('int32', (('printer', 'printer'), ('lista', 'chars'), ('posicao', 'int32'), ('altura', 'int32'), ('largura', 'int32')), 'twin', 'bytes', '_ImprimeCode128_C'),
    'TavroPos_ImprimeQRCODE_M1': ('int32', (('printer', 'printer'), ('posicao', 'int32'), ('modeloQR', 'int32'), ('tamanho', 'int32'), ('nivel', 'int32'), ('texto', 'text')), 'twin', 'bytes', '_ImprimeQRCODE_M1'),
    'TavroPos_ImprimeQRCODE_M2': ('int32', (('printer', 'printer'), ('posicao', 'int32'), ('modeloQR', 'int32'), ('tamanho', 'int32'), ('nivel', 'int32'), ('texto', 'text')), 'twin', 'bytes', '_ImprimeQRCODE_M2'),
    'TavroPos_ImprimePDF417_M2': ('int32', (('printer', 'printer'), ('posicao', 'int32'), ('colunas', 'int32'), ('relacaoXY', 'int32'), ('nivel', 'int32'), ('texto', 'text')), 'twin', 'bytes', '_ImprimePDF417_M2'),
    'TavroPos_ImprimeDataMatrix_M2': ('int32', (('printer', 'printer'), ('posicao', 'int32'), ('altura', 'int32'), ('largura', 'int32'), ('tamanho', 'int32'), ('texto', 'text')), 'twin', 'bytes', '_ImprimeDataMatrix_M2'),
}

TAVROPOS_MODULE_SIZE_MIN = 1
TAVROPOS_PDF417_COLUMNS_MIN = 1
TAVROPOS_PDF417_RATIO_MIN = 1
TAVROPOS_PDF417_RATIO_MAX = 6
TAVROPOS_MODULE_SIZE_MAX = 7
TAVROPOS_PAPER_WIDTH_MIN = 8
TAVROPOS_CODE128C_VALUES = 22
TAVROPOS_PDF417_COLUMNS_MAX = 30
TAVROPOS_MAX_PRINTERS = 64
TAVROPOS_CODE128_AUTO_SET_MAX = 79
TAVROPOS_BARCODE_MAX = 81
TAVROPOS_COMANDOTX_MAX = 97
TAVROPOS_BARCODE_FRAME_CAPACITY = 100
TAVROPOS_COMMAND_FRAME_CAPACITY = 100
TAVROPOS_PAPER_WIDTH_58MM = 384
TAVROPOS_PAPER_WIDTH_DEFAULT = 576
TAVROPOS_PAPER_WIDTH_MAX = 832
TAVROPOS_IMAGE_FRAME_CAPACITY = 4096
TAVROPOS_QRCODE_M1_MAX = 4295
TAVROPOS_QRCODE_MAX = 4295
TAVROPOS_CODE2D_M2_MAX = 4329
TAVROPOS_CODE2D_FRAME_CAPACITY = 4344
TAVROPOS_IMPRIMETEXTO180_MAX = 8171
TAVROPOS_TEXT_MAX = 8171
TAVROPOS_IMPRIMETEXTOLF_MAX = 8172
TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX = 8174
TAVROPOS_IMPRIMETEXTO_MAX = 8174
TAVROPOS_IMPRIMETXFORMATADO_MAX = 8177
TAVROPOS_TEXT_FRAME_CAPACITY = 8192
TAVROPOS_IMAGE_HEIGHT_MAX = 65535
TAVROPOS_WRITE_MAX = 65536
TAVROPOS_CONFIRM_TIMEOUT_MAX = 600000
TAVROPOS_IMAGE_FILE_PIXELS_MAX = 16777216
TAVROPOS_VERSION_PATCH = 0
TAVROPOS_VERSION_MAJOR = 1
TAVROPOS_VERSION_MINOR = 2
TAVROPOS_IMAGE_INVERT = 256


class Reason(enum.IntEnum):
    """Reason codes of TavroPos_LastError()."""

    OK = 0
    ARGUMENT = 1
    NOT_OPEN = 2
    UNKNOWN_PRINTER = 3
    ADDRESS = 4
    CONNECTION_REFUSED = 5
    CONNECT_TIMEOUT = 6
    WRITE_TIMEOUT = 7
    LINK_TORN = 8
    HUNG_UP = 9
    NO_REPLY = 10
    BAD_REPLY = 11
    DEVICE = 12
    CONFIRM_TIMEOUT = 13
    NOT_PRINTABLE = 14
    TOO_MANY_PRINTERS = 15
    MALFORMED_TEXT = 16
    OFFLINE = 17
    PAPER_OUT = 18
    COVER_OPEN = 19
    ALREADY_OPEN = 20
    NO_STATUS_REQUEST = 21
    CLOSED = 22
    PERMISSION = 23
    IN_USE = 24
    NO_RASTER = 25
    BAD_IMAGE = 26
    IMAGE_TOO_LARGE = 27
    PROCESSED_NOT_PRINTED = 28
    JOB_TIMEOUT = 29
    UNKNOWN_JOB = 30
    CANNOT_KNOW = 31


class Status(enum.IntEnum):
    """Results of _Le_Status() for families 0, 1 and 3 (DLE EOT 1)."""

    NONE = 1
    OFFLINE_DRAWER_LOW = 5
    OFFLINE = 9
    ONLINE = 24
    ONLINE_DRAWER_LOW = 32


class PaperStatus(enum.IntEnum):
    """Results of _Le_Status() for family 2 (ESC v 1, the paper sensor)."""

    NONE = 1
    PAPER_SENSOR = 9
    PAPER_PRESENT = 24


class DrawerStatus(enum.IntEnum):
    """Results of _Le_Status_Gaveta()."""

    NONE = 0
    OPEN = 1
    CLOSED = 2


class Family(enum.IntEnum):
    """Printer family codes (the modelo argument)."""

    KR4 = 0
    KR5 = 1
    KR4D = 2
    KR3B = 3


class LinkKind(enum.IntEnum):
    """Results of TavroPos_LinkKind()."""

    NONE = 0
    TCP = 1
    SERIAL = 2
    DEVICE = 3
    FILE = 4


class Alignment(enum.IntEnum):
    """Justification."""

    LEFT = 0
    CENTER = 1
    RIGHT = 2


class Font(enum.IntEnum):
    """Fonts."""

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
    """Print modes of formatted text (ESC ! 01, 02, 08, 10, 30, 80)."""

    FONT_B = 1
    MODE_BIT_1 = 2
    BOLD = 3
    DOUBLE_HEIGHT = 4
    DOUBLE_SIZE = 5
    UNDERLINE = 6


class LogoSize(enum.IntEnum):
    """Sizes of a stored logo."""

    NORMAL = 0
    DOUBLE_WIDTH = 1
    DOUBLE_HEIGHT = 2
    DOUBLE_SIZE = 3


class BarcodeSystem(enum.IntEnum):
    """Linear barcode systems."""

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
    """Module width of a linear barcode."""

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
    """QR models; Automatic (the printer picks the version) with the GS Z / ESC Z command set only."""

    MODEL_1 = 1
    MODEL_2 = 2
    AUTOMATIC = 3


class QrLevel(enum.IntEnum):
    """QR error correction."""

    L = 0
    M = 1
    Q = 2
    H = 3


class Pdf417Level(enum.IntEnum):
    """PDF417 error correction levels."""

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
    """DataMatrix height codes."""

    AUTOMATIC = 0
    CODE_1 = 1
    CODE_2 = 2
    CODE_3 = 3
    CODE_4 = 4


class DataMatrixWidth(enum.IntEnum):
    """DataMatrix width in modules."""

    AUTOMATIC = 0
    MODULES_8 = 1
    MODULES_9 = 2
    MODULES_10 = 3
    MODULES_11 = 4


class Dithering(enum.IntEnum):
    """How a picture's greys become dots."""

    FLOYD_STEINBERG = 0
    ATKINSON = 1
    ORDERED = 2
    THRESHOLD = 3


class PixelFormat(enum.IntEnum):
    """Pixel formats of a picture."""

    GREY = 1
    RGB = 2
    RGBA = 3
    MONO = 4


class ImageAlignment(enum.IntEnum):
    """A picture's place on the paper."""

    LEFT = 0
    CENTER = 16
    RIGHT = 32


class Scaling(enum.IntEnum):
    """How a picture is fitted to the paper."""

    SCALE_DOWN = 0
    NO_SCALE = 64
    SCALE_UP = 128


# Reason → "connection", "argument" or "none": which exception a failed call raises.
REASON_CATEGORIES = {
    Reason.OK: 'none',
    Reason.ARGUMENT: 'argument',
    Reason.NOT_OPEN: 'connection',
    Reason.UNKNOWN_PRINTER: 'argument',
    Reason.ADDRESS: 'argument',
    Reason.CONNECTION_REFUSED: 'connection',
    Reason.CONNECT_TIMEOUT: 'connection',
    Reason.WRITE_TIMEOUT: 'connection',
    Reason.LINK_TORN: 'connection',
    Reason.HUNG_UP: 'connection',
    Reason.NO_REPLY: 'connection',
    Reason.BAD_REPLY: 'connection',
    Reason.DEVICE: 'connection',
    Reason.CONFIRM_TIMEOUT: 'connection',
    Reason.NOT_PRINTABLE: 'none',
    Reason.TOO_MANY_PRINTERS: 'connection',
    Reason.MALFORMED_TEXT: 'argument',
    Reason.OFFLINE: 'connection',
    Reason.PAPER_OUT: 'connection',
    Reason.COVER_OPEN: 'connection',
    Reason.ALREADY_OPEN: 'connection',
    Reason.NO_STATUS_REQUEST: 'argument',
    Reason.CLOSED: 'connection',
    Reason.PERMISSION: 'connection',
    Reason.IN_USE: 'connection',
    Reason.NO_RASTER: 'argument',
    Reason.BAD_IMAGE: 'argument',
    Reason.IMAGE_TOO_LARGE: 'argument',
    Reason.PROCESSED_NOT_PRINTED: 'none',
    Reason.JOB_TIMEOUT: 'connection',
    Reason.UNKNOWN_JOB: 'argument',
    Reason.CANNOT_KNOW: 'connection',
}

__all__ = [
    'VERSION',
    'DECLARATIONS',
    'REASON_CATEGORIES',
    'TAVROPOS_MODULE_SIZE_MIN',
    'TAVROPOS_PDF417_COLUMNS_MIN',
    'TAVROPOS_PDF417_RATIO_MIN',
    'TAVROPOS_PDF417_RATIO_MAX',
    'TAVROPOS_MODULE_SIZE_MAX',
    'TAVROPOS_PAPER_WIDTH_MIN',
    'TAVROPOS_CODE128C_VALUES',
    'TAVROPOS_PDF417_COLUMNS_MAX',
    'TAVROPOS_MAX_PRINTERS',
    'TAVROPOS_CODE128_AUTO_SET_MAX',
    'TAVROPOS_BARCODE_MAX',
    'TAVROPOS_COMANDOTX_MAX',
    'TAVROPOS_BARCODE_FRAME_CAPACITY',
    'TAVROPOS_COMMAND_FRAME_CAPACITY',
    'TAVROPOS_PAPER_WIDTH_58MM',
    'TAVROPOS_PAPER_WIDTH_DEFAULT',
    'TAVROPOS_PAPER_WIDTH_MAX',
    'TAVROPOS_IMAGE_FRAME_CAPACITY',
    'TAVROPOS_QRCODE_M1_MAX',
    'TAVROPOS_QRCODE_MAX',
    'TAVROPOS_CODE2D_M2_MAX',
    'TAVROPOS_CODE2D_FRAME_CAPACITY',
    'TAVROPOS_IMPRIMETEXTO180_MAX',
    'TAVROPOS_TEXT_MAX',
    'TAVROPOS_IMPRIMETEXTOLF_MAX',
    'TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX',
    'TAVROPOS_IMPRIMETEXTO_MAX',
    'TAVROPOS_IMPRIMETXFORMATADO_MAX',
    'TAVROPOS_TEXT_FRAME_CAPACITY',
    'TAVROPOS_IMAGE_HEIGHT_MAX',
    'TAVROPOS_WRITE_MAX',
    'TAVROPOS_CONFIRM_TIMEOUT_MAX',
    'TAVROPOS_IMAGE_FILE_PIXELS_MAX',
    'TAVROPOS_VERSION_PATCH',
    'TAVROPOS_VERSION_MAJOR',
    'TAVROPOS_VERSION_MINOR',
    'TAVROPOS_IMAGE_INVERT',
    'Reason',
    'Status',
    'PaperStatus',
    'DrawerStatus',
    'Family',
    'LinkKind',
    'Alignment',
    'Font',
    'LineSpacing',
    'TextStyle',
    'LogoSize',
    'BarcodeSystem',
    'BarHeight',
    'ModuleWidth',
    'Digits',
    'QrModel',
    'QrLevel',
    'Pdf417Level',
    'DataMatrixHeight',
    'DataMatrixWidth',
    'Dithering',
    'PixelFormat',
    'ImageAlignment',
    'Scaling',
]
