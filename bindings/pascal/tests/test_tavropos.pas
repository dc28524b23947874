// SPDX-License-Identifier: MIT
{ Tests of the Pascal unit against two virtual printers (environment as tests/bindings/binding_test.sh sets it):
  two printers from two threads, each receipt whole on its own printer; a reason of each category raised as its
  class; a #0 inside a text refused; Greek and Cyrillic on the paper; use after close; the flat declarations. }
program test_tavropos;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}{$CODEPAGE UTF8}
{$ENDIF}

uses
{$IFDEF UNIX}
  cthreads,
{$ENDIF}
  Classes, SysUtils, fphttpclient, TavroPos;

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
  if Failures = 0 then
    WriteLn('PASS')
  else
  begin
    WriteLn(Failures, ' failure(s)');
    Halt(1);
  end;
end.
