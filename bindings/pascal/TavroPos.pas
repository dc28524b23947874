// SPDX-License-Identifier: MIT
{ TavroPos for Delphi and Free Pascal.

  The flat declarations: every C function of the library by its own name, cdecl, PAnsiChar texts and 32-bit
  Integer arguments and results, with the header's constants (TavroPos.inc, generated from the export list). The
  unit loads the library as it is initialised and binds each of them: $TAVROPOS_LIBRARY when set, else
  TavroPos.dll / libTavroPos.so.1 beside the program, else the system loader's search (PATH on Windows;
  LD_LIBRARY_PATH and /etc/ld.so.cache on Linux); the 32-bit or the 64-bit DLL, as the program is built. When none
  loads, TTavroPosPrinter.Create raises ETavroPosLibrary naming the paths tried, and the flat functions are nil.

  The class layer: TTavroPosPrinter, one printer on its own handle (several may be open at once, each used from its
  own thread), whose methods raise ETavroPos with the library's reason when a call fails: ETavroPosConnection when
  the link or the printer failed, ETavroPosArgument when the call was refused and nothing was sent. Texts are
  strings, sent as UTF-8; a text holding a #0 is refused. }
unit TavroPos;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}{$CODEPAGE UTF8}
{$ENDIF}
{$SCOPEDENUMS ON}

interface

uses
  SysUtils{$IFDEF FPC}, dynlibs{$ELSE}, Windows{$ENDIF};

const
{$IFDEF MSWINDOWS}
  TavroPosLibrary = 'TavroPos.dll';
{$ELSE}
  TavroPosLibrary = 'libTavroPos.so.1';
{$ENDIF}

type
{$IFDEF FPC}
  TTavroPosLibraryHandle = TLibHandle;
{$ELSE}
  TTavroPosLibraryHandle = HMODULE;
{$ENDIF}

{$I TavroPos.inc}

type
  { Which command set prints a QR code: GS ( k, or GS Z / ESC Z. The argument codes' enumerations are generated
    in TavroPos.inc. }
  TTavroPosQrCommands = (GsK = 1, EscZ);

  { A failed call: Reason is the library's code (TAVROPOS_E_*), Words its own words for it, Call the C function,
    Target the printer's target as it was given. }
  ETavroPos = class(Exception)
  private
    FReason: Integer;
    FWords: string;
    FCall: string;
    FTarget: string;
  public
    constructor CreateReason(AReason: Integer; const AWords, ACall, ATarget: string);
    property Reason: Integer read FReason;
    property Words: string read FWords;
    property Call: string read FCall;
    property Target: string read FTarget;
  end;
  { The link or the printer failed: refused, timed out, hung up, offline, out of paper. }
  ETavroPosConnection = class(ETavroPos);
  { The program asked for something the library refuses; nothing was sent. }
  ETavroPosArgument = class(ETavroPos);
  { The library could not be loaded (Reason TAVROPOS_E_DEVICE): Words name each path tried and TAVROPOS_LIBRARY. }
  ETavroPosLibrary = class(ETavroPos);

  { One condition of the state reading: Unknown where the printer's family has no request that tells it. }
  TTavroPosCondition = (No, Yes, Unknown);

  { The printer's condition as TTavroPosPrinter.ReadState reads it (family 2 tells only PaperOut and DrawerOpen).
    Replies are the status bytes as they came, 0..255, -1 for a request not sent: DLE EOT 1 to 4; for family 2
    ESC v 1 and GS r 2. }
  TTavroPosState = record
    Offline, CoverOpen, PaperOut, PaperNearEnd, DrawerOpen: TTavroPosCondition;
    Replies: array[0..3] of Integer;
  end;

  { What a cell longer than its column does: goes on over more lines (broken at spaces where it can), or is cut at
    the column's edge. }
  TTavroPosOverflow = (Wrap, Cut);
  { Lines of a layout, UTF-8. }
  TTavroPosLines = array of string;

  TTavroPosPrinter = class;

  { A job on one printer: what is sent on it from TTavroPosPrinter.Job until its end, which MarkEnd (or Wait)
    marks. Wait returns once the printer printed it and raises the reason when it did not. }
  TTavroPosJob = class
  private
    FPrinter: TTavroPosPrinter;
    FId: Cardinal;
    FEnded, FPrinted: Boolean;
  public
    constructor Create(APrinter: TTavroPosPrinter);
    { Marks the end and returns the job's ID; again, the same ID. }
    function MarkEnd: Cardinal;
    { Marks the end if not yet, then waits until the printer printed the job; raises ETavroPosConnection with
      TAVROPOS_E_PAPER_OUT, _COVER_OPEN, _OFFLINE (the printer holds the job: Wait again once it is ready),
      _HUNG_UP or _LINK_TORN (reopen and ask LastPrintedJob), _JOB_TIMEOUT. }
    procedure Wait(TimeoutMs: Integer = 30000);
    { 0 until the end is marked (IDs start at 1). }
    property Id: Cardinal read FId;
    property Ended: Boolean read FEnded;
    { True once Wait proved it printed; False for family 2, whose jobs are proven processed only. }
    property Printed: Boolean read FPrinted;
  end;

  TTavroPosPrinter = class
  private
    FHandle: PTavroPosPrinter;
    FTarget: string;
    FFamily: Integer;
    FPaperWidth: Integer;
    FTextWidth: Integer;
    procedure SetPaperWidth(Dots: Integer);
    function Live(const Call: string): PTavroPosPrinter;
    procedure Check(Result: Integer; const Call, Names: string);
    function Utf8(const S: string; const Call: string): RawByteString;
  public
    { Opens the printer: "a.b.c.d[:port]" over TCP, anything else a device path. Raises ETavroPos. }
    constructor Create(const Target: string; Family: Integer = TAVROPOS_FAMILY_KR5);
    { Closes the printer (if open) and frees the object. }
    destructor Destroy; override;
    { Closes the printer; closing twice does nothing; other printers are not touched. }
    procedure Close;
    function Closed: Boolean;

    procedure Text(const S: string; Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Font: TTavroPosFont = TTavroPosFont.A; Spacing: TTavroPosLineSpacing = TTavroPosLineSpacing.Dots32;
      Bold: Boolean = False);
    procedure TextAndFeed(const S: string; Feed: Integer; Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Font: TTavroPosFont = TTavroPosFont.A; Spacing: TTavroPosLineSpacing = TTavroPosLineSpacing.Dots32;
      Bold: Boolean = False);
    procedure TextInverted(const S: string; Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Font: TTavroPosFont = TTavroPosFont.A; Spacing: TTavroPosLineSpacing = TTavroPosLineSpacing.Dots32);
    procedure TextUpsideDown(const S: string; Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Font: TTavroPosFont = TTavroPosFont.A; Spacing: TTavroPosLineSpacing = TTavroPosLineSpacing.Dots32;
      Bold: Boolean = False);
    procedure TextFormatted(const S: string; Style: TTavroPosTextStyle;
      Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Spacing: TTavroPosLineSpacing = TTavroPosLineSpacing.Dots32);
    procedure Barcode(const Data: string; System: TTavroPosBarcode;
      Align: TTavroPosAlignment = TTavroPosAlignment.Left; Height: TTavroPosBarHeight = TTavroPosBarHeight.Dots50;
      Width: TTavroPosModuleWidth = TTavroPosModuleWidth.Default; Digits: TTavroPosDigits = TTavroPosDigits.Below;
      LengthPrefixed: Boolean = False);
    { CODE128 code set C of a 44-digit key: 22 digit pairs. }
    procedure Code128C(const Pairs: array of Integer; Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Height: TTavroPosBarHeight = TTavroPosBarHeight.Dots50);
    { Size: module size in dots, 1..7. }
    procedure QrCode(const Data: string; Align: TTavroPosAlignment = TTavroPosAlignment.Left; Size: Integer = 4;
      Level: TTavroPosQrLevel = TTavroPosQrLevel.M; Model: TTavroPosQrModel = TTavroPosQrModel.Model2;
      Commands: TTavroPosQrCommands = TTavroPosQrCommands.GsK);
    { Columns 1..30; Ratio (height to width) 1..6; Level 0..8. }
    procedure Pdf417(const Data: string; Align: TTavroPosAlignment = TTavroPosAlignment.Left; Columns: Integer = 4;
      Ratio: Integer = 3; Level: Integer = 2);
    procedure DataMatrix(const Data: string; Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Height: TTavroPosDataMatrixHeight = TTavroPosDataMatrixHeight.Automatic;
      Width: TTavroPosDataMatrixWidth = TTavroPosDataMatrixWidth.Automatic; Size: Integer = 4);
    procedure Logo(Number: Integer; Align: TTavroPosAlignment = TTavroPosAlignment.Left;
      Size: TTavroPosLogoSize = TTavroPosLogoSize.Normal);
    { Command bytes, framed by ESC @ and LF. }
    procedure Command(const Values: array of Integer);
    { The bytes as they are, in one write. }
    procedure Write(const Bytes: TBytes);
    procedure OpenDrawer;
    procedure SelfTest;
    { Returns once the printer has processed everything sent before and is ready; raises otherwise. }
    procedure Confirm(TimeoutMs: Integer = 5000);
    { A TAVROPOS_STATUS_* code; TAVROPOS_STATUS_NONE when none could be read (an answer, not an exception). }
    function ReadStatus: Integer;
    function ReadDrawerStatus: Integer;
    { The full reading: each condition apart, with the raw replies (ReadStatus gives one code). Raises ETavroPos
      when a request went unanswered. }
    function ReadState: TTavroPosState;
    function LinkKind: Integer;

    { ---- jobs ---- }
    { Starts a job (free it when done). }
    function Job: TTavroPosJob;
    { Marks the end of what was sent so far as a job and returns its ID (TTavroPosJob does this). }
    function EndJob: Cardinal;
    { Waits until the printer printed the job Id of this connection: True printed, False proven processed only
      (family 2); raises the reason otherwise. }
    function WaitJob(Id: Cardinal; TimeoutMs: Integer = 30000): Boolean;
    { Right after a reopen: the latest job the printer printed before this connection; every job of the torn
      connection after it did not print. Raises TAVROPOS_E_CANNOT_KNOW when the printer lost its record (a power
      cycle): ask the operator, never guess. }
    function LastPrintedJob: Cardinal;

    { ---- pictures, paper, text size ---- }
    { A PNG, JPEG, BMP or GIF file, dithered into black dots and fitted to the paper. }
    procedure Image(const Path: string; Dithering: TTavroPosDithering = TTavroPosDithering.FloydSteinberg;
      Align: TTavroPosImageAlignment = TTavroPosImageAlignment.Left;
      Scale: TTavroPosScaling = TTavroPosScaling.ScaleDown; Invert: Boolean = False); overload;
    { Pixels: Height rows Stride bytes apart, top row first, in Format. }
    procedure Image(const Pixels: TBytes; Width, Height, Stride: Integer; Format: TTavroPosPixelFormat;
      Dithering: TTavroPosDithering = TTavroPosDithering.FloydSteinberg;
      Align: TTavroPosImageAlignment = TTavroPosImageAlignment.Left;
      Scale: TTavroPosScaling = TTavroPosScaling.ScaleDown; Invert: Boolean = False); overload;
    { Prints what the printer holds and feeds Lines lines (0..255). }
    procedure Feed(Lines: Integer = 1);
    { Feeds FeedLines lines (0..255), then the paper past the cutter, and cuts: fully, or partially (one point
      left uncut). }
    procedure Cut(Partial: Boolean = False; FeedLines: Integer = 0);
    { The size of the printer's text from now on, times the normal width and height (1..8 each; 0 the height as
      the width); the layout counts a line's columns at that width. }
    procedure TextSize(Width: Integer; Height: Integer = 0);
    { The paper's width in dots that pictures are fitted to and lines laid out in: 576 (80 mm, the default) or 384
      (58 mm), TAVROPOS_PAPER_WIDTH_MIN..TAVROPOS_PAPER_WIDTH_MAX. }
    property PaperWidth: Integer read FPaperWidth write SetPaperWidth;

    { ---- layout ---- }
    { The character columns of a line in Font on this paper at the text size set. }
    function LineColumns(Font: TTavroPosFont = TTavroPosFont.A): Integer;
    { Prints cells side by side (see TavroPosColumns) and returns the lines. }
    function Columns(const Cells: array of string; const Widths: array of Integer;
      const Aligns: array of TTavroPosAlignment; Overflow: TTavroPosOverflow = TTavroPosOverflow.Wrap;
      Font: TTavroPosFont = TTavroPosFont.A; Bold: Boolean = False): TTavroPosLines;
    { Prints Left at the line's start and Right at its end and returns the lines. }
    function LeftRight(const Left, Right: string; Overflow: TTavroPosOverflow = TTavroPosOverflow.Wrap;
      Font: TTavroPosFont = TTavroPosFont.A; Bold: Boolean = False): TTavroPosLines;
    { Prints a line of C across the paper and returns it. }
    function Rule(const C: string = '-'; Font: TTavroPosFont = TTavroPosFont.A): string;

    property Target: string read FTarget;
    property Family: Integer read FFamily;
  end;

{ ---- layout in character columns (UTF-8 texts) ---- }
{ Columns of one code point: 2 East Asian wide, 0 combining or zero-width, 1 any other. }
function TavroPosCodePointWidth(CodePoint: Cardinal): Integer;
{ The columns the text takes on the paper. }
function TavroPosTextWidth(const S: string): Integer;
{ The character columns of a line: the paper's dots over the font's cell (12 dots font A, 9 font B) times the
  text width. }
function TavroPosLineColumns(PaperWidth: Integer; Font: TTavroPosFont = TTavroPosFont.A;
  TextWidth: Integer = 1): Integer;
{ The lines of cells side by side in a line of LineColumns: Widths the columns of each cell ([]: the line shared
  out equally, the last cell taking what does not divide), Aligns each cell's alignment ([]: all left). A cell too
  long wraps onto more lines, or is cut to one line. Raises EArgumentException for widths that do not fit the
  line. }
function TavroPosColumns(LineColumns: Integer; const Cells: array of string; const Widths: array of Integer;
  const Aligns: array of TTavroPosAlignment; Overflow: TTavroPosOverflow = TTavroPosOverflow.Wrap): TTavroPosLines;
{ Left at the start of the line and Right at its end, a space at least between; a Left too long is wrapped or cut.
  A Right that fills the line alone goes on a line of its own. }
function TavroPosLeftRight(LineColumns: Integer; const Left, Right: string;
  Overflow: TTavroPosOverflow = TTavroPosOverflow.Wrap): TTavroPosLines;
{ A line of C across the paper (a wide character at two columns each). }
function TavroPosRule(LineColumns: Integer; const C: string = '-'): string;

{ The exception of the calling thread's last call, of its reason's category. }
function TavroPosLastError(const Call, Target: string): ETavroPos;
{ True when the unit found and bound the library as it was initialised: $TAVROPOS_LIBRARY when set, else the
  library beside the program, else the system loader's search. Otherwise TTavroPosPrinter.Create raises
  ETavroPosLibrary, and the flat functions are nil. }
function TavroPosLoaded: Boolean;
{ Where the unit looked for the library, and what it found: the words of ETavroPosLibrary. }
function TavroPosLibraryWords: string;
{ The library's version text. }
function TavroPosVersion: string;

implementation

{ The address of Name in the library Lib; nil when it lacks it. }
function TavroPosSymbol(Lib: TTavroPosLibraryHandle; const Name: string): Pointer;
begin
{$IFDEF FPC}
  Result := GetProcedureAddress(Lib, AnsiString(Name));
{$ELSE}
  Result := GetProcAddress(Lib, PAnsiChar(AnsiString(Name)));
{$ENDIF}
end;

{$I TavroPosImpl.inc}
{$I TavroPosWidths.inc}
{$I TavroPosLayout.inc}

var
  Loaded: TTavroPosLibraryHandle;
  LoadWords: string;

function OpenLibrary(const Path: string): TTavroPosLibraryHandle;
begin
{$IFDEF FPC}
  Result := LoadLibrary(Path);
{$ELSE}
  Result := LoadLibrary(PChar(Path));
{$ENDIF}
end;

{ Tries $TAVROPOS_LIBRARY (when set, the only place tried), the library beside the program, then the system
  loader's search by name; binds every function of the first that loads. }
procedure LoadTavroPos;
var
  Candidates: array[0..1] of string;
  Tried, Env: string;
  I: Integer;
begin
  Env := GetEnvironmentVariable('TAVROPOS_LIBRARY');
  Tried := '';
  if Env <> '' then
  begin
    Candidates[0] := Env;
    Candidates[1] := '';
  end
  else
  begin
    Candidates[0] := ExtractFilePath(ParamStr(0)) + TavroPosLibrary;
    Candidates[1] := TavroPosLibrary;
  end;
  for I := 0 to High(Candidates) do
  begin
    if Candidates[I] = '' then
      Continue;
    Loaded := OpenLibrary(Candidates[I]);
    if Loaded <> 0 then
    begin
      TavroPosBindAll(Loaded);
      if Assigned(TavroPos_Open) then
        Exit;
      Tried := Tried + Candidates[I] + ' (no TavroPos_Open: older than this unit); ';
    end
    else if (I = 0) and not FileExists(Candidates[I]) then
      Tried := Tried + Candidates[I] + ' (missing); '
    else
      Tried := Tried + Candidates[I] + ' (not loaded); ';
  end;
  Loaded := 0;
  LoadWords := 'the TavroPos library could not be loaded; tried: ' + Copy(Tried, 1, Length(Tried) - 2) +
    '. Set TAVROPOS_LIBRARY to the path of ' + TavroPosLibrary;
end;

function TavroPosLoaded: Boolean;
begin
  Result := Loaded <> 0;
end;

function TavroPosLibraryWords: string;
begin
  Result := LoadWords;
end;

{ The library's words are UTF-8. }
function FromUtf8(P: PAnsiChar): string;
begin
{$IFDEF FPC}
  Result := RawByteString(P);
{$ELSE}
  Result := UTF8ToString(RawByteString(P));
{$ENDIF}
end;

function ErrorOf(Reason: Integer; const Words, Call, Target: string): ETavroPos;
begin
  if TavroPosReasonCategory(Reason) = 2 then
    Result := ETavroPosArgument.CreateReason(Reason, Words, Call, Target)
  else
    Result := ETavroPosConnection.CreateReason(Reason, Words, Call, Target);
end;

function TavroPosLastError(const Call, Target: string): ETavroPos;
var
  Buffer: array[0..511] of AnsiChar;
  Reason: Integer;
begin
  Reason := TavroPos_LastError(@Buffer[0], SizeOf(Buffer));
  Result := ErrorOf(Reason, FromUtf8(@Buffer[0]), Call, Target);
end;

function TavroPosVersion: string;
begin
  if not TavroPosLoaded then
    raise ETavroPosLibrary.CreateReason(TAVROPOS_E_DEVICE, LoadWords, 'load', '');
  Result := FromUtf8(_Le_VersaoDLL());
end;

constructor ETavroPos.CreateReason(AReason: Integer; const AWords, ACall, ATarget: string);
begin
  FReason := AReason;
  FWords := AWords;
  FCall := ACall;
  FTarget := ATarget;
  { The target once: the library's words often name it already. }
  if (ATarget = '') or (Pos(ATarget, AWords) > 0) then
    inherited Create(ACall + ': ' + AWords)
  else
    inherited Create(ATarget + ': ' + ACall + ': ' + AWords);
end;

constructor TTavroPosPrinter.Create(const Target: string; Family: Integer);
var
  T: RawByteString;
begin
  inherited Create;
  FTarget := Target;
  FFamily := Family;
  FPaperWidth := TAVROPOS_PAPER_WIDTH_DEFAULT;
  FTextWidth := 1;
  if not TavroPosLoaded then
    raise ETavroPosLibrary.CreateReason(TAVROPOS_E_DEVICE, LoadWords, 'load', '');
  T := Utf8(Target, 'TavroPos_Open');
  FHandle := TavroPos_Open(PAnsiChar(T), Family);
  if FHandle = nil then
    raise TavroPosLastError('TavroPos_Open', Target);
end;

destructor TTavroPosPrinter.Destroy;
begin
  Close;
  inherited Destroy;
end;

procedure TTavroPosPrinter.Close;
var
  H: PTavroPosPrinter;
begin
  H := FHandle;
  FHandle := nil;
  if H <> nil then
    TavroPos_Close(H);
end;

function TTavroPosPrinter.Closed: Boolean;
begin
  Result := FHandle = nil;
end;

function TTavroPosPrinter.Live(const Call: string): PTavroPosPrinter;
begin
  if FHandle = nil then
    raise ETavroPosArgument.CreateReason(TAVROPOS_E_UNKNOWN_PRINTER, 'the printer is closed', Call, FTarget);
  Result := FHandle;
end;

{ The Index-th word (from 1) of a space-separated list; '' past its end. }
function NthWord(const List: string; Index: Integer): string;
var
  I, N: Integer;
begin
  Result := '';
  N := 1;
  for I := 1 to Length(List) do
    if List[I] = ' ' then
      Inc(N)
    else if N = Index then
      Result := Result + List[I];
end;

{ The library's words with each C argument name of Call (after the handle) replaced by this unit's own, given in
  the same order in Names (space-separated). }
function InTermsOf(const Words, Call, Names: string): string;
var
  CNames, Token, Own: string;
  I, J, K: Integer;
begin
  Result := '';
  CNames := TavroPosArgumentNames(Call);
  I := 1;
  while I <= Length(Words) do
  begin
    if not CharInSet(Words[I], ['A'..'Z', 'a'..'z', '0'..'9', '_']) then
    begin
      Result := Result + Words[I];
      Inc(I);
      Continue;
    end;
    J := I;
    while (J <= Length(Words)) and CharInSet(Words[J], ['A'..'Z', 'a'..'z', '0'..'9', '_']) do
      Inc(J);
    Token := Copy(Words, I, J - I);
    K := 1;
    while (NthWord(CNames, K) <> '') and (NthWord(CNames, K) <> Token) do
      Inc(K);
    Own := NthWord(Names, K);
    if (NthWord(CNames, K) = Token) and (Own <> '') then
      Result := Result + Own
    else
      Result := Result + Token;
    I := J;
  end;
end;

{ Raises the reason of a result that is not 1; Names are this unit's names of Call's arguments after the handle,
  which the words then use (Align, not posicao). }
procedure TTavroPosPrinter.Check(Result: Integer; const Call, Names: string);
var
  E: ETavroPos;
begin
  if Result = 1 then
    Exit;
  E := TavroPosLastError(Call, FTarget);
  if Names = '' then
    raise E;
  try
    if E is ETavroPosArgument then
      raise ETavroPosArgument.CreateReason(E.Reason, InTermsOf(E.Words, Call, Names), Call, FTarget)
    else
      raise ETavroPosConnection.CreateReason(E.Reason, InTermsOf(E.Words, Call, Names), Call, FTarget);
  finally
    E.Free;
  end;
end;

function TTavroPosPrinter.Utf8(const S: string; const Call: string): RawByteString;
var
  Nul: Integer;
begin
  Nul := Pos(#0, S);
  if Nul > 0 then
    raise ETavroPosArgument.CreateReason(TAVROPOS_E_ARGUMENT,
      Format('refused: the text holds a NUL at %d (the library would cut it there)', [Nul]), Call, FTarget);
{$IFDEF FPC}
  Result := S; { Free Pascal's string in this unit's mode: UTF-8 already }
{$ELSE}
  Result := UTF8Encode(S);
{$ENDIF}
end;

function List(const Values: array of Integer): RawByteString;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to High(Values) do
  begin
    if I > 0 then
      Result := Result + ',';
    Result := Result + RawByteString(IntToStr(Values[I]));
  end;
end;

procedure TTavroPosPrinter.Text(const S: string; Align: TTavroPosAlignment; Font: TTavroPosFont;
  Spacing: TTavroPosLineSpacing; Bold: Boolean);
const
  C = 'TavroPos_ImprimeTexto';
var
  U: RawByteString;
begin
  U := Utf8(S, C);
  Check(TavroPos_ImprimeTexto(Live(C), PAnsiChar(U), Ord(Align), Ord(Font), Ord(Spacing), Ord(Bold)), C,
    'Text Align Font Spacing Bold');
end;

procedure TTavroPosPrinter.TextAndFeed(const S: string; Feed: Integer; Align: TTavroPosAlignment;
  Font: TTavroPosFont; Spacing: TTavroPosLineSpacing; Bold: Boolean);
const
  C = 'TavroPos_ImprimeTextoLF';
var
  U: RawByteString;
begin
  U := Utf8(S, C);
  Check(TavroPos_ImprimeTextoLF(Live(C), PAnsiChar(U), Ord(Align), Ord(Font), Ord(Spacing), Ord(Bold), Feed), C,
    'Text Align Font Spacing Bold Feed');
end;

procedure TTavroPosPrinter.TextInverted(const S: string; Align: TTavroPosAlignment; Font: TTavroPosFont;
  Spacing: TTavroPosLineSpacing);
const
  C = 'TavroPos_ImprimeTextoInvertido';
var
  U: RawByteString;
begin
  U := Utf8(S, C);
  Check(TavroPos_ImprimeTextoInvertido(Live(C), PAnsiChar(U), Ord(Align), Ord(Font), Ord(Spacing)), C,
    'Text Align Font Spacing');
end;

procedure TTavroPosPrinter.TextUpsideDown(const S: string; Align: TTavroPosAlignment; Font: TTavroPosFont;
  Spacing: TTavroPosLineSpacing; Bold: Boolean);
const
  C = 'TavroPos_ImprimeTexto180';
var
  U: RawByteString;
begin
  U := Utf8(S, C);
  Check(TavroPos_ImprimeTexto180(Live(C), PAnsiChar(U), Ord(Align), Ord(Font), Ord(Spacing), Ord(Bold)), C,
    'Text Align Font Spacing Bold');
end;

procedure TTavroPosPrinter.TextFormatted(const S: string; Style: TTavroPosTextStyle; Align: TTavroPosAlignment;
  Spacing: TTavroPosLineSpacing);
const
  C = 'TavroPos_ImprimeTxFormatado';
var
  U: RawByteString;
begin
  U := Utf8(S, C);
  Check(TavroPos_ImprimeTxFormatado(Live(C), PAnsiChar(U), Ord(Align), Ord(Spacing), Ord(Style)), C,
    'Text Align Spacing Style');
end;

procedure TTavroPosPrinter.Barcode(const Data: string; System: TTavroPosBarcode; Align: TTavroPosAlignment;
  Height: TTavroPosBarHeight; Width: TTavroPosModuleWidth; Digits: TTavroPosDigits; LengthPrefixed: Boolean);
var
  U: RawByteString;
begin
  if LengthPrefixed then
  begin
    U := Utf8(Data, 'TavroPos_ImprimeCodigoBarras_C');
    Check(TavroPos_ImprimeCodigoBarras_C(Live('TavroPos_ImprimeCodigoBarras_C'), Ord(Align), Ord(System),
      Ord(Height), Ord(Width), Ord(Digits), PAnsiChar(U)), 'TavroPos_ImprimeCodigoBarras_C',
        'Align System Height Width Digits Data');
  end
  else
  begin
    U := Utf8(Data, 'TavroPos_ImprimeCodigoBarras');
    Check(TavroPos_ImprimeCodigoBarras(Live('TavroPos_ImprimeCodigoBarras'), Ord(Align), Ord(System), Ord(Height),
      Ord(Width), Ord(Digits), PAnsiChar(U)), 'TavroPos_ImprimeCodigoBarras',
        'Align System Height Width Digits Data');
  end;
end;

procedure TTavroPosPrinter.Code128C(const Pairs: array of Integer; Align: TTavroPosAlignment;
  Height: TTavroPosBarHeight);
const
  C = 'TavroPos_ImprimeCode128C';
var
  U: RawByteString;
begin
  U := List(Pairs);
  UniqueString(U); { split in place by the library }
  Check(TavroPos_ImprimeCode128C(Live(C), PAnsiChar(U), Ord(Align), Ord(Height)), C, 'Pairs Align Height');
end;

procedure TTavroPosPrinter.QrCode(const Data: string; Align: TTavroPosAlignment; Size: Integer;
  Level: TTavroPosQrLevel; Model: TTavroPosQrModel; Commands: TTavroPosQrCommands);
var
  U: RawByteString;
begin
  if Commands = TTavroPosQrCommands.EscZ then
  begin
    U := Utf8(Data, 'TavroPos_ImprimeQRCODE_M2');
    Check(TavroPos_ImprimeQRCODE_M2(Live('TavroPos_ImprimeQRCODE_M2'), Ord(Align), Ord(Model), Size, Ord(Level),
      PAnsiChar(U)), 'TavroPos_ImprimeQRCODE_M2', 'Align Model Size Level Data');
  end
  else
  begin
    U := Utf8(Data, 'TavroPos_ImprimeQRCODE_M1');
    Check(TavroPos_ImprimeQRCODE_M1(Live('TavroPos_ImprimeQRCODE_M1'), Ord(Align), Ord(Model), Size, Ord(Level),
      PAnsiChar(U)), 'TavroPos_ImprimeQRCODE_M1', 'Align Model Size Level Data');
  end;
end;

procedure TTavroPosPrinter.Pdf417(const Data: string; Align: TTavroPosAlignment; Columns, Ratio, Level: Integer);
const
  C = 'TavroPos_ImprimePDF417_M2';
var
  U: RawByteString;
begin
  U := Utf8(Data, C);
  Check(TavroPos_ImprimePDF417_M2(Live(C), Ord(Align), Columns, Ratio, Level, PAnsiChar(U)), C,
    'Align Columns Ratio Level Data');
end;

procedure TTavroPosPrinter.DataMatrix(const Data: string; Align: TTavroPosAlignment;
  Height: TTavroPosDataMatrixHeight; Width: TTavroPosDataMatrixWidth; Size: Integer);
const
  C = 'TavroPos_ImprimeDataMatrix_M2';
var
  U: RawByteString;
begin
  U := Utf8(Data, C);
  Check(TavroPos_ImprimeDataMatrix_M2(Live(C), Ord(Align), Ord(Height), Ord(Width), Size, PAnsiChar(U)), C,
    'Align Height Width Size Data');
end;

procedure TTavroPosPrinter.Logo(Number: Integer; Align: TTavroPosAlignment; Size: TTavroPosLogoSize);
const
  C = 'TavroPos_ImprimeLogoNV';
begin
  Check(TavroPos_ImprimeLogoNV(Live(C), Number, Ord(Align), Ord(Size)), C, 'Number Align Size');
end;

procedure TTavroPosPrinter.Command(const Values: array of Integer);
const
  C = 'TavroPos_ComandoTx';
var
  U: RawByteString;
begin
  U := List(Values);
  UniqueString(U);
  Check(TavroPos_ComandoTx(Live(C), PAnsiChar(U)), C, 'Values');
end;

procedure TTavroPosPrinter.Write(const Bytes: TBytes);
const
  C = 'TavroPos_Write';
var
  P: PByte;
begin
  P := nil;
  if Length(Bytes) > 0 then
    P := @Bytes[0];
  Check(TavroPos_Write(Live(C), P, Length(Bytes)), C, 'Bytes Count');
end;

procedure TTavroPosPrinter.OpenDrawer;
begin
  Check(TavroPos_Abre_Gaveta(Live('TavroPos_Abre_Gaveta')), 'TavroPos_Abre_Gaveta', '');
end;

procedure TTavroPosPrinter.SelfTest;
begin
  Check(TavroPos_ImprimeAutoTeste(Live('TavroPos_ImprimeAutoTeste')), 'TavroPos_ImprimeAutoTeste', '');
end;

procedure TTavroPosPrinter.Confirm(TimeoutMs: Integer);
begin
  Check(TavroPos_Confirm(Live('TavroPos_Confirm'), TimeoutMs), 'TavroPos_Confirm', 'TimeoutMs');
end;

function TTavroPosPrinter.ReadStatus: Integer;
begin
  Result := TavroPos_Le_Status(Live('TavroPos_Le_Status'));
end;

function TTavroPosPrinter.ReadDrawerStatus: Integer;
begin
  Result := TavroPos_Le_Status_Gaveta(Live('TavroPos_Le_Status_Gaveta'));
end;

function TTavroPosPrinter.ReadState: TTavroPosState;
const
  C = 'TavroPos_ReadState';
  Unknown = -1; // TAVROPOS_STATE_UNKNOWN
var
  // TavroPos_State: size, the five conditions, the four replies.
  Fields: array[0..9] of Integer;
  I: Integer;

  function Condition(V: Integer): TTavroPosCondition;
  begin
    if V = Unknown then
      Result := TTavroPosCondition.Unknown
    else if V <> 0 then
      Result := TTavroPosCondition.Yes
    else
      Result := TTavroPosCondition.No;
  end;

begin
  FillChar(Fields, SizeOf(Fields), 0);
  Fields[0] := SizeOf(Fields);
  Check(TavroPos_ReadState(Live(C), @Fields[0]), C, 'State');
  Result.Offline := Condition(Fields[1]);
  Result.CoverOpen := Condition(Fields[2]);
  Result.PaperOut := Condition(Fields[3]);
  Result.PaperNearEnd := Condition(Fields[4]);
  Result.DrawerOpen := Condition(Fields[5]);
  for I := 0 to 3 do
    Result.Replies[I] := Fields[6 + I];
end;

function TTavroPosPrinter.LinkKind: Integer;
begin
  if FHandle = nil then
    Result := TAVROPOS_LINK_NONE
  else
    Result := TavroPos_LinkKind(FHandle);
end;

{$I TavroPosReceipt.inc}

initialization
  LoadTavroPos;

end.
