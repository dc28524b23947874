// SPDX-License-Identifier: MIT
// Tests of the C# binding against two virtual printers (environment as tests/bindings/binding_test.sh sets it):
// two printers from two threads, each receipt whole on its own printer; a reason of each category as its .NET
// type; a NUL inside a text refused; Greek and Cyrillic on the paper; use after close; jobs printed and waited,
// and the reason of one that cannot print; a PNG and pixels as raster; columns and the width table.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Threading;
using TavroPos;

static class Tests
{
    static int failures;
    static readonly string Address = Environment.GetEnvironmentVariable("TAVROPOS_TEST_ADDRESS");
    static readonly string Address2 = Environment.GetEnvironmentVariable("TAVROPOS_TEST_ADDRESS2");
    static readonly string[] Receipts = { Environment.GetEnvironmentVariable("TAVROPOS_TEST_RECEIPTS"),
                                          Environment.GetEnvironmentVariable("TAVROPOS_TEST_RECEIPTS2") };
    static readonly string PaperOut = Environment.GetEnvironmentVariable("TAVROPOS_TEST_PAPER_OUT");
    static readonly string Web2 = Environment.GetEnvironmentVariable("TAVROPOS_TEST_WEB2"); // Address2's control API
    const string Nowhere = "127.0.0.1:1";

    static void Expect(bool ok, string what)
    {
        if (ok) return;
        failures++;
        Console.Error.WriteLine("FAIL: " + what);
    }

    static void ExpectEqual<T>(T want, T got, string what)
    {
        Expect(EqualityComparer<T>.Default.Equals(want, got), what + ": want " + want + ", got " + got);
    }

    static E Throws<E>(Action a, string what) where E : Exception
    {
        try
        {
            a();
        }
        catch (E e)
        {
            return e;
        }
        catch (Exception e)
        {
            Expect(false, what + ": threw " + e.GetType().Name + ": " + e.Message);
            return null;
        }
        Expect(false, what + ": did not throw");
        return null;
    }

    static string ReceiptHolding(string folder, string marker)
    {
        for (int i = 0; i < 100; i++)
        {
            if (Directory.Exists(folder))
                foreach (var f in Directory.GetFiles(folder, "receipt-*.txt").OrderBy(f => f))
                {
                    string text = File.ReadAllText(f);
                    if (text.Contains(marker)) return text;
                }
            Thread.Sleep(50);
        }
        Expect(false, "no receipt holding \"" + marker + "\" in " + folder);
        return "";
    }

    static void Categories()
    {
        var refused = Throws<TavroPosIOException>(() => new Printer(Nowhere), "open " + Nowhere);
        if (refused != null)
        {
            Expect(refused is IOException, "a refused connection is an IOException");
            ExpectEqual(Reason.ConnectionRefused, refused.Reason, "reason of " + Nowhere);
            ExpectEqual(Nowhere, refused.Target, "target");
            ExpectEqual(1, refused.Message.Split(new[] { Nowhere }, StringSplitOptions.None).Length - 1,
                        "the target once in \"" + refused.Message + "\"");
        }
        if (PaperOut != null)
            using (var printer = new Printer(PaperOut))
            {
                printer.Text("onto no paper");
                var e = Throws<TavroPosIOException>(() => printer.Confirm(2000), "confirm without paper");
                if (e != null) ExpectEqual(Reason.PaperOut, e.Reason, "reason of confirm without paper");
            }
        using (var printer = new Printer(Address))
        {
            var bad = Throws<TavroPosArgumentException>(() => printer.Text("never printed", (Alignment)7), "align 7");
            if (bad != null)
            {
                Expect(bad is ArgumentException, "a refused code is an ArgumentException");
                ExpectEqual(Reason.Argument, bad.Reason, "reason of align 7");
                ExpectEqual("TavroPos_ImprimeTexto", bad.Call, "call");
                Expect(bad.Words.Contains("7"), "the words name the value: " + bad.Words);
            }
            var nul = Throws<TavroPosArgumentException>(() => printer.Text("cut\0here"), "a NUL inside");
            if (nul != null) Expect(nul.Words.Contains("NUL"), "the words say NUL: " + nul.Words);
            Throws<TavroPosArgumentException>(() => printer.Text(null), "null text");
            Throws<TavroPosArgumentException>(() => printer.Text("half \uD800 a pair"), "a lone surrogate");
            printer.Text("after the refusal");
            printer.Cut();
            printer.Confirm();
        }
        string text = ReceiptHolding(Receipts[0], "after the refusal");
        Expect(!text.Contains("never printed") && !text.Contains("here"), "nothing of the refused calls was printed");
    }

    static void TwoPrinters()
    {
        const int lines = 40;
        var errors = new List<string>();
        Action<string, string> job = (address, name) =>
        {
            try
            {
                using (var printer = new Printer(address))
                {
                    for (int i = 0; i < lines; i++) printer.Text(name + " line " + i.ToString("D2"));
                    printer.Cut();
                    printer.Confirm();
                }
            }
            catch (Exception e)
            {
                lock (errors) errors.Add(e.Message);
            }
        };
        var a = new Thread(() => job(Address, "north"));
        var b = new Thread(() => job(Address2, "south"));
        a.Start();
        b.Start();
        a.Join();
        b.Join();
        ExpectEqual("", string.Join("; ", errors), "errors of the two jobs");
        var want = new[] { new { Folder = Receipts[0], Name = "north", Other = "south" },
                           new { Folder = Receipts[1], Name = "south", Other = "north" } };
        foreach (var w in want)
        {
            string text = ReceiptHolding(w.Folder, w.Name + " line " + (lines - 1).ToString("D2"));
            var got = text.Split('\n').Where(l => l.Contains(" line ")).ToArray();
            var expected = Enumerable.Range(0, lines).Select(i => w.Name + " line " + i.ToString("D2")).ToArray();
            Expect(got.SequenceEqual(expected), w.Name + ": the receipt holds its lines in order, whole");
            Expect(!text.Contains(w.Other), w.Name + ": nothing of the other job");
        }
    }

    static void AfterClose()
    {
        var first = new Printer(Address);
        using (var second = new Printer(Address2))
        {
            first.Dispose();
            Expect(first.IsClosed, "closed");
            var e = Throws<TavroPosArgumentException>(() => first.Cut(), "use after close");
            if (e != null)
            {
                ExpectEqual(Reason.UnknownPrinter, e.Reason, "reason after close");
                Expect(e.Message.Contains("closed"), "the message says closed: " + e.Message);
            }
            first.Dispose();
            second.Text("the other printer still prints");
            second.Cut();
            second.Confirm();
            ExpectEqual(Status.Online, second.ReadStatus(), "status of the other printer");
        }
        ReceiptHolding(Receipts[1], "the other printer still prints");
    }

    static void Unicode()
    {
        var lines = new[] { "Καλημέρα κόσμε", "Привет, мир", "Olá, ção ÁÉÍ" };
        using (var printer = new Printer(Address))
        {
            foreach (var l in lines) printer.Text(l);
            printer.Cut();
            printer.Confirm();
        }
        var text = ReceiptHolding(Receipts[0], "Привет").Split('\n');
        foreach (var l in lines) Expect(text.Contains(l), "on the paper: " + l);
    }

    // A refusal names the argument as this API does (align, not posicao), keeping the library's reason.
    static void Words()
    {
        var cases = new[] {
            Tuple.Create<string, Action<Printer>, string, string>("Text align 7", p => p.Text("x", (Alignment)7),
                                                                   "align 7 is outside 0..2", "posicao"),
            Tuple.Create<string, Action<Printer>, string, string>("Barcode system 42", p => p.Barcode("1", (BarcodeSystem)42),
                                                                   "system 42 is outside 0..9", "tipo"),
            Tuple.Create<string, Action<Printer>, string, string>("QrCode size 9", p => p.QrCode("x", size: 9),
                                                                   "size 9 is outside 1..7", "tamanho"),
            Tuple.Create<string, Action<Printer>, string, string>("Pdf417 columns 31", p => p.Pdf417("x", columns: 31),
                                                                   "columns 31 is outside 1..30", "colunas"),
        };
        using (var printer = new Printer(Address))
            foreach (var c in cases)
            {
                var e = Throws<TavroPosArgumentException>(() => c.Item2(printer), c.Item1);
                if (e == null) continue;
                ExpectEqual(Reason.Argument, e.Reason, c.Item1 + ": reason");
                Expect(e.Words.Contains(c.Item3), c.Item1 + ": \"" + c.Item3 + "\" in \"" + e.Words + "\"");
                Expect(!e.Message.Contains(c.Item4), c.Item1 + ": the C name " + c.Item4 + " in \"" + e.Message + "\"");
            }
    }

    // The Task forms print, in order, and fail with the same exception as the synchronous ones.
    static void Async()
    {
        var printer = Printer.OpenAsync(Address).Result;
        using (printer)
        {
            printer.TextAsync("async one").Wait();
            printer.TextAsync("async two", Alignment.Center).Wait();
            printer.CutAsync().Wait();
            printer.ConfirmAsync().Wait();
            ExpectEqual(Status.Online, printer.ReadStatusAsync().Result, "async status");
            try
            {
                printer.TextAsync("never printed", (Alignment)7).Wait();
                Expect(false, "TextAsync with align 7 did not fail");
            }
            catch (AggregateException e)
            {
                var inner = e.InnerException as TavroPosArgumentException;
                Expect(inner != null && inner.Reason == Reason.Argument && inner.Words.Contains("align 7"),
                       "TextAsync with align 7: " + e.InnerException);
            }
        }
        var text = ReceiptHolding(Receipts[0], "async two");
        Expect(text.IndexOf("async one") >= 0 && text.IndexOf("async one") < text.IndexOf("async two"),
               "the async lines in order: " + text);
        Expect(!text.Contains("never printed"), "the refused line is not on the paper");
    }

    // 24 is online for DLE EOT families and paper present for family 2: each family reads in its own terms.
    static void StatusByFamily()
    {
        using (var printer = new Printer(Address, Family.Kr4d))
        {
            ExpectEqual(PaperStatus.PaperPresent, printer.ReadPaperStatus(), "family 2 paper status");
            var e = Throws<TavroPosArgumentException>(() => printer.ReadStatus(), "ReadStatus on family 2");
            if (e != null) ExpectEqual(Reason.NoStatusRequest, e.Reason, "ReadStatus on family 2: reason");
        }
        using (var printer = new Printer(Address, Family.Kr5))
            ExpectEqual(Status.Online, printer.ReadStatus(), "family 1 status");
        ExpectEqual("PaperPresent", PaperStatus.PaperPresent.ToString(), "the name of paper status 24");
        ExpectEqual("Online", ((Status)24).ToString(), "the name of status 24");
    }

    static void PutState(string json)
    {
        using (var web = new System.Net.WebClient())
        {
            web.Headers[System.Net.HttpRequestHeader.ContentType] = "application/json";
            web.UploadString(Web2 + "/api/state", "PUT", json);
        }
    }

    static string Conditions(PrinterState s)
    {
        return string.Join(" ", new[] { s.Offline, s.CoverOpen, s.PaperOut, s.PaperNearEnd, s.DrawerOpen }
                                    .Select(v => v.HasValue ? (v.Value ? "1" : "0") : "-"));
    }

    // Each condition set through the control API and read back apart, in both forms; family 2 leaves unknown
    // what it cannot tell.
    static void StateReading()
    {
        using (var printer = new Printer(Address))
        {
            var ready = printer.ReadState();
            ExpectEqual("0 0 0 0 0", Conditions(ready), "a ready printer's state");
            ExpectEqual(4, ready.Replies.Count, "replies");
            Expect(ready.Replies.All(r => r.HasValue && (r.Value & 0x93) == 0x12), "the replies: " + ready);
        }
        if (Web2 == null) return;
        // { state through the control API, offline cover-open paper-out near-end drawer-open }
        string[,] cases = { { "{\"paper\":\"out\",\"cover\":\"closed\",\"drawer\":\"closed\"}", "1 0 1 1 0" },
                            { "{\"paper\":\"near-end\",\"cover\":\"open\",\"drawer\":\"open\"}", "1 1 0 1 1" },
                            { "{\"paper\":\"ok\",\"cover\":\"closed\",\"drawer\":\"open\"}", "0 0 0 0 1" } };
        try
        {
            using (var printer = new Printer(Address2))
            {
                for (int i = 0; i < cases.GetLength(0); i++)
                {
                    PutState(cases[i, 0]);
                    ExpectEqual(cases[i, 1], Conditions(printer.ReadState()), cases[i, 0]);
                    ExpectEqual(cases[i, 1], Conditions(printer.ReadStateAsync().Result), cases[i, 0] + " async");
                }
                printer.Dispose();
                var e = Throws<TavroPosArgumentException>(() => printer.ReadState(), "ReadState after close");
                if (e != null) ExpectEqual(Reason.UnknownPrinter, e.Reason, "ReadState after close: reason");
            }
        }
        finally
        {
            PutState("{\"paper\":\"ok\",\"cover\":\"closed\",\"drawer\":\"closed\"}");
        }
        using (var printer = new Printer(Address, Family.Kr4d))
        {
            var s = printer.ReadState();
            ExpectEqual("- - 0 - 0", Conditions(s), "family 2 state");
            ExpectEqual(2, s.Replies.Count(r => r.HasValue), "family 2 replies: " + s);
        }
    }

    // A job printed then waited: IDs rising, the receipt on the paper; the Task form; family 2 proves processed
    // only; after a reopen the printer names the last job printed on the connection before.
    static void Jobs()
    {
        uint first, second;
        using (var printer = new Printer(Address))
        {
            using (var job = printer.Job())
            {
                printer.Text("job one");
                printer.Cut();
                job.Wait(10000);
                first = job.Id;
                Expect(job.Printed, "job one printed");
            }
            var async = printer.JobAsync(p => { p.Text("job two"); p.Cut(); }, 10000).Result;
            second = async.Id;
            Expect(async.Printed, "job two printed");
            Expect(second > first && first > 0, "job IDs rise: " + first + ", " + second);
        }
        ReceiptHolding(Receipts[0], "job one");
        ReceiptHolding(Receipts[0], "job two");
        using (var printer = new Printer(Address))
            ExpectEqual(second, printer.LastPrintedJob(), "the last job printed before the reopen");
        // An end that failed inside Dispose (the printer closed) is thrown by Wait, never lost.
        var closed = new Printer(Address);
        var unended = closed.Job();
        closed.Dispose();
        unended.Dispose();
        var lost = Throws<TavroPosArgumentException>(() => unended.Wait(), "the wait of a job whose end failed");
        if (lost != null) ExpectEqual(Reason.UnknownPrinter, lost.Reason, "the reason of the end that failed");
        ExpectEqual(0u, unended.Id, "no ID for a job whose end failed");
        using (var printer = new Printer(Address, Family.Kr4d))
        {
            var job = printer.Job();
            printer.Text("processed only");
            job.Wait(10000);
            Expect(!job.Printed, "a family 2 job is not proven printed");
            var e = Throws<TavroPosIOException>(() => printer.LastPrintedJob(), "LastPrintedJob on family 2");
            if (e != null) ExpectEqual(Reason.CannotKnow, e.Reason, "LastPrintedJob on family 2: reason");
        }
    }

    // A failure's reason reaches the program: a job on a printer whose paper ran out fails with PaperOut as soon as
    // the printer says so, long before the wait's bound; with the paper back, the printer prints what it held.
    static void JobOnPaperOut()
    {
        if (Web2 == null) return;
        PutState("{\"paper\":\"out\"}");
        try
        {
            using (var printer = new Printer(Address2))
            {
                var job = printer.Job();
                printer.Text("held while the paper is out");
                printer.Cut();
                var clock = System.Diagnostics.Stopwatch.StartNew();
                var e = Throws<TavroPosIOException>(() => job.Wait(30000), "a job without paper");
                if (e != null)
                {
                    ExpectEqual(Reason.PaperOut, e.Reason, "reason of a job without paper");
                    Expect(e.Message.Contains("TavroPos_WaitJob") && e.Words.Contains("paper"), "the message: " + e.Message);
                    Expect(clock.ElapsedMilliseconds < 15000, "the reason came after " + clock.ElapsedMilliseconds + " ms");
                    Expect(!job.Printed, "not printed");
                }
                PutState("{\"paper\":\"ok\"}");
                job.Wait(10000);
                Expect(job.Printed, "printed once the paper is back");
            }
        }
        finally
        {
            PutState("{\"paper\":\"ok\",\"cover\":\"closed\",\"drawer\":\"closed\"}");
        }
        ReceiptHolding(Receipts[1], "held while the paper is out");
    }

    // A grey PNG of width and height, black where dark(x, y): filter 0 rows, zlib-wrapped deflate.
    static byte[] Png(int width, int height, Func<int, int, bool> dark)
    {
        var raw = new MemoryStream();
        for (int y = 0; y < height; y++)
        {
            raw.WriteByte(0);
            for (int x = 0; x < width; x++) raw.WriteByte(dark(x, y) ? (byte)0 : (byte)255);
        }
        byte[] data = raw.ToArray();
        var z = new MemoryStream();
        z.WriteByte(0x78);
        z.WriteByte(0x01);
        using (var d = new System.IO.Compression.DeflateStream(z, System.IO.Compression.CompressionMode.Compress, true))
            d.Write(data, 0, data.Length);
        uint a = 1, b = 0;
        foreach (byte v in data)
        {
            a = (a + v) % 65521;
            b = (b + a) % 65521;
        }
        BigEndian(z, (b << 16) | a);
        var png = new MemoryStream();
        png.Write(new byte[] { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A }, 0, 8);
        var header = new MemoryStream();
        BigEndian(header, (uint)width);
        BigEndian(header, (uint)height);
        header.Write(new byte[] { 8, 0, 0, 0, 0 }, 0, 5);
        Chunk(png, "IHDR", header.ToArray());
        Chunk(png, "IDAT", z.ToArray());
        Chunk(png, "IEND", new byte[0]);
        return png.ToArray();
    }

    static void BigEndian(Stream s, uint v)
    {
        for (int shift = 24; shift >= 0; shift -= 8) s.WriteByte((byte)(v >> shift));
    }

    static void Chunk(Stream png, string type, byte[] data)
    {
        BigEndian(png, (uint)data.Length);
        byte[] body = System.Text.Encoding.ASCII.GetBytes(type).Concat(data).ToArray();
        png.Write(body, 0, body.Length);
        uint crc = 0xFFFFFFFF;
        foreach (byte v in body)
        {
            crc ^= v;
            for (int k = 0; k < 8; k++) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
        }
        BigEndian(png, ~crc);
    }

    // A PNG through Image(path) and pixels through Image(byte[]): each a raster on the paper; a file that is no
    // picture and an array shorter than its rows refused, nothing printed.
    static void Pictures()
    {
        string dir = Path.Combine(Path.GetTempPath(), "tavropos-cs-" + Path.GetRandomFileName());
        Directory.CreateDirectory(dir);
        string png = Path.Combine(dir, "logo.png"), junk = Path.Combine(dir, "junk.png");
        File.WriteAllBytes(png, Png(96, 300, (x, y) => (x / 8 + y / 8) % 2 == 0));
        File.WriteAllText(junk, "not a picture");
        try
        {
            using (var printer = new Printer(Address))
            {
                printer.Text("picture from a file");
                printer.Image(png, Dithering.Threshold);
                var grey = Enumerable.Repeat((byte)0, 40 * 20).ToArray();
                printer.Image(grey, 40, 20, 40, PixelFormat.Grey, align: ImageAlignment.Center);
                var bad = Throws<TavroPosArgumentException>(() => printer.Image(junk), "a file that is no picture");
                if (bad != null) ExpectEqual(Reason.BadImage, bad.Reason, "reason of a file that is no picture");
                var shortRows = Throws<TavroPosArgumentException>(
                    () => printer.Image(new byte[10], 40, 20, 40, PixelFormat.Grey), "pixels shorter than the rows");
                if (shortRows != null) Expect(shortRows.Words.Contains("needs 800"), "the words: " + shortRows.Words);
                printer.Cut();
                printer.Confirm();
            }
            string text = ReceiptHolding(Receipts[0], "picture from a file");
            var images = text.Split('\n').Where(l => l.StartsWith("[image ")).ToArray();
            Expect(images.Length >= 2, "two rasters in the transcript: " + text);
            Expect(images.Any(l => l.Contains("x300]")), "the PNG's 300 rows as one picture: " + text);
        }
        finally
        {
            Directory.Delete(dir, true);
        }
    }

    // The width function against its table: wide two, combining and zero-width none, the rest one; and the layout
    // of cells wrapped or cut, never splitting a wide character.
    static void Widths()
    {
        var cases = new[] { Tuple.Create("a", 1), Tuple.Create("é", 1), Tuple.Create("e\u0301", 1),
                            Tuple.Create("日本", 4), Tuple.Create("한", 2), Tuple.Create("Ａ", 2),
                            Tuple.Create("ｱ", 1), Tuple.Create("\U0001F600", 2), Tuple.Create("a\u200Bb", 2),
                            Tuple.Create("Ω", 1), Tuple.Create("\u20AC", 1), Tuple.Create("", 0) };
        foreach (var c in cases)
            ExpectEqual(c.Item2, Layout.TextWidth(c.Item1), "width of \"" + c.Item1 + "\"");
        ExpectEqual(48, Layout.LineColumns(576), "font A on 80 mm");
        ExpectEqual(64, Layout.LineColumns(576, Font.B), "font B on 80 mm");
        ExpectEqual(16, Layout.LineColumns(384, Font.A, 2), "font A twice as wide on 58 mm");
        var money = new[] { Alignment.Left, Alignment.Right };
        var layouts = new[] {
            Tuple.Create(string.Join("|", Layout.Columns(20, new[] { "a long name of a dish", "9,90" }, new[] { 14, 6 }, money)),
                         "a long name of  9,90|a dish"),
            Tuple.Create(string.Join("|", Layout.Columns(20, new[] { "a long name of a dish", "9,90" }, new[] { 14, 6 },
                                                         money, Overflow.Cut)),
                         "a long name of  9,90"),
            Tuple.Create(string.Join("|", Layout.Columns(6, new[] { "日本語" }, new[] { 5 }, null, Overflow.Cut)), "日本"),
            Tuple.Create(string.Join("|", Layout.Columns(6, new[] { "日本語" }, new[] { 5 })), "日本|語"),
            Tuple.Create(string.Join("|", Layout.Columns(9, new[] { "ab", "c" }, new[] { 3, 3 },
                                                         new[] { Alignment.Right, Alignment.Center })), " ab c"),
            Tuple.Create(string.Join("|", Layout.Columns(10, new[] { "a", "b", "c" })), "a  b  c"),
            Tuple.Create(string.Join("|", Layout.Columns(10, new[] { "ab\ncd ef" }, new[] { 7 }, null, Overflow.Cut)),
                         "ab cd e"),
            Tuple.Create(string.Join("|", Layout.LeftRight(16, "Total", "12,50")), "Total      12,50"),
            Tuple.Create(string.Join("|", Layout.LeftRight(6, "ab", "12345")), "ab| 12345"),
            Tuple.Create(string.Join("|", Layout.LeftRight(13, "Cafe\u0301 com leite", "3,00")),
                         "Cafe\u0301 com 3,00|leite"),
            Tuple.Create(string.Join("|", Layout.LeftRight(12, "Cafe\u0301 com leite", "3,00")),
                         "Cafe\u0301    3,00|com|leite"),
            Tuple.Create(Layout.Rule(10, "="), "=========="),
            Tuple.Create(Layout.Rule(5, "日"), "日日"),
        };
        foreach (var l in layouts) ExpectEqual(l.Item2, l.Item1, "layout");
        Throws<ArgumentOutOfRangeException>(() => Layout.Columns(10, new[] { "a", "b" }, new[] { 6, 6 }),
                                            "columns wider than the line");
    }

    // Two columns with accents (one a combining mark) and wide characters, in the transcript: the wide ones count
    // two columns each (the printer has no double-byte font and prints each as "?").
    static void ColumnsOnPaper()
    {
        using (var printer = new Printer(Address))
        {
            printer.Columns(new[] { "Cafe\u0301 crème", "日本 12,50" }, null, new[] { Alignment.Left, Alignment.Right });
            printer.LeftRight("Água", "1,00");
            printer.Rule();
            printer.PaperWidth = 384;
            printer.TextSize(2, 1);
            printer.LeftRight("Total", "13,50");
            printer.Cut();
            printer.Confirm();
        }
        var text = ReceiptHolding(Receipts[0], "crème").Split('\n');
        var want = new[] { "Café crème" + new string(' ', 28) + "?? 12,50", "Água" + new string(' ', 40) + "1,00",
                           new string('-', 48), "Total" + new string(' ', 6) + "13,50" };
        foreach (var w in want) Expect(text.Contains(w), "on the paper: \"" + w + "\" in " + string.Join("\n", text));
    }

    // Run as its own process with no library to be found: `expected` is a place the words must name.
    static int MissingLibrary(string expected)
    {
        try
        {
            new Printer("127.0.0.1");
        }
        catch (TavroPosLibraryException e)
        {
            Console.WriteLine(e.Message);
            return e is DllNotFoundException && e.Message.Contains(expected) &&
                   e.Message.Contains("TAVROPOS_LIBRARY") ? 0 : 1;
        }
        Console.WriteLine("the library was found");
        return 3;
    }

    // Run as its own process where only TAVROPOS_LIBRARY names the library: the refused connection's reason.
    static int LibraryFromEnvironment()
    {
        try
        {
            new Printer(Nowhere);
        }
        catch (TavroPosIOException e)
        {
            Console.WriteLine(e.Message);
            return e.Reason == Reason.ConnectionRefused ? 0 : 1;
        }
        return 2;
    }

    static int Main(string[] args)
    {
        if (args.Length == 2 && args[0] == "--missing-library") return MissingLibrary(args[1]);
        if (args.Length == 1 && args[0] == "--library-from-environment") return LibraryFromEnvironment();
        if (Address == null || Address2 == null)
        {
            Console.Error.WriteLine("Tests.exe: TAVROPOS_TEST_ADDRESS and TAVROPOS_TEST_ADDRESS2 are not set");
            return 2;
        }
        ExpectEqual(Native.Version, Printer.Version, "version");
        Categories();
        TwoPrinters();
        AfterClose();
        Unicode();
        Words();
        Async();
        StatusByFamily();
        StateReading();
        Jobs();
        JobOnPaperOut();
        Pictures();
        Widths();
        ColumnsOnPaper();
        Console.WriteLine(failures == 0 ? "PASS" : failures + " failure(s)");
        return failures == 0 ? 0 : 1;
    }
}
