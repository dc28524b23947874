// SPDX-License-Identifier: MIT
'use strict';
// A printer's worker thread: runs its asynchronous calls one after the other, off the event loop, and reads each
// failed call's reason on the thread that made the call (the library keeps the reason per thread, so it cannot be
// read from another one afterwards).
const { parentPort } = require('worker_threads');
const { library, lastError } = require('./native.js');

parentPort.on('message', ({ id, name, args }) => {
  let result;
  try {
    result = library()[name](...args);
  } catch (e) {
    parentPort.postMessage({ id, failure: e.message });
    return;
  }
  parentPort.postMessage({ id, result, ...lastError() });
});
