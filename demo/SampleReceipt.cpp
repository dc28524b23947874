// SPDX-License-Identifier: MIT
#include "SampleReceipt.h"

#include <QLineEdit>
#include <QStringList>
#include <cassert>
#include <initializer_list>
#include <string_view>

#include "ListCodes.h"

namespace tavropos::demo {
namespace {

// A piece of a full-width line, starting at a column counted from 1.
struct Column {
  int first;
  // A view that owns nothing: the characters must outlive the columns() call, as string literals
  // do. One byte must be one character, because the size serves both as byte count and as width.
  std::string_view text;  // ASCII
};

// A 64-column line with each piece at its column and spaces everywhere else.
QString columns(std::initializer_list<Column> pieces) {
  // Filling all 64 columns with spaces matters because print() centres every block: a full-width
  // line cannot shift, so its pieces stay under their headings.
  QString line(kReceiptColumns, u' ');
  for (const Column& piece : pieces) {
    // A piece may end in column 64 at the latest: "TOTAL" at 60 gives 59 + 5 = 64. Past that,
    // replace() would lengthen the line instead of overwriting spaces.
    assert(piece.first >= 1 && piece.first - 1 + int(piece.text.size()) <= kReceiptColumns);
    line.replace(piece.first - 1, qsizetype(piece.text.size()),
                 QString::fromLatin1(piece.text.data(), qsizetype(piece.text.size())));
  }
  return line;
}

QString separator() { return QString(kReceiptColumns, u'-'); }

// Item n: product code, the description with the item number right-aligned in columns 33-34, quantity, unit,
// unit price and total.
QString itemLine(int n) {
  QString line =
      columns({{1, "7894051627381"}, {15, "ACETONA VALE BRISA"}, {50, "1"}, {52, "UN"}, {55, "3,20"}, {61, "3,20"}});
  // Index 32 is column 33, just after the description, which fills columns 15 to 32. Item 7
  // becomes " 7" and item 10 takes both places; a three-digit number would push the prices one
  // column right.
  line.replace(32, 2, QString::number(n).rightJustified(2, u' '));
  return line;
}

// An empty string in the list becomes a bare LF, an empty line on paper. The _ImprimeTexto export
// sends one more LF after the block's own last one.
QString block(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + u'\n';
  return text;
}

// Printed as text only. The QR symbol takes its data from txbQRCode, so another host here leaves
// the symbol unchanged.
QString consultationPage() {
  return QStringLiteral("https://%1/NFCE/NFCE-COM.aspx").arg(QLatin1String(kConsultationHost));
}

}  // namespace

// The heading columns must agree with those in itemLine(): "QNT" ends in column 50, where the
// quantity stands, and "TOTAL" ends in 64 like the item total. Lines not built by columns() have
// no width check and must be kept within 64 characters by hand.
QString receiptBlock1() {
  QStringList lines{
      QStringLiteral("QUENTARA COMERCIO DE COSMETICOS LTDA"),
      QStringLiteral("CNPJ: 36.512.947/0001-58 Inscrição Estadual: 2870314950"),
      QStringLiteral("Rua: RUA ARVOREDOS, Número: 315 Bairro: CENTRO"),
      QStringLiteral("Cidade: ALVORADA - RS Fone: (00)0000-0000"),
      separator(),
      QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRONICA"),
      separator(),
      columns({{1, "---CODIGO----"}, {15, "DESCRICAO"}, {48, "QNT"}, {52, "UN"}, {55, "UNIT"}, {60, "TOTAL"}}),
      QString(kReceiptColumns, u'_'),
  };
  // Ten items at 3,20 make the count of 10 and the 32,00 that the lines below hold as fixed text;
  // a change to the loop or the price must be carried over to them.
  for (int item = 1; item <= 10; ++item) lines << itemLine(item);
  lines << separator()                                                              //
        << columns({{1, "QTD. TOTAL DE ITENS"}, {63, "10"}})                        //
        << columns({{1, "VALOR TOTAL R$"}, {60, "32,00"}})                          //
        << QString()                                                                //
        << columns({{1, "FORMA DE PAGAMENTO"}, {55, "Valor Pago"}})                 //
        << columns({{1, "Dinheiro"}, {60, "32,00"}})                                //
        << separator()                                                              //
        << QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")  //
        << separator()                                                              //
        << QStringLiteral("Numero: 22335 Serie: 30 Emissao: 07/07/2016 13:40:17")   //
        << QStringLiteral("Via Consumidor")                                         //
        << QStringLiteral("Consulte pela Chave de Acesso em:")                      //
        << consultationPage()                                                       //
        << QString::fromLatin1(kAccessKeyInGroups)                                  //
        << QStringLiteral("Protocolo de Autorizacao: 143160000418207 07/07/2016 13:40:54");
  return block(lines);
}

QString receiptBlock2() { return block({separator(), QStringLiteral("CONSUMIDOR NAO IDENTIFICADO"), separator()}); }

// The cut command feeds no paper itself, so the empty lines at the end of this block move the last
// printed lines on before print() cuts.
QString receiptBlock3() {
  return block({
      separator(),
      QStringLiteral("PROCON: AV. DOS IPES ROXOS, N° 170"),
      QStringLiteral("B. CAMPO REAL II, CAMPO VERDE-MT"),
      QStringLiteral("TELEFONE: (66) 0000 - 0000"),
      QStringLiteral("Ope: 01 - ODALINE"),
      separator(),
      columns({{1, "Operador: 1 - ODALINE"}, {47, "Emp: 001"}, {57, "PDV: 030"}}),
      separator(),
      // Four empty lines before the cut.
      QString(),
      QString(),
      QString(),
      QString(),
  });
}

// Keeps pointers to the boxes and a reference to the library without owning them, so both must
// outlive this object.
SampleReceipt::SampleReceipt(ReceiptControls controls, PrinterLibrary& library) : c_(controls), library_(library) {}

// The order of the calls is the order on paper. Each call passes its full settings, since every
// print frame begins with a printer reset and keeps nothing from the one before.
void SampleReceipt::print() {
  // Every text call: centred, font B, line-spacing code 6, no bold.
  constexpr int32_t kCentre = 1, kFontB = 1, kSpacing = 6, kNoBold = 0;
  library_.ImprimeTexto(receiptBlock1(), kCentre, kFontB, kSpacing, kNoBold);
  // The key is printed as text because the CODE128 symbol below it is printed without digits.
  library_.ImprimeTexto(QString::fromLatin1(kAccessKeyInGroups), kCentre, kFontB, kSpacing, kNoBold);
  // The box must hold at least 22 comma-separated digit pairs, matching the 44 digits of the
  // printed key; editing it does not change the printed key. The last argument is the bar height
  // code, 1 for 50 dots.
  library_.ImprimeCode128C(trimSpaces(c_.txbCod128C->text()), kCentre, 1);
  library_.ImprimeTexto(receiptBlock2(), kCentre, kFontB, kSpacing, kNoBold);
  // The QR frame's starting selections: model 2, module size 4, level L.
  library_.ImprimeQRCODE_M1(kCentre, 2, 4, 0, trimSpaces(c_.txbQRCode->text()));
  library_.ImprimeTexto(receiptBlock3(), kCentre, kFontB, kSpacing, kNoBold);
  library_.AcionaGuilhotina();
}

}  // namespace tavropos::demo
