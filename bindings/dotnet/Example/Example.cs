// SPDX-License-Identifier: MIT
// Prints one short receipt to the printer at the address given as the first argument, then its status.
using System;
using TavroPos;

static class Example
{
    static int Main(string[] args)
    {
        if (args.Length != 1)
        {
            Console.Error.WriteLine("usage: Example.exe PRINTER-ADDRESS");
            return 2;
        }
        try
        {
            using (var printer = Printer.OpenSocket(args[0], 1))
            {
                printer.Text("Impressão de teste — ção ÁÉÍ");
                printer.Barcode("TAVROPOS-128", 8, Alignment.Center, height: 1, width: 0, hri: 2);
                printer.QrCode("https://example.com/tavropos", Alignment.Center, size: 4, level: 1);
                printer.Cut();
                Console.WriteLine("_Le_Status: " + (int)printer.ReadStatus());
            }
            return 0;
        }
        catch (TavroPosException e)
        {
            Console.Error.WriteLine("example: " + e.Message);
            return 1;
        }
    }
}
