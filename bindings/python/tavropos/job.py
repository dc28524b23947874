# SPDX-License-Identifier: MIT
"""`Job`: a receipt the printer reports when it has printed it."""

from typing import TYPE_CHECKING, Optional

if TYPE_CHECKING:
    from .printer import Printer


class Job:
    """What a printer prints between `printer.job()` and the job's end (the `with` block's end, or `end()`).

        with printer.job() as job:
            printer.text("Total 12,50")
            printer.cut()
        job.wait()          # returns once printed; raises with the reason otherwise

    `id` is the job's number (None until it ends); `printed` is True once `wait()` proved it printed, False when
    the printer's family proves only that it processed it (family 2, `Reason.PROCESSED_NOT_PRINTED`). A `wait()`
    that raises for the printer (paper out, cover open, offline) leaves the job held by the printer: fix it and
    wait again; for a torn link or a time-out reopen the printer and ask `last_printed_job()` before reprinting.
    """

    def __init__(self, printer: "Printer"):
        self.printer = printer
        self.id: Optional[int] = None
        self.printed: Optional[bool] = None
        self._proven = True

    def __enter__(self) -> "Job":
        return self

    def __exit__(self, exc_type: object, exc: object, tb: object) -> None:
        # A block that raised has not sent all of the job: it is not ended, and has no ID to wait for.
        if exc_type is None and self.id is None:
            self.end()

    def end(self) -> int:
        """Ends the job (sends its ID after everything before it); returns the ID. Ending twice does nothing."""
        if self.id is None:
            self.id, self._proven = self.printer._end_job()
        return self.id

    def wait(self, timeout_ms: int = 30000) -> None:
        """Returns once the printer has printed the job (ending it first if it is not ended); raises a
        `TavroPosError` with the reason otherwise, as soon as it is known."""
        job_id = self.end()
        self.printer._wait_job(job_id, timeout_ms)
        self.printed = self._proven

    def __repr__(self) -> str:
        return "<tavropos.Job %s%s>" % (self.id, "" if self.printed is None else " printed" if self.printed else
                                        " processed")


__all__ = ["Job"]
