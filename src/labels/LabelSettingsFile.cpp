/*
 * Turns the label sheet settings into the bytes of the settings file and back. Writing gathers all
 * the lines in a fixed order, then encodes them. Reading decodes the bytes, cuts them into lines
 * and stores each checked value straight into the caller's settings, so a stop half way leaves the
 * earlier lines applied. The order of the writer's lines and the reader's line numbers must change
 * together. The two field helpers convert between a decimal number and its text with a comma.
 */
#include "labels/LabelSettingsFile.h"

#include "common/VbFunctions.h"
#include "platform/Rtf.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace label_settings_file {
namespace {

QString TruthWord(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// A tenth of a millimetre as the file holds it: the whole number of tenths.
long long Tenths(double mm)
{
    // Rounding matters because a product such as 70.3 * 10 may fall just below 703, and cutting it
    // off would lose a tenth.
    return std::llround(mm * 10.0);
}

// The lines of the file: CR LF (or a lone CR or LF) ends a line; the ending
// of the last line gives no further line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            // The LF of a CR LF pair is skipped here, or it would end a second, empty line.
            // "a\r\n\r\n" gives "a" and one empty line, so an empty last typed line still counts
            // when its ending is there.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) lines << current;
    return lines;
}

// True when the line starts (after blanks) with a number.
bool HoldsNumber(const QString& line)
{
    // Tells a missing number from a real zero: " 0 " and ".5" pass, "" and "abc" do not. Text
    // after the number is not looked at.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    return number.match(line).hasMatch();
}

std::optional<bool> TruthValue(const QString& line)
{
    const QString t = line.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

bool IsCountText(const QString& text)
{
    // Blanks are not trimmed, so " 5" fails. Empty text passes, as the field may be empty.
    static const QRegularExpression digits(QStringLiteral("^\\d{0,2}$"));
    return digits.match(text).hasMatch();
}

}  // namespace
}  // namespace label_settings_file

QByteArray WriteLabelSettings(const LabelSheetSettings& s)
{
    using namespace label_settings_file;
    QStringList lines;
    lines << QString::number(s.paperOption);
    lines << Str(static_cast<long long>(s.customHeightMm));
    lines << s.columnsText << s.rowsText;
    for (double mm : {s.labelWidthMm, s.labelHeightMm, s.leftMarginMm, s.topMarginMm})
        lines << Str(Tenths(mm)) + QLatin1Char(' ');
    lines << s.fontName;
    lines << Str(s.fontSize) + QLatin1Char(' ');
    lines << TruthWord(s.bold) << TruthWord(s.italic) << TruthWord(s.underline) << TruthWord(s.strikeout);
    lines << Str(static_cast<long long>(s.textAlignment)) + QLatin1Char(' ');
    lines << s.imagePath;
    lines << Str(static_cast<long long>(s.imageAlignment)) + QLatin1Char(' ');
    for (const QString& line : s.lines) lines << line;
    QByteArray out;
    for (const QString& line : lines) {
        out += EncodeWindows1252(line);
        out += "\r\n";
    }
    return out;
}

LabelSettingsReadResult ReadLabelSettings(const QByteArray& file, LabelSheetSettings& s,
                                          const std::function<bool(const QString&)>& loadImage)
{
    using namespace label_settings_file;
    LabelSettingsReadResult result;
    const QStringList lines = SplitLines(DecodeWindows1252(file));
    // Leaves linesApplied alone, so it still holds the number of the last line that was applied.
    auto stop = [&](int lineNumber, const QString& reason) {
        result.message = QStringLiteral("Il file delle etichette non è valido alla riga %1: %2.\n"
                                        "Le impostazioni dalla riga %1 in poi non sono state lette.")
                             .arg(lineNumber)
                             .arg(reason);
        return result;
    };
    for (int n = 1; n <= kLabelSettingsLineCount; ++n) {
        if (n > lines.size()) {
            result.message = QStringLiteral("Il file delle etichette è incompleto: ha %1 righe invece di %2.\n"
                                            "Le impostazioni dalla riga %3 in poi non sono state lette.")
                                 .arg(lines.size())
                                 .arg(kLabelSettingsLineCount)
                                 .arg(n);
            return result;
        }
        const QString& line = lines.at(n - 1);
        switch (n) {
        case 1: {
            const QString t = line.trimmed();
            // Another value is no error: the paper option stays as it was and the line counts as
            // applied.
            if (t == QLatin1String("1") || t == QLatin1String("2") || t == QLatin1String("3") ||
                t == QLatin1String("4"))
                s.paperOption = t.toInt();
            break;
        }
        case 2: {
            const double v = Val(line);
            if (v < 0 || v > 999) return stop(n, QStringLiteral("l'altezza del foglio deve essere da 0 a 999 mm"));
            s.customHeightMm = int(v);
            break;
        }
        case 3:
        case 4:
            if (!IsCountText(line))
                return stop(n, n == 3 ? QStringLiteral("il numero di colonne deve avere al più 2 cifre")
                                      : QStringLiteral("il numero di righe deve avere al più 2 cifre"));
            (n == 3 ? s.columnsText : s.rowsText) = line;
            break;
        case 5:
        case 6:
        case 7:
        case 8: {
            if (!HoldsNumber(line)) return stop(n, QStringLiteral("manca il numero"));
            const double v = Val(line) / 10.0;
            const double limit = n <= 6 ? 999.9 : 99.9;
            if (v < 0 || v > limit)
                return stop(n, QStringLiteral("la misura deve essere da 0 a %1 mm").arg(LabelFieldText(limit)));
            double& field = n == 5 ? s.labelWidthMm : n == 6 ? s.labelHeightMm : n == 7 ? s.leftMarginMm : s.topMarginMm;
            field = v;
            break;
        }
        case 9:
            s.fontName = line;
            break;
        case 10: {
            if (!HoldsNumber(line)) return stop(n, QStringLiteral("manca la dimensione del carattere"));
            const double v = Val(line);
            if (v < 1 || v > 999) return stop(n, QStringLiteral("la dimensione del carattere deve essere da 1 a 999"));
            s.fontSize = v;
            break;
        }
        case 11:
        case 12:
        case 13:
        case 14: {
            const auto v = TruthValue(line);
            if (!v) return stop(n, QStringLiteral("è atteso True o False"));
            bool& flag = n == 11 ? s.bold : n == 12 ? s.italic : n == 13 ? s.underline : s.strikeout;
            flag = *v;
            break;
        }
        case 15:
        case 17: {
            if (!HoldsNumber(line)) return stop(n, QStringLiteral("manca l'allineamento"));
            const double v = Val(line);
            // The floor test refuses fractions such as 2.5, which the conversion to int would
            // otherwise cut to 2.
            if (v != std::floor(v) || v < 0 || v > 8)
                return stop(n, QStringLiteral("l'allineamento deve essere un numero da 0 a 8"));
            (n == 15 ? s.textAlignment : s.imageAlignment) = int(v);
            break;
        }
        case 16:
            s.imagePath = line;
            if (loadImage && !loadImage(line)) {
                result.linesApplied = n;
                result.message = QStringLiteral("Impossibile caricare l'immagine \"%1\".\n"
                                                "Le impostazioni dalla riga %2 in poi non sono state lette.")
                                     .arg(line)
                                     .arg(n + 1);
                return result;
            }
            break;
        default:
            if (line.size() > 30) return stop(n, QStringLiteral("la riga di testo supera i 30 caratteri"));
            s.lines[size_t(n - 18)] = line;
            break;
        }
        result.linesApplied = n;
    }
    return result;
}

double LabelFieldNumber(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString LabelFieldText(double value)
{
    const long long tenths = std::llround(value * 10.0);
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0) text += QLatin1Char(',') + QString::number(std::llabs(tenths % 10));
    // Whole division drops the sign between -1 and 0: -0.3 gives -3 tenths, whole part 0, so the
    // minus is put back to show "-0,3".
    if (tenths < 0 && tenths > -10) text.prepend(QLatin1Char('-'));
    return text;
}
