// SPDX-License-Identifier: MIT
// Prints the test receipt on each printer given (at the same time, one thread each) and confirms it; then shows an
// error of each kind as the program catches it.
using System;
using System.IO;
using System.Linq;
using System.Threading;
using TavroPos;

static class Example
{
    static void Receipt(string address)
    {
        using (var printer = new Printer(address))
        {
            printer.Text("Impressão de teste — ção ÁÉÍ");
            printer.Text("Καλημέρα — Привет");
            printer.Barcode("TAVROPOS-128", BarcodeSystem.Code128, Alignment.Center);
            printer.QrCode("https://example.com/tavropos", Alignment.Center);
            printer.Cut();
            printer.Confirm();
            Console.WriteLine(address + ": confirmed, status " + printer.ReadStatus().ToString().ToUpperInvariant());
        }
    }

    static int Main(string[] args)
    {
        if (args.Length < 1 || args.Length > 2)
        {
            Console.Error.WriteLine("usage: Example.exe ADDRESS [ADDRESS2]");
            return 2;
        }
        int failures = 0;
        var threads = args.Select(a => new Thread(() =>
        {
            try
            {
                Receipt(a);
            }
            catch (IOException e)
            {
                Interlocked.Increment(ref failures);
                Console.Error.WriteLine("example: " + e.Message);
            }
        })).ToList();
        threads.ForEach(t => t.Start());
        threads.ForEach(t => t.Join());

        try
        {
            new Printer("127.0.0.1:1").Dispose();
        }
        catch (TavroPosIOException e)
        {
            Console.WriteLine("error: connection: " + e.Words);
        }
        try
        {
            using (var printer = new Printer(args[0]))
                printer.Text("never printed", (Alignment)7);
        }
        catch (TavroPosArgumentException e)
        {
            Console.WriteLine("error: argument: " + e.Words);
        }
        return failures == 0 ? 0 : 1;
    }
}
