// What the real library puts on the wire for the panel's sample receipt, frame by frame, as the printer's
// command set has it: three text frames around the access key, its CODE128 subset C symbol, the QR code and
// the cut.
#pragma once

#include <QByteArray>

namespace tavropos::demo::test {

inline constexpr char kAccessKey[] = "43160736512947000158650300000223351000223359";
inline constexpr char kConsultationAddress[] =
    "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359"
    "&nVersao=100&tpAmb=2&dhEmi=323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22"
    "&digVal=4D6450533936736971684E466A39504E55574B4D6735596432526";

// The seven frames of "Exemplo Cupom" with the window's starting texts, concatenated.
QByteArray sampleReceiptWire();

}  // namespace tavropos::demo::test
