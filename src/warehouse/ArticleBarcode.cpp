#include "warehouse/ArticleBarcode.h"

namespace {

bool AllDigits(const QString& text, qsizetype count)
{
    if (text.size() != count) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

int Ean13CheckDigit(const QString& twelveDigits)
{
    if (!AllDigits(twelveDigits, 12)) return -2;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const int d = twelveDigits.at(i).unicode() - '0';
        sum += (i % 2 == 0) ? d : 3 * d;
    }
    return (10 - sum % 10) % 10;
}

bool IsValidEan13(const QString& barcode)
{
    return AllDigits(barcode, 13) && !WrongEan13CheckDigit(barcode);
}

std::optional<int> WrongEan13CheckDigit(const QString& barcode)
{
    if (!AllDigits(barcode, 13)) return std::nullopt;
    const int right = Ean13CheckDigit(barcode.left(12));
    if (barcode.at(12).unicode() - '0' == right) return std::nullopt;
    return right;
}

QString WrongCheckDigitQuestion(const QString& barcode, int rightDigit)
{
    return QStringLiteral("La cifra di controllo del codice a barre %1 è errata: "
                          "per un codice EAN-13 l'ultima cifra deve essere %2, non %3.\n"
                          "Con questo codice le etichette dell'articolo saranno stampate senza "
                          "codice a barre.\n\nRegistrare comunque il codice a barre così come è stato scritto ?")
        .arg(barcode, QString::number(rightDigit), barcode.right(1));
}
