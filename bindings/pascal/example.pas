// SPDX-License-Identifier: MIT
{ Prints the test receipt on each printer given (at the same time, one thread each) and confirms it; then shows
  an error of each kind as the program catches it. }
program example;

{ Free Pascal: Delphi mode (or ObjFPC), for the exceptions the class layer raises; the default mode has no try. }
{$IFDEF FPC}
  {$MODE DELPHI}{$H+}{$CODEPAGE UTF8}
{$ENDIF}

uses
{$IFDEF UNIX}
  cthreads,
{$ENDIF}
  Classes, SysUtils, TavroPos;

type
  TReceipt = class(TThread)
  private
    FAddress: string;
    FFailure: string;
    FLine: string;
  protected
    procedure Execute; override;
  public
    constructor Create(const Address: string);
    property Failure: string read FFailure;
    { What the main thread prints once the job is done (threads do not share Output). }
    property Line: string read FLine;
  end;

constructor TReceipt.Create(const Address: string);
begin
  FAddress := Address;
  inherited Create(False);
end;

procedure TReceipt.Execute;
var
  Printer: TTavroPosPrinter;
begin
  try
    Printer := TTavroPosPrinter.Create(FAddress);
    try
      Printer.Text('Impressão de teste — ção ÁÉÍ');
      Printer.Text('Καλημέρα — Привет');
      Printer.Barcode('TAVROPOS-128', TTavroPosBarcode.Code128, TTavroPosAlignment.Center);
      Printer.QrCode('https://example.com/tavropos', TTavroPosAlignment.Center);
      Printer.Cut;
      Printer.Confirm;
      if Printer.ReadStatus = TAVROPOS_STATUS_ONLINE then
        FLine := FAddress + ': confirmed, status ONLINE'
      else
        FLine := FAddress + ': confirmed, status ' + IntToStr(Printer.ReadStatus);
    finally
      Printer.Free;
    end;
  except
    on E: ETavroPos do
      FFailure := E.Message;
  end;
end;

var
  { An alignment no table holds, as a program might compute it. }
  OutsideItsTable: Integer = 7;
  Jobs: array of TReceipt;
  I, Failures: Integer;
  Printer: TTavroPosPrinter;
begin
  if (ParamCount < 1) or (ParamCount > 2) then
  begin
    WriteLn(ErrOutput, 'usage: example ADDRESS [ADDRESS2]');
    Halt(2);
  end;
  SetLength(Jobs, ParamCount);
  for I := 0 to High(Jobs) do
    Jobs[I] := TReceipt.Create(ParamStr(I + 1));
  Failures := 0;
  for I := 0 to High(Jobs) do
  begin
    Jobs[I].WaitFor;
    if Jobs[I].Failure <> '' then
    begin
      WriteLn(ErrOutput, 'example: ', Jobs[I].Failure);
      Inc(Failures);
    end
    else
      WriteLn(Jobs[I].Line);
    Jobs[I].Free;
  end;

  try
    TTavroPosPrinter.Create('127.0.0.1:1').Free;
  except
    on E: ETavroPosConnection do
      WriteLn('error: connection: ', E.Words);
  end;
  try
    Printer := TTavroPosPrinter.Create(ParamStr(1));
    try
      Printer.Text('never printed', TTavroPosAlignment(OutsideItsTable));
    finally
      Printer.Free;
    end;
  except
    on E: ETavroPosArgument do
      WriteLn('error: argument: ', E.Words);
  end;
  if Failures > 0 then
    Halt(1);
end.
