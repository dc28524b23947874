// SPDX-License-Identifier: MIT
// The picture benchmark's peer: writes the benchmark's picture as a PNG (576 x 1000 RGBA, a grey ramp with
// waves, half of it translucent), then times node-thermal-printer's printImage on that file, with nothing
// connected (the bytes are only built). Prints one JSON line: the PNG's path, the mean milliseconds per call and
// the bytes one call builds.
// Usage: node peer.js OUT.png RUNS
"use strict";
const fs = require("fs");
const { PNG } = require("pngjs");
const { ThermalPrinter, PrinterTypes } = require("node-thermal-printer");

async function main() {
  const [out, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 5);
  const width = 576, height = 1000;
  const png = new PNG({ width, height });
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      const grey = Math.max(0, Math.min(255, Math.round((x * 255) / width + 40 * Math.sin(y / 17) * Math.cos(x / 23))));
      png.data[i] = grey;
      png.data[i + 1] = Math.round(grey * 0.8);
      png.data[i + 2] = 255 - grey;
      png.data[i + 3] = y < height / 2 ? 255 : 160;
    }
  fs.writeFileSync(out, PNG.sync.write(png));

  const printer = new ThermalPrinter({ type: PrinterTypes.EPSON, interface: "tcp://127.0.0.1:1" });
  let bytes = 0;
  const start = process.hrtime.bigint();
  for (let i = 0; i < runs; ++i) {
    printer.clear();
    await printer.printImage(out);
    bytes = printer.getBuffer().length;
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6 / runs;
  console.log(JSON.stringify({ png: out, ms, bytes }));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
