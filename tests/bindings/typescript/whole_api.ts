// SPDX-License-Identifier: MIT
// Uses every name the Node binding's README documents, with the types index.d.ts gives them; node_types.sh
// type-checks it (tsc --strict --noEmit) from a CommonJS and an ES module.
import type * as TavroPos from 'tavropos';

export async function wholeApi(tp: typeof TavroPos): Promise<number> {
  const printer: TavroPos.Printer = await tp.Printer.open('127.0.0.1', { family: tp.Family.Kr5 });
  try {
    await printer.text('Olá', { align: tp.Alignment.Center, font: tp.Font.B, spacing: tp.LineSpacing.Dots40, bold: true, feed: 2 });
    await printer.textInverted('x', { align: tp.Alignment.Right });
    await printer.textUpsideDown('x', { bold: false });
    await printer.textFormatted('x', tp.TextStyle.DoubleSize, { spacing: tp.LineSpacing.Dots21 });
    await printer.barcode('TAVROPOS-128', tp.BarcodeSystem.Code128, {
      align: tp.Alignment.Center, height: tp.BarHeight.Dots80, width: tp.ModuleWidth.Wide, digits: tp.Digits.Both,
      lengthPrefixed: true,
    });
    await printer.code128c([35, 15], { width: tp.ModuleWidth.Narrow });
    await printer.qrcode(new Uint8Array([65]), {
      level: tp.QrLevel.H, model: tp.QrModel.Automatic, commands: tp.QrCommands.EscZ, size: 4,
    });
    await printer.pdf417('x', { columns: 4, ratio: 3, level: tp.Pdf417Level.Level8 });
    await printer.datamatrix('x', { height: tp.DataMatrixHeight.Code4, width: tp.DataMatrixWidth.Modules11 });
    await printer.logo(1, { size: tp.LogoSize.DoubleSize });
    await printer.command('27,105');
    await printer.write(Buffer.from([0x1b, 0x40]));
    await printer.cut();
    await printer.openDrawer();
    await printer.selfTest();
    await printer.confirm(5000);
    const status: TavroPos.Status | TavroPos.PaperStatus = await printer.status();
    const online: boolean = status === tp.Status.Online;
    const paper: TavroPos.PaperStatus = tp.PaperStatus.PaperSensor;
    const drawer: TavroPos.DrawerStatus = await printer.drawerStatus();
    const link: TavroPos.LinkKind = printer.linkKind;
    printer.textSync('x');
    printer.cutSync();
    await printer.cut({ partial: true, feed: 3 });
    await printer.feed(2);
    await printer.textSize(2, 1);
    await printer.setPaperWidth(384);
    const dots: number = printer.paperWidth;
    await printer.image('logo.png', { dithering: tp.Dithering.Atkinson, align: tp.ImageAlignment.Center,
                                      scale: tp.Scaling.ScaleUp, invert: false });
    await printer.image(Buffer.from([0x89]));
    printer.imageSync({ width: 8, height: 1, data: new Uint8ClampedArray(8), format: tp.PixelFormat.Grey });
    const lines: string[] = await printer.columns(['a', 'b'], { widths: [10, 5], aligns: [tp.Alignment.Left,
                                                  tp.Alignment.Right], overflow: 'cut', font: tp.Font.B });
    const pair: string[] = await printer.leftRight('Total', '1,00', { overflow: 'wrap' });
    const ruled: string = await printer.rule('=');
    const job: TavroPos.Job = await printer.job(async (j) => { await printer.text(`job ${j.id}`); }, { timeoutMs: 9 });
    const held = printer.beginJob();
    const id: number = await held.end();
    await held.wait(1000);
    const printed: boolean | null = job.printed;
    const before: number = await printer.lastPrintedJob();
    const width: number = tp.textWidth('漢') + tp.layout.columns(['x'], undefined, undefined, 5).length;
    console.log(dots, lines, pair, ruled, id, printed, before, width, printer.lineColumns(tp.Font.A));
    const statusNow: number = printer.statusSync();
    const state: TavroPos.PrinterState = await printer.state();
    const out: boolean | null = state.paperOut;
    const reply: number | null = printer.stateSync().replies[0];
    console.log(out, state.coverOpen, state.paperNearEnd, state.offline, state.drawerOpen, reply);
    console.log(online, paper, drawer === tp.DrawerStatus.Closed, link === tp.LinkKind.Tcp, statusNow, printer.target,
                printer.family, printer.closed);
  } catch (e) {
    if (!(e instanceof tp.TavroPosError)) throw e;
    const category: 'connection' | 'argument' | 'none' | 'library' = e.category;
    const code: string = e.code;
    const reason: TavroPos.Reason = e.reason as TavroPos.Reason;
    console.error(category, code, reason === tp.Reason.ConnectionRefused, e.words, e.call, e.target);
  } finally {
    await printer.close();
  }
  const sync = tp.Printer.openSync('127.0.0.1');
  sync.closeSync();
  const n: number = tp.native._ImprimeTexto('x', tp.Alignment.Left, tp.Font.A, tp.LineSpacing.Dots32, 0);
  const values = new Int32Array(4);
  const count: number = tp.native._separa('1,2', values);
  const last: { reason: number; words: string } = tp.lastError();
  const decl: TavroPos.Declaration = tp.DECLARATIONS._ImprimeTexto;
  const category = tp.REASONS[tp.Reason.Argument]?.category;
  const version: string = tp.version();
  console.log(n, count, last.words, decl[0], category, version === tp.VERSION, tp.TAVROPOS_TEXT_MAX,
              tp.LIMITS.TAVROPOS_QRCODE_MAX);
  return n;
}
