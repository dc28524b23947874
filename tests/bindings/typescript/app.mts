// SPDX-License-Identifier: MIT
// An ES module: named imports, and the whole API through the namespace.
import * as tp from 'tavropos';
import { Printer, Reason, TavroPosError, TAVROPOS_TEXT_MAX } from 'tavropos';
import { wholeApi } from './whole_api.js';

const unknown: number = Reason.UnknownPrinter;
console.log(typeof Printer.open, TavroPosError.name, TAVROPOS_TEXT_MAX, unknown);
await wholeApi(tp);
