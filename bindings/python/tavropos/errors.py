# SPDX-License-Identifier: MIT
"""The exceptions: every failed call raises one, carrying the library's reason code and words."""

from typing import Optional

from ._declarations import REASON_CATEGORIES, Reason


class TavroPosError(Exception):
    """A call the library refused or could not do.

    `reason` is the library's reason (a `Reason`, or the bare code if this binding does not know it), `words` the
    library's own words for it (those of TavroPos_LastError and of the trace), `call` the C function, `target`
    the printer's address or device as it was given to `Printer` (None for calls without a printer).
    """

    def __init__(self, reason: int, words: str, call: str, target: Optional[str] = None):
        try:
            reason = Reason(reason)
        except ValueError:
            pass
        self.reason = reason
        self.words = words
        self.call = call
        self.target = target
        # The target once: the library's words often name it already.
        where = "" if target is None or target in words else "%s: " % target
        super().__init__("%s%s: %s" % (where, call, words))

    @property
    def code(self) -> int:
        return int(self.reason)


class TavroPosConnectionError(TavroPosError, ConnectionError):
    """The link or the printer failed: refused, timed out, hung up, offline, out of paper. Also an OSError."""


class TavroPosArgumentError(TavroPosError, ValueError):
    """The program asked for something the library refuses: a code outside its table, a text too long or with a
    NUL, an address that is none, a closed printer. Nothing was sent."""


class TavroPosArgumentTypeError(TavroPosArgumentError, TypeError):
    """An argument of the wrong type (a float or a str for an integer, a list for a text)."""


class TavroPosLibraryError(TavroPosError, OSError):
    """The library could not be loaded: `words` names each path tried and what the system said of it, and the
    variable TAVROPOS_LIBRARY that names the library's path. Its `reason` is `Reason.DEVICE`."""

    def __init__(self, words: str):
        super().__init__(Reason.DEVICE, words, "load")


def error_for(reason: int, words: str, call: str, target: Optional[str] = None) -> TavroPosError:
    """The exception of the reason's category."""
    try:
        category = REASON_CATEGORIES[Reason(reason)]
    except ValueError:
        category = "connection"  # a code newer than this binding: the call failed for a reason outside the program
    cls = TavroPosArgumentError if category == "argument" else TavroPosConnectionError
    return cls(reason, words, call, target)
