// SPDX-License-Identifier: MIT
{ Prints one short receipt to the printer at the address given as the first argument, then its status. }
program example;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}{$CODEPAGE UTF8}
{$ENDIF}

uses
  TavroPos;

procedure Check(Result: Integer; const Call: string);
begin
  if Result <> 1 then
  begin
    WriteLn(ErrOutput, 'example: ', Call, ' failed');
    Halt(1);
  end;
end;

var
  Address, Line, Code, Url: RawByteString;
begin
  if ParamCount <> 1 then
  begin
    WriteLn(ErrOutput, 'usage: example PRINTER-ADDRESS');
    Halt(2);
  end;
  Address := ToWindows1252(ParamStr(1));
  Line := ToWindows1252('Impressão de teste — ção ÁÉÍ');
  Code := ToWindows1252('TAVROPOS-128');
  Url := ToWindows1252('https://example.com/tavropos');

  Check(_AbreSocket(PAnsiChar(Address), 1), '_AbreSocket');
  Check(_ImprimeTexto(PAnsiChar(Line), 0, 0, 0, 0), '_ImprimeTexto');
  Check(_ImprimeCodigoBarras(1, 8, 1, 0, 2, PAnsiChar(Code)), '_ImprimeCodigoBarras');
  Check(_ImprimeQRCODE_M1(1, 2, 4, 1, PAnsiChar(Url)), '_ImprimeQRCODE_M1');
  Check(_AcionaGuilhotina, '_AcionaGuilhotina');
  WriteLn('_Le_Status: ', _Le_Status);
  _FechaSocket;
end.
