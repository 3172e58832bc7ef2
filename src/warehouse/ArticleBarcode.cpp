/*
 * Checks article barcodes against EAN-13 and words the Italian question to put before one that
 * fails is stored. UnprintedBarcodeQuestion picks the wording from the digit test and the check
 * digit calculation; an empty result means there is nothing to ask. The functions share no state
 * and leave the barcode as typed.
 */
#include "warehouse/ArticleBarcode.h"

namespace {

bool AllDigits(const QString& text, qsizetype count)
{
    if (text.size() != count) return false;
    // Only ASCII 0 to 9 pass, since the callers get a digit's value by subtracting '0'.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

int Ean13CheckDigit(const QString& twelveDigits)
{
    // -2 can't be mistaken for a check digit, which is 0 to 9.
    if (!AllDigits(twelveDigits, 12)) return -2;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const int d = twelveDigits.at(i).unicode() - '0';
        // Weights run 1, 3, 1, 3 from the left: 123456789012 gives 26 + 3 * 22 = 92, so the check
        // digit is 8.
        sum += (i % 2 == 0) ? d : 3 * d;
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    return (10 - sum % 10) % 10;
}

bool IsValidEan13(const QString& barcode)
{
    // The digit test is needed here because WrongEan13CheckDigit also returns nullopt for text
    // that isn't 13 digits.
    return AllDigits(barcode, 13) && !WrongEan13CheckDigit(barcode);
}

std::optional<int> WrongEan13CheckDigit(const QString& barcode)
{
    if (!AllDigits(barcode, 13)) return std::nullopt;
    const int right = Ean13CheckDigit(barcode.left(12));
    if (barcode.at(12).unicode() - '0' == right) return std::nullopt;
    return right;
}

namespace {

// The question after what is wrong with the code: what the labels do with
// it, and the question itself, short enough to be read whole.
QString StoreAnywayQuestion(const QString& what)
{
    return what + QStringLiteral(": le etichette saranno stampate senza codice a barre.\n\n"
                                 "Registrarlo comunque così come è stato scritto ?");
}

}  // namespace

QString WrongCheckDigitQuestion(const QString& barcode, int rightDigit)
{
    return StoreAnywayQuestion(QStringLiteral("La cifra di controllo del codice a barre %1 è errata (per un codice "
                                              "EAN-13 l'ultima cifra deve essere %2, non %3)")
                                   .arg(barcode, QString::number(rightDigit), barcode.right(1)));
}

QString UnprintedBarcodeQuestion(const QString& barcode)
{
    // Blank counts as no barcode; otherwise spaces are not trimmed, so a padded code reaches the
    // last question.
    if (barcode.trimmed().isEmpty() || IsValidEan13(barcode)) return QString();
    if (const std::optional<int> right = WrongEan13CheckDigit(barcode))
        return WrongCheckDigitQuestion(barcode, *right);
    if (AllDigits(barcode, 12))
        return StoreAnywayQuestion(QStringLiteral("Al codice a barre %1 manca una cifra (un codice EAN-13 ne ha 13: "
                                                  "con la sua cifra di controllo sarebbe %1%2)")
                                       .arg(barcode, QString::number(Ean13CheckDigit(barcode))));
    // Passing the text's own size leaves only the digit test; 12 and 13 digits were handled above.
    if (AllDigits(barcode, barcode.size()))
        return StoreAnywayQuestion(QStringLiteral("Il codice a barre %1 ha %2, non le 13 di un codice EAN-13")
                                       .arg(barcode, barcode.size() == 1
                                                         ? QStringLiteral("una cifra sola")
                                                         : QStringLiteral("%1 cifre").arg(barcode.size())));
    return StoreAnywayQuestion(
        QStringLiteral("Il codice a barre \"%1\" contiene caratteri che non sono cifre e non è un codice EAN-13")
            .arg(barcode));
}
