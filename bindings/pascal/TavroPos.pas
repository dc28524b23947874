// SPDX-License-Identifier: MIT
{ TavroPos for Delphi and Free Pascal: the driver library's 28 exports.

  Every export is declared by its own name, cdecl, with PAnsiChar texts and 32-bit Integer arguments and
  results, bound when the program loads: TavroPos.dll on Windows (beside the program or on PATH; the 32-bit
  or the 64-bit DLL, as the program is built), libTavroPos.so.1 on Linux (ld.so's search: LD_LIBRARY_PATH, the rpath,
  /etc/ld.so.cache; Free Pascal links it at build time, so pass -Fl<folder of the library>).

  Texts go to the printer as Windows-1252 bytes: pass PAnsiChar(ToWindows1252(S)), which turns any string
  into Windows-1252 with "?" for every character the code page lacks. }
unit TavroPos;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}{$CODEPAGE UTF8}
{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  TavroPosLibrary = 'TavroPos.dll';
{$ELSE}
  TavroPosLibrary = 'libTavroPos.so.1';
{$ENDIF}

  { _Le_Status results }
  TAVROPOS_STATUS_NONE = 1;                { no reply: communication error or printer offline }
  TAVROPOS_STATUS_OFFLINE_DRAWER_LOW = 5;
  TAVROPOS_STATUS_OFFLINE = 9;             { offline (drawer signal high), or a paper sensor set }
  TAVROPOS_STATUS_ONLINE = 24;             { online (drawer signal high), or paper present }
  TAVROPOS_STATUS_ONLINE_DRAWER_LOW = 32;
  TAVROPOS_STATUS_PAPER_PRESENT = 24;      { family 2: paper sensor clear }
  TAVROPOS_STATUS_PAPER_SENSOR = 9;        { family 2: paper sensor set, paper near its end or out }

  { _Le_Status_Gaveta results }
  TAVROPOS_DRAWER_NONE = 0;
  TAVROPOS_DRAWER_OPEN = 1;
  TAVROPOS_DRAWER_CLOSED = 2;

{ ---- Connection ---- }
function _AbrePortaSerial(porta: PAnsiChar; modelo: Integer): Integer; cdecl;
  external TavroPosLibrary name '_AbrePortaSerial';
function _FechaPortaSerial: Integer; cdecl;
  external TavroPosLibrary name '_FechaPortaSerial';
function _AbreSocket(ip: PAnsiChar; modelo: Integer): Integer; cdecl;
  external TavroPosLibrary name '_AbreSocket';
function _FechaSocket: Integer; cdecl;
  external TavroPosLibrary name '_FechaSocket';

{ ---- Frame routines and raw commands ---- }
function _concat(destino: PByte; origem: PByte; qtdOrigem: Cardinal; extra: PByte; qtdExtra: Cardinal): PByte; cdecl;
  external TavroPosLibrary name '_concat';
function _strlen1(texto: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_strlen1';
{ Splits lista in place (pass a private copy); valores must hold one element per token. }
function _separa(lista: PAnsiChar; valores: PInteger): Integer; cdecl;
  external TavroPosLibrary name '_separa';
function _ComandoTx(lista: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_ComandoTx';

{ ---- Text ---- }
function _ImprimeTexto(texto: PAnsiChar; posicao, fonte, espaco, negrito: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeTexto';
function _ImprimeTextoLF(texto: PAnsiChar; posicao, fonte, espaco, negrito, avanco: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeTextoLF';
function _ImprimeTextoInvertido(texto: PAnsiChar; posicao, fonte, espaco: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeTextoInvertido';
function _ImprimeTexto180(texto: PAnsiChar; posicao, fonte, espaco, negrito: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeTexto180';
function _ImprimeTxFormatado(texto: PAnsiChar; posicao, espaco, formato: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeTxFormatado';

{ ---- Status ---- }
function _Le_Status: Integer; cdecl;
  external TavroPosLibrary name '_Le_Status';
function _Le_Status_Gaveta: Integer; cdecl;
  external TavroPosLibrary name '_Le_Status_Gaveta';

{ ---- Device actions ---- }
function _AcionaGuilhotina: Integer; cdecl;
  external TavroPosLibrary name '_AcionaGuilhotina';
function _Abre_Gaveta: Integer; cdecl;
  external TavroPosLibrary name '_Abre_Gaveta';
function _ImprimeAutoTeste: Integer; cdecl;
  external TavroPosLibrary name '_ImprimeAutoTeste';
function _ImprimeLogoNV(numero, posicao, tamanho: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeLogoNV';
{ The text belongs to the library: read it, never free it. }
function _Le_VersaoDLL: PAnsiChar; cdecl;
  external TavroPosLibrary name '_Le_VersaoDLL';

{ ---- Linear barcodes ---- }
function _ImprimeCodigoBarras(posicao, tipo, altura, largura, leitura: Integer; codigo: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeCodigoBarras';
function _ImprimeCodigoBarras_C(posicao, tipo, altura, largura, leitura: Integer; codigo: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeCodigoBarras_C';
function _ImprimeCode128C(lista: PAnsiChar; posicao, altura: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeCode128C';
function _ImprimeCode128_C(lista: PAnsiChar; posicao, altura, largura: Integer): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeCode128_C';

{ ---- Two-dimensional codes ---- }
function _ImprimeQRCODE_M1(posicao, modeloQR, tamanho, nivel: Integer; texto: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeQRCODE_M1';
function _ImprimeQRCODE_M2(posicao, modeloQR, tamanho, nivel: Integer; texto: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeQRCODE_M2';
function _ImprimePDF417_M2(posicao, colunas, relacaoXY, nivel: Integer; texto: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_ImprimePDF417_M2';
function _ImprimeDataMatrix_M2(posicao, altura, largura, tamanho: Integer; texto: PAnsiChar): Integer; cdecl;
  external TavroPosLibrary name '_ImprimeDataMatrix_M2';

{ ---- Text encoding ----
  Windows-1252 bytes of S, "?" for each character the code page lacks (one per character, also for one
  outside the BMP). The UnicodeString form serves Delphi's string and string literals; the 8-bit form reads
  its text by the string's code page: Windows-1252 as it is, UTF-8 (Free Pascal's usual string on Linux,
  and code page 0 there) decoded, other code pages through the RTL's conversion. }
function ToWindows1252(const S: UnicodeString): RawByteString; overload;
function ToWindows1252(const S: RawByteString): RawByteString; overload;

implementation

const
  { Characters of the bytes $80..$9F; 0 for the five bytes without one. }
  High1252: array[$80..$9F] of Word = (
    $20AC, 0, $201A, $0192, $201E, $2026, $2020, $2021, $02C6, $2030, $0160, $2039, $0152, 0, $017D, 0,
    0, $2018, $2019, $201C, $201D, $2022, $2013, $2014, $02DC, $2122, $0161, $203A, $0153, 0, $017E, $0178);

function CodePointTo1252(CP: Cardinal): AnsiChar;
var
  B: Integer;
begin
  if (CP < $80) or ((CP >= $A0) and (CP <= $FF)) then
    Exit(AnsiChar(CP));
  for B := Low(High1252) to High(High1252) do
    if (High1252[B] <> 0) and (High1252[B] = CP) then
      Exit(AnsiChar(B));
  Result := '?';
end;

function ToWindows1252(const S: UnicodeString): RawByteString;
var
  I, N: Integer;
  C: Cardinal;
begin
  SetLength(Result, Length(S));
  N := 0;
  I := 1;
  while I <= Length(S) do
  begin
    C := Ord(S[I]);
    if (C >= $D800) and (C <= $DBFF) and (I < Length(S)) and (Ord(S[I + 1]) >= $DC00) and (Ord(S[I + 1]) <= $DFFF) then
    begin
      C := $10000; { a surrogate pair: outside the code page }
      Inc(I);
    end;
    Inc(N);
    Result[N] := CodePointTo1252(C);
    Inc(I);
  end;
  SetLength(Result, N);
  SetCodePage(Result, 1252, False);
end;

function Utf8To1252(const S: RawByteString): RawByteString;
var
  I, N, Extra, K: Integer;
  B: Byte;
  C: Cardinal;
begin
  SetLength(Result, Length(S));
  N := 0;
  I := 1;
  while I <= Length(S) do
  begin
    B := Ord(S[I]);
    Inc(I);
    if B < $80 then
    begin
      C := B;
      Extra := 0;
    end
    else if (B and $E0) = $C0 then
    begin
      C := B and $1F;
      Extra := 1;
    end
    else if (B and $F0) = $E0 then
    begin
      C := B and $0F;
      Extra := 2;
    end
    else if (B and $F8) = $F0 then
    begin
      C := B and $07;
      Extra := 3;
    end
    else
    begin
      C := $FFFD; { a stray continuation or invalid lead byte }
      Extra := 0;
    end;
    K := 0;
    while (K < Extra) and (I <= Length(S)) and ((Ord(S[I]) and $C0) = $80) do
    begin
      C := (C shl 6) or (Ord(S[I]) and $3F);
      Inc(I);
      Inc(K);
    end;
    if K < Extra then
      C := $FFFD; { a cut sequence: one "?" for it }
    Inc(N);
    Result[N] := CodePointTo1252(C);
  end;
  SetLength(Result, N);
  SetCodePage(Result, 1252, False);
end;

function ToWindows1252(const S: RawByteString): RawByteString;
var
  CP: Word;
begin
  CP := StringCodePage(S);
  if CP = 1252 then
    Result := S
  else if (CP = 65001) {$IFNDEF MSWINDOWS} or (CP = 0) {$ENDIF} then
    Result := Utf8To1252(S)
  else
    Result := ToWindows1252(UnicodeString(S));
end;

end.
