// SPDX-License-Identifier: MIT
// Must not type-check: tsc sees the declarations, so each line below is an error it names.
import { Printer, Status } from 'tavropos';

const printer = Printer.openSync('127.0.0.1');
printer.textSync(42);
printer.textSync('x', { align: 7 });
console.log(Status.PaperPresent);
