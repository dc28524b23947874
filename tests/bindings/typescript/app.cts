// SPDX-License-Identifier: MIT
// A CommonJS module: the package through require.
import tp = require('tavropos');
import whole = require('./whole_api');

const { Printer, Alignment } = tp;
console.log(typeof Printer.openSync, Alignment.Center);
void whole.wholeApi(tp);
