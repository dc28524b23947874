// SPDX-License-Identifier: MIT
{ Tests of the Pascal unit against two virtual printers (environment as tests/bindings/binding_test.sh sets it):
  two printers from two threads, each receipt whole on its own printer; a reason of each category raised as its
  class; a #0 inside a text refused; Greek and Cyrillic on the paper; use after close; the flat declarations; jobs
  printed and waited, and the reason of one that cannot print; a PNG and pixels as raster; columns and the width
  table. }
program test_tavropos;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}{$CODEPAGE UTF8}
{$ENDIF}

uses
{$IFDEF UNIX}
  cthreads,
{$ENDIF}
  Classes, SysUtils, fphttpclient, FPImage, FPWritePNG, TavroPos;

const
  Nowhere = '127.0.0.1:1';
  Lines = 40;

var
  Failures: Integer = 0;
  Address, Address2, PaperOut: string;
  Web2: string; { the control API of Address2 }
  Receipts: array[0..1] of string;
  { An alignment no table holds, as a program might compute it. }
  OutsideItsTable: Integer = 7;

procedure Expect(Ok: Boolean; const What: string);
begin
  if not Ok then
  begin
    Inc(Failures);
    WriteLn(ErrOutput, 'FAIL: ', What);
  end;
end;

function ReceiptHolding(const Folder, Marker: string): string;
var
  I: Integer;
  Found: TSearchRec;
  Names: TStringList;
  Text: TStringList;
  N: Integer;
begin
  Result := '';
  for I := 1 to 100 do
  begin
    Names := TStringList.Create;
    try
      if FindFirst(IncludeTrailingPathDelimiter(Folder) + 'receipt-*.txt', faAnyFile, Found) = 0 then
      begin
        repeat
          Names.Add(IncludeTrailingPathDelimiter(Folder) + Found.Name);
        until FindNext(Found) <> 0;
        FindClose(Found);
      end;
      Names.Sort;
      for N := 0 to Names.Count - 1 do
      begin
        Text := TStringList.Create;
        try
          Text.LoadFromFile(Names[N]);
          if Pos(Marker, Text.Text) > 0 then
            Exit(Text.Text);
        finally
          Text.Free;
        end;
      end;
    finally
      Names.Free;
    end;
    Sleep(50);
  end;
  Expect(False, 'no receipt holding "' + Marker + '" in ' + Folder);
end;

procedure Categories;
var
  Printer: TTavroPosPrinter;
  Text: string;
begin
  try
    TTavroPosPrinter.Create(Nowhere).Free;
    Expect(False, 'opening ' + Nowhere + ' raised nothing');
  except
    on E: ETavroPosConnection do
    begin
      Expect(E.Reason = TAVROPOS_E_CONNECTION_REFUSED, 'reason of ' + Nowhere + ': ' + IntToStr(E.Reason));
      Expect(E.Target = Nowhere, 'target ' + E.Target);
      Expect(Pos(Nowhere, StringReplace(E.Message, Nowhere, '', [])) = 0, 'the target once: ' + E.Message);
    end;
  end;
  if PaperOut <> '' then
  begin
    Printer := TTavroPosPrinter.Create(PaperOut);
    try
      Printer.Text('onto no paper');
      try
        Printer.Confirm(2000);
        Expect(False, 'confirm without paper raised nothing');
      except
        on E: ETavroPosConnection do
          Expect(E.Reason = TAVROPOS_E_PAPER_OUT, 'reason of confirm without paper: ' + IntToStr(E.Reason));
      end;
    finally
      Printer.Free;
    end;
  end;
  Printer := TTavroPosPrinter.Create(Address);
  try
    try
      Printer.Text('never printed', TTavroPosAlignment(OutsideItsTable));
      Expect(False, 'align 7 raised nothing');
    except
      on E: ETavroPosArgument do
      begin
        Expect(E.Reason = TAVROPOS_E_ARGUMENT, 'reason of align 7: ' + IntToStr(E.Reason));
        Expect(E.Call = 'TavroPos_ImprimeTexto', 'call ' + E.Call);
        Expect(Pos('Align 7 is outside 0..2', E.Words) > 0, 'the words name Align: ' + E.Words);
        Expect(Pos('posicao', E.Message) = 0, 'the message names the C argument: ' + E.Message);
      end;
    end;
    try
      Printer.QrCode('never printed', TTavroPosAlignment.Left, 9);
      Expect(False, 'size 9 raised nothing');
    except
      on E: ETavroPosArgument do
      begin
        Expect(E.Reason = TAVROPOS_E_ARGUMENT, 'reason of size 9: ' + IntToStr(E.Reason));
        Expect(Pos('Size 9 is outside 1..7', E.Words) > 0, 'the words name Size: ' + E.Words);
      end;
    end;
    try
      Printer.Text('cut'#0'here');
      Expect(False, 'a #0 inside raised nothing');
    except
      on E: ETavroPosArgument do
        Expect(Pos('NUL', E.Words) > 0, 'the words say NUL: ' + E.Words);
    end;
    Printer.Text('after the refusal');
    Printer.Cut;
    Printer.Confirm;
  finally
    Printer.Free;
  end;
  Text := ReceiptHolding(Receipts[0], 'after the refusal');
  Expect((Pos('never printed', Text) = 0) and (Pos('here', Text) = 0), 'nothing of the refused calls was printed');
end;

type
  TJob = class(TThread)
  private
    FAddress, FName, FFailure: string;
  protected
    procedure Execute; override;
  public
    constructor Create(const Address, Name: string);
  end;

constructor TJob.Create(const Address, Name: string);
begin
  FAddress := Address;
  FName := Name;
  inherited Create(False);
end;

procedure TJob.Execute;
var
  Printer: TTavroPosPrinter;
  I: Integer;
begin
  try
    Printer := TTavroPosPrinter.Create(FAddress);
    try
      for I := 0 to Lines - 1 do
        Printer.Text(Format('%s line %.2d', [FName, I]));
      Printer.Cut;
      Printer.Confirm;
    finally
      Printer.Free;
    end;
  except
    on E: Exception do
      FFailure := E.Message;
  end;
end;

procedure TwoPrinters;
var
  Jobs: array[0..1] of TJob;
  Names: array[0..1] of string;
  I, K, N: Integer;
  Text: TStringList;
begin
  Names[0] := 'north';
  Names[1] := 'south';
  Jobs[0] := TJob.Create(Address, Names[0]);
  Jobs[1] := TJob.Create(Address2, Names[1]);
  for I := 0 to 1 do
  begin
    Jobs[I].WaitFor;
    Expect(Jobs[I].FFailure = '', Names[I] + ': ' + Jobs[I].FFailure);
    Jobs[I].Free;
  end;
  for I := 0 to 1 do
  begin
    Text := TStringList.Create;
    try
      Text.Text := ReceiptHolding(Receipts[I], Format('%s line %.2d', [Names[I], Lines - 1]));
      N := 0;
      for K := 0 to Text.Count - 1 do
        if Pos(' line ', Text[K]) > 0 then
        begin
          Expect(Text[K] = Format('%s line %.2d', [Names[I], N]), Names[I] + ': line ' + IntToStr(N) + ' is ' + Text[K]);
          Inc(N);
        end;
      Expect(N = Lines, Names[I] + ': ' + IntToStr(N) + ' lines on the paper');
    finally
      Text.Free;
    end;
  end;
end;

procedure AfterClose;
var
  First, Second: TTavroPosPrinter;
begin
  First := TTavroPosPrinter.Create(Address);
  Second := TTavroPosPrinter.Create(Address2);
  try
    First.Close;
    Expect(First.Closed, 'closed');
    try
      First.Cut;
      Expect(False, 'use after close raised nothing');
    except
      on E: ETavroPosArgument do
      begin
        Expect(E.Reason = TAVROPOS_E_UNKNOWN_PRINTER, 'reason after close: ' + IntToStr(E.Reason));
        Expect(Pos('closed', E.Message) > 0, 'the message says closed: ' + E.Message);
      end;
    end;
    First.Close;
    Second.Text('the other printer still prints');
    Second.Cut;
    Second.Confirm;
    Expect(Second.ReadStatus = TAVROPOS_STATUS_ONLINE, 'status of the other printer');
  finally
    First.Free;
    Second.Free;
  end;
  ReceiptHolding(Receipts[1], 'the other printer still prints');
end;

procedure Unicode;
const
  Want: array[0..2] of string = ('Καλημέρα κόσμε', 'Привет, мир', 'Olá, ção ÁÉÍ');
var
  Printer: TTavroPosPrinter;
  Text: TStringList;
  I: Integer;
begin
  Printer := TTavroPosPrinter.Create(Address);
  try
    for I := 0 to High(Want) do
      Printer.Text(Want[I]);
    Printer.Cut;
    Printer.Confirm;
  finally
    Printer.Free;
  end;
  Text := TStringList.Create;
  try
    Text.Text := ReceiptHolding(Receipts[0], 'Привет');
    for I := 0 to High(Want) do
      Expect(Text.IndexOf(Want[I]) >= 0, 'on the paper: ' + Want[I]);
  finally
    Text.Free;
  end;
end;

procedure PutState(const Json: string);
var
  Client: TFPHTTPClient;
  Answer: TStringStream;
begin
  Client := TFPHTTPClient.Create(nil);
  Answer := TStringStream.Create('');
  try
    Client.AddHeader('Content-Type', 'application/json');
    Client.RequestBody := TStringStream.Create(Json);
    try
      Client.HTTPMethod('PUT', Web2 + '/api/state', Answer, [200]);
    finally
      Client.RequestBody.Free;
    end;
  finally
    Answer.Free;
    Client.Free;
  end;
end;

{ Offline, cover open, paper out, near end, drawer open: 1, 0 or - (unknown). }
function Conditions(const S: TTavroPosState): string;
const
  Mark: array[TTavroPosCondition] of string = ('0', '1', '-');
begin
  Result := Mark[S.Offline] + ' ' + Mark[S.CoverOpen] + ' ' + Mark[S.PaperOut] + ' ' + Mark[S.PaperNearEnd] + ' ' +
    Mark[S.DrawerOpen];
end;

{ Each condition set through the control API and read back apart; family 2 leaves unknown what it cannot tell. }
procedure StateReading;
const
  { the state through the control API, and what ReadState reads }
  Cases: array[0..2, 0..1] of string = (
    ('{"paper":"out","cover":"closed","drawer":"closed"}', '1 0 1 1 0'),
    ('{"paper":"near-end","cover":"open","drawer":"open"}', '1 1 0 1 1'),
    ('{"paper":"ok","cover":"closed","drawer":"open"}', '0 0 0 0 1'));
var
  Printer: TTavroPosPrinter;
  S: TTavroPosState;
  I: Integer;
begin
  Printer := TTavroPosPrinter.Create(Address);
  try
    S := Printer.ReadState;
    Expect(Conditions(S) = '0 0 0 0 0', 'a ready printer''s state: ' + Conditions(S));
    for I := 0 to 3 do
      Expect(S.Replies[I] and $93 = $12, 'reply ' + IntToStr(I + 1) + ': ' + IntToStr(S.Replies[I]));
  finally
    Printer.Free;
  end;
  if Web2 <> '' then
  begin
    Printer := TTavroPosPrinter.Create(Address2);
    try
      for I := 0 to High(Cases) do
      begin
        PutState(Cases[I, 0]);
        S := Printer.ReadState;
        Expect(Conditions(S) = Cases[I, 1], Cases[I, 0] + ': want ' + Cases[I, 1] + ', got ' + Conditions(S));
      end;
      Printer.Close;
      try
        Printer.ReadState;
        Expect(False, 'ReadState after close raised nothing');
      except
        on E: ETavroPosArgument do
          Expect(E.Reason = TAVROPOS_E_UNKNOWN_PRINTER, 'ReadState after close: ' + IntToStr(E.Reason));
      end;
    finally
      Printer.Free;
      PutState('{"paper":"ok","cover":"closed","drawer":"closed"}');
    end;
  end;
  Printer := TTavroPosPrinter.Create(Address, TAVROPOS_FAMILY_KR4D);
  try
    S := Printer.ReadState;
    Expect(Conditions(S) = '- - 0 - 0', 'family 2 state: ' + Conditions(S));
    Expect((S.Replies[0] >= 0) and (S.Replies[1] >= 0) and (S.Replies[2] = -1) and (S.Replies[3] = -1),
      'family 2 replies');
  finally
    Printer.Free;
  end;
end;

{ A job printed then waited: IDs rising, the receipt on the paper; family 2 proves processed only; after a reopen
  the printer names the last job printed on the connection before. }
procedure Jobs;
var
  Printer: TTavroPosPrinter;
  Job: TTavroPosJob;
  First, Second: Cardinal;
begin
  Printer := TTavroPosPrinter.Create(Address);
  try
    Job := Printer.Job;
    try
      Printer.Text('pascal job one');
      Printer.Cut;
      Job.Wait(10000);
      First := Job.Id;
      Expect(Job.Printed, 'job one printed');
    finally
      Job.Free;
    end;
    Printer.Text('pascal job two');
    Printer.Cut(True, 2);
    Second := Printer.EndJob;
    Expect(Printer.WaitJob(Second, 10000), 'job two printed');
    Expect((First > 0) and (Second > First), Format('job IDs rise: %d, %d', [First, Second]));
  finally
    Printer.Free;
  end;
  ReceiptHolding(Receipts[0], 'pascal job one');
  ReceiptHolding(Receipts[0], 'pascal job two');
  Printer := TTavroPosPrinter.Create(Address);
  try
    Expect(Printer.LastPrintedJob = Second, 'the last job printed before the reopen');
  finally
    Printer.Free;
  end;
  Printer := TTavroPosPrinter.Create(Address, TAVROPOS_FAMILY_KR4D);
  Job := Printer.Job;
  try
    Printer.Text('processed only');
    Job.Wait(10000);
    Expect(not Job.Printed, 'a family 2 job is not proven printed');
  finally
    Job.Free;
    Printer.Free;
  end;
end;

{ A failure's reason reaches the program: a job on a printer whose paper ran out raises PAPER_OUT as soon as the
  printer says so, long before the wait's bound; with the paper back, the printer prints what it held. }
procedure JobOnPaperOut;
var
  Printer: TTavroPosPrinter;
  Job: TTavroPosJob;
  Start: QWord;
begin
  if Web2 = '' then
    Exit;
  PutState('{"paper":"out"}');
  Printer := TTavroPosPrinter.Create(Address2);
  Job := Printer.Job;
  try
    Printer.Text('pascal job held while the paper is out');
    Printer.Cut;
    Start := GetTickCount64;
    try
      Job.Wait(30000);
      Expect(False, 'a job without paper raised nothing');
    except
      on E: ETavroPosConnection do
      begin
        Expect(E.Reason = TAVROPOS_E_PAPER_OUT, 'reason of a job without paper: ' + E.Message);
        Expect((Pos('TavroPos_WaitJob', E.Message) > 0) and (Pos('paper', E.Words) > 0), 'the message: ' + E.Message);
        Expect(GetTickCount64 - Start < 15000, Format('the reason came after %d ms', [GetTickCount64 - Start]));
      end;
    end;
    Expect(not Job.Printed, 'not printed');
    PutState('{"paper":"ok"}');
    Job.Wait(10000);
    Expect(Job.Printed, 'printed once the paper is back');
  finally
    Job.Free;
    Printer.Free;
    PutState('{"paper":"ok","cover":"closed","drawer":"closed"}');
  end;
  ReceiptHolding(Receipts[1], 'pascal job held while the paper is out');
end;

{ A PNG through Image(Path) and pixels through Image(Pixels): each a raster on the paper; a file that is no picture
  and an array shorter than its rows refused, nothing printed. }
procedure Pictures;
var
  Dir, Png, Junk, Text: string;
  Picture: TFPMemoryImage;
  Writer: TFPWriterPNG;
  X, Y: Integer;
  Grey: TBytes;
  Printer: TTavroPosPrinter;
  Junky: TStringList;
begin
  Dir := IncludeTrailingPathDelimiter(GetTempDir) + 'tavropos-pas-' + IntToStr(GetProcessID);
  ForceDirectories(Dir);
  Png := Dir + '/logo.png';
  Junk := Dir + '/junk.png';
  Picture := TFPMemoryImage.Create(96, 300);
  Writer := TFPWriterPNG.Create;
  try
    for Y := 0 to 299 do
      for X := 0 to 95 do
        if (X div 8 + Y div 8) mod 2 = 0 then
          Picture.Colors[X, Y] := colBlack
        else
          Picture.Colors[X, Y] := colWhite;
    Picture.SaveToFile(Png, Writer);
  finally
    Writer.Free;
    Picture.Free;
  end;
  Junky := TStringList.Create;
  Junky.Text := 'not a picture';
  Junky.SaveToFile(Junk);
  Junky.Free;
  Printer := TTavroPosPrinter.Create(Address);
  try
    Printer.Text('pascal picture from a file');
    Printer.Image(Png, TTavroPosDithering.Threshold);
    SetLength(Grey, 40 * 20);
    FillChar(Grey[0], Length(Grey), 0);
    Printer.Image(Grey, 40, 20, 40, TTavroPosPixelFormat.Grey, TTavroPosDithering.FloydSteinberg,
      TTavroPosImageAlignment.Center);
    try
      Printer.Image(Junk);
      Expect(False, 'a file that is no picture raised nothing');
    except
      on E: ETavroPosArgument do
        Expect(E.Reason = TAVROPOS_E_BAD_IMAGE, 'reason of a file that is no picture: ' + E.Message);
    end;
    SetLength(Grey, 10);
    try
      Printer.Image(Grey, 40, 20, 40, TTavroPosPixelFormat.Grey);
      Expect(False, 'pixels shorter than the rows raised nothing');
    except
      on E: ETavroPosArgument do
        Expect(Pos('needs 800', E.Words) > 0, 'pixels shorter than the rows: ' + E.Words);
    end;
    Printer.Cut;
    Printer.Confirm;
  finally
    Printer.Free;
    DeleteFile(Png);
    DeleteFile(Junk);
    RemoveDir(Dir);
  end;
  Text := ReceiptHolding(Receipts[0], 'pascal picture from a file');
  Expect(Pos('[image ', Text) > 0, 'a raster in the transcript: ' + Text);
  Expect(Pos('x300]', Text) > 0, 'the PNG''s 300 rows as one picture: ' + Text);
end;

function Joined(const L: TTavroPosLines): string;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to High(L) do
  begin
    if I > 0 then
      Result := Result + '|';
    Result := Result + L[I];
  end;
end;

{ The width function against its table: wide two, combining and zero-width none, the rest one; the layout of cells
  wrapped or cut, never splitting a wide character. }
procedure Widths;
type
  TCase = record
    Text: string;
    Width: Integer;
  end;
const
  Cases: array[0..11] of TCase = (
    (Text: 'a'; Width: 1), (Text: 'é'; Width: 1), (Text: 'e'#$CC#$81; Width: 1), (Text: '日本'; Width: 4),
    (Text: '한'; Width: 2), (Text: 'Ａ'; Width: 2), (Text: 'ｱ'; Width: 1), (Text: #$F0#$9F#$98#$80; Width: 2),
    (Text: 'a'#$E2#$80#$8B'b'; Width: 2), (Text: 'Ω'; Width: 1), (Text: '€'; Width: 1), (Text: ''; Width: 0));
var
  I: Integer;
  procedure Same(const Want, Got, What: string);
  begin
    Expect(Want = Got, What + ': want "' + Want + '", got "' + Got + '"');
  end;
begin
  for I := 0 to High(Cases) do
    Expect(TavroPosTextWidth(Cases[I].Text) = Cases[I].Width, Format('width of "%s": %d',
      [Cases[I].Text, TavroPosTextWidth(Cases[I].Text)]));
  Expect(TavroPosLineColumns(576) = 48, 'font A on 80 mm');
  Expect(TavroPosLineColumns(576, TTavroPosFont.B) = 64, 'font B on 80 mm');
  Expect(TavroPosLineColumns(384, TTavroPosFont.A, 2) = 16, 'font A twice as wide on 58 mm');
  Same('a long name of  9,90|a dish', Joined(TavroPosColumns(20, ['a long name of a dish', '9,90'], [14, 6],
    [TTavroPosAlignment.Left, TTavroPosAlignment.Right])), 'wrapped');
  Same('a long name of  9,90', Joined(TavroPosColumns(20, ['a long name of a dish', '9,90'], [14, 6],
    [TTavroPosAlignment.Left, TTavroPosAlignment.Right], TTavroPosOverflow.Cut)), 'cut');
  Same('a  b  c', Joined(TavroPosColumns(10, ['a', 'b', 'c'], [], [])), 'the line shared out, all left');
  Same('ab cd e', Joined(TavroPosColumns(10, ['ab'#10'cd ef'], [7], [], TTavroPosOverflow.Cut)),
    'cut to one line');
  Same('ab| 12345', Joined(TavroPosLeftRight(6, 'ab', '12345')), 'a right part that fills the line');
  Same('日本', Joined(TavroPosColumns(6, ['日本語'], [5], [], TTavroPosOverflow.Cut)), 'a wide character cut');
  Same('日本|語', Joined(TavroPosColumns(6, ['日本語'], [5], [])), 'a wide character wrapped');
  Same(' ab c', Joined(TavroPosColumns(9, ['ab', 'c'], [3, 3], [TTavroPosAlignment.Right,
    TTavroPosAlignment.Center])), 'right and centre');
  Same('Total      12,50', Joined(TavroPosLeftRight(16, 'Total', '12,50')), 'left and right');
  Same('Cafe'#$CC#$81' com 3,00|leite', Joined(TavroPosLeftRight(13, 'Cafe'#$CC#$81' com leite', '3,00')),
    'left wrapped, a combining mark');
  Same('==========', TavroPosRule(10, '='), 'rule');
  Same('日日', TavroPosRule(5, '日'), 'a rule of wide characters');
  try
    TavroPosColumns(10, ['a', 'b'], [6, 6], []);
    Expect(False, 'columns wider than the line raised nothing');
  except
    on E: EArgumentException do
      ;
  end;
end;

{ Two columns with accents (one a combining mark) and wide characters, in the transcript: the wide ones count two
  columns each (the printer has no double-byte font and prints each as "?"). }
procedure ColumnsOnPaper;
const
  Cafe: string = 'Café pascal';
  Agua: string = 'Água';
var
  Printer: TTavroPosPrinter;
  Text: string;
begin
  Printer := TTavroPosPrinter.Create(Address);
  try
    Printer.Columns(['Cafe'#$CC#$81' pascal', '日本 12,50'], [], [TTavroPosAlignment.Left, TTavroPosAlignment.Right]);
    Printer.LeftRight('Água', '1,00');
    Printer.Rule;
    Printer.PaperWidth := 384;
    Printer.TextSize(2, 1);
    Printer.LeftRight('Total', '13,50');
    Printer.Cut;
    Printer.Confirm;
  finally
    Printer.Free;
  end;
  { Each expected line whole, between line breaks. }
  Text := LineEnding + ReceiptHolding(Receipts[0], 'Café pascal');
  Expect(Pos(LineEnding + Cafe + StringOfChar(' ', 27) + '?? 12,50' + LineEnding, Text) > 0,
    'the two columns: ' + Text);
  Expect(Pos(LineEnding + Agua + StringOfChar(' ', 40) + '1,00' + LineEnding, Text) > 0, 'left and right: ' + Text);
  Expect(Pos(LineEnding + StringOfChar('-', 48) + LineEnding, Text) > 0, 'the rule: ' + Text);
  Expect(Pos(LineEnding + 'Total' + StringOfChar(' ', 6) + '13,50' + LineEnding, Text) > 0,
    'twice as wide on 58 mm: ' + Text);
end;

procedure Flat;
var
  Values: array[0..2] of Integer;
  List: RawByteString;
begin
  List := '27,105,10';
  UniqueString(List);
  Expect(_separa(PAnsiChar(List), @Values[0]) = 3, '_separa counts 3');
  Expect((Values[0] = 27) and (Values[1] = 105) and (Values[2] = 10), '_separa values');
  Expect(TavroPosVersion = TAVROPOS_VERSION_TEXT, 'version ' + TavroPosVersion);
end;

{ Run as its own process with TAVROPOS_LIBRARY naming no file: Create raises ETavroPosLibrary naming that path. }
procedure MissingLibrary;
begin
  Expect(not TavroPosLoaded, 'the library loaded from ' + GetEnvironmentVariable('TAVROPOS_LIBRARY'));
  try
    TTavroPosPrinter.Create('127.0.0.1').Free;
    Expect(False, 'Create without the library raised nothing');
  except
    on E: ETavroPosLibrary do
    begin
      WriteLn(E.Message);
      Expect(E.Reason = TAVROPOS_E_DEVICE, 'reason without the library: ' + IntToStr(E.Reason));
      Expect(Pos(GetEnvironmentVariable('TAVROPOS_LIBRARY') + ' (missing)', E.Words) > 0, 'the path tried: ' + E.Words);
      Expect(Pos('TAVROPOS_LIBRARY', E.Words) > 0, 'the words name TAVROPOS_LIBRARY: ' + E.Words);
    end;
  end;
end;

begin
  if ParamStr(1) = '--missing-library' then
  begin
    MissingLibrary;
    Halt(Ord(Failures > 0));
  end;
  Address := GetEnvironmentVariable('TAVROPOS_TEST_ADDRESS');
  Address2 := GetEnvironmentVariable('TAVROPOS_TEST_ADDRESS2');
  PaperOut := GetEnvironmentVariable('TAVROPOS_TEST_PAPER_OUT');
  Web2 := GetEnvironmentVariable('TAVROPOS_TEST_WEB2');
  Receipts[0] := GetEnvironmentVariable('TAVROPOS_TEST_RECEIPTS');
  Receipts[1] := GetEnvironmentVariable('TAVROPOS_TEST_RECEIPTS2');
  if (Address = '') or (Address2 = '') then
  begin
    WriteLn(ErrOutput, 'test_tavropos: TAVROPOS_TEST_ADDRESS and TAVROPOS_TEST_ADDRESS2 are not set');
    Halt(2);
  end;
  Flat;
  Categories;
  TwoPrinters;
  AfterClose;
  Unicode;
  StateReading;
  Jobs;
  JobOnPaperOut;
  Pictures;
  Widths;
  ColumnsOnPaper;
  if Failures = 0 then
    WriteLn('PASS')
  else
  begin
    WriteLn(Failures, ' failure(s)');
    Halt(1);
  end;
end.
