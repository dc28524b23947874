// SPDX-License-Identifier: MIT
{ Tests of the Pascal unit: test_tavropos ADDRESS, with a virtual printer listening on ADDRESS:9100.
  ToWindows1252 encodes both string forms as the library expects; over a live connection a good call gives
  1 and a refused one 0. (The declarations are compared with TavroPos.h by the test suite's source check.) }
program test_tavropos;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}{$CODEPAGE UTF8}
{$ENDIF}

uses
  SysUtils, TavroPos;

var
  Failures: Integer = 0;

procedure Expect(Ok: Boolean; const What: string);
begin
  if not Ok then
  begin
    Inc(Failures);
    WriteLn(ErrOutput, 'FAIL: ', What);
  end;
end;

procedure ExpectInt(Want, Got: Integer; const What: string);
begin
  Expect(Want = Got, Format('%s: want %d, got %d', [What, Want, Got]));
end;

function Hex(const S: RawByteString): string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
    Result := Result + IntToHex(Ord(S[I]), 2) + ' ';
end;

procedure ExpectBytes(const Want: array of Byte; const Got: RawByteString; const What: string);
var
  W: RawByteString;
  I: Integer;
begin
  SetLength(W, Length(Want));
  for I := 0 to High(Want) do
    W[I + 1] := AnsiChar(Want[I]);
  Expect(Hex(W) = Hex(Got), What + ': want ' + Hex(W) + ', got ' + Hex(Got));
end;

procedure Encoding;
var
  U: UnicodeString;
  Utf8: RawByteString;
begin
  { UnicodeString: Delphi's string, and literals }
  ExpectBytes([$49, $6D, $70, $72, $65, $73, $73, $E3, $6F, $20, $C1, $C9, $CD],
              ToWindows1252(UnicodeString('Impressão ÁÉÍ')), 'UnicodeString with accents');
  ExpectBytes([$97, $20, $80, $20, $82, $20, $9F, $20, $9E], ToWindows1252(UnicodeString('— € ‚ Ÿ ž')),
              'characters of 80..9F');
  U := WideChar($0081) + UnicodeString('Ж中') + WideChar($D83D) + WideChar($DE00) + '!';
  ExpectBytes([$3F, $3F, $3F, $3F, $21], ToWindows1252(U), 'characters Windows-1252 lacks, one "?" each');

  { 8-bit: UTF-8 text, as Free Pascal's string holds it on Linux }
  Utf8 := #$C3#$A7#$C3#$A3'o'#$E2#$80#$94#$E2#$82#$AC#$F0#$9F#$98#$80;
  SetCodePage(Utf8, 65001, False);
  ExpectBytes([$E7, $E3, $6F, $97, $80, $3F], ToWindows1252(Utf8), 'UTF-8 string');
  Utf8 := 'a'#$C3;  { cut sequence }
  SetCodePage(Utf8, 65001, False);
  ExpectBytes([$61, $3F], ToWindows1252(Utf8), 'cut UTF-8 sequence');
  Utf8 := #$E7#$97;
  SetCodePage(Utf8, 1252, False);
  ExpectBytes([$E7, $97], ToWindows1252(Utf8), 'Windows-1252 string unchanged');
  ExpectBytes([], ToWindows1252(''), 'empty');
end;

procedure Calls(const Address: RawByteString);
var
  Values: array[0..2] of Integer;
  List: RawByteString;
  Dest: array[0..5] of Byte;
  Src: RawByteString;
begin
  Expect(Copy(string(_Le_VersaoDLL), 1, 2) = '1.', 'version text ' + string(_Le_VersaoDLL));
  ExpectInt(5, _strlen1(PAnsiChar(ToWindows1252(UnicodeString('çãõ€—')))), '_strlen1 of 5 Windows-1252 bytes');
  List := '27,105,10';
  UniqueString(List);
  ExpectInt(3, _separa(PAnsiChar(List), @Values[0]), '_separa count');
  Expect((Values[0] = 27) and (Values[1] = 105) and (Values[2] = 10), '_separa values');
  FillChar(Dest, SizeOf(Dest), 0);
  Src := 'abcde';
  _concat(@Dest[0], PByte(PAnsiChar(Src)), 3, PByte(PAnsiChar(Src)) + 3, 2);
  Expect((Dest[0] = Ord('a')) and (Dest[4] = Ord('e')) and (Dest[5] = 0), '_concat');

  ExpectInt(1, _AbreSocket(PAnsiChar(Address), 1), '_AbreSocket ' + string(Address));
  ExpectInt(1, _ImprimeTexto(PAnsiChar(ToWindows1252('Texto aceito')), 0, 0, 0, 0), '_ImprimeTexto in its tables');
  ExpectInt(0, _ImprimeTexto(PAnsiChar(ToWindows1252('Texto recusado')), 7, 0, 0, 0), '_ImprimeTexto, alignment 7');
  ExpectInt(0, _ImprimeCodigoBarras(0, 42, 1, 0, 2, '123'), '_ImprimeCodigoBarras, type 42');
  ExpectInt(0, _ImprimeQRCODE_M1(0, 2, 9, 1, 'https://example.com'), '_ImprimeQRCODE_M1, size 9');
  ExpectInt(0, _ImprimeTexto(nil, 0, 0, 0, 0), '_ImprimeTexto of nil');
  ExpectInt(TAVROPOS_STATUS_ONLINE, _Le_Status, '_Le_Status');
  ExpectInt(1, _AcionaGuilhotina, '_AcionaGuilhotina');
  ExpectInt(1, _FechaSocket, '_FechaSocket');
  ExpectInt(0, _FechaSocket, '_FechaSocket with none open');
  ExpectInt(0, _AbreSocket('não é um endereço', 1), '_AbreSocket of a bad address');
end;

begin
  if ParamCount <> 1 then
  begin
    WriteLn(ErrOutput, 'usage: test_tavropos ADDRESS');
    Halt(2);
  end;
  Encoding;
  Calls(ToWindows1252(ParamStr(1)));
  if Failures = 0 then
    WriteLn('all Pascal binding tests passed')
  else
    WriteLn(Failures, ' failure(s)');
  if Failures <> 0 then
    Halt(1);
end.
