/*
 * Builds the titles given to print jobs from a document's kind, number and date, or from a month
 * and year, and finds the title of the window in use. Missing parts are left out instead of
 * leaving gaps in the title.
 */
#include "print/PrintJobTitles.h"

#include <QApplication>
#include <QWidget>

namespace {

QString DocumentKindJobName(const QString& kind)
{
    // Kinds are matched exactly, case included; one not listed is named "Documento".
    static const struct {
        const char* kind;
        const char* name;
    } names[] = {
        {"of", "Offerta"},         {"co", "Conferma ordine"},  {"bv", "DDT"},
        {"bb", "DDT"},             {"br", "Bolla reso"},        {"fp", "Scarico interno"},
        {"fv", "Fattura"},         {"fa", "Fattura"},           {"nc", "Nota di credito"},
        {"or", "Ordine fornitore"}, {"bc", "Bolla carico"},     {"rr", "Ricevuta fiscale"},
    };
    for (const auto& n : names)
        if (kind == QLatin1String(n.kind)) return QString::fromUtf8(n.name);
    return QStringLiteral("Documento");
}

QString NumberWithoutPadding(const QString& number)
{
    QString n = number.trimmed();
    // A zero goes only when a digit follows, so "0012" gives "12" and "000" still gives "0".
    qsizetype zeros = 0;
    while (zeros + 1 < n.size() && n.at(zeros) == QLatin1Char('0') && n.at(zeros + 1).isDigit()) ++zeros;
    return n.mid(zeros);
}

}  // namespace

QString JobMonthOfYear(int month, const QString& year)
{
    static const char* const months[12] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                           "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
    // A month outside 1 to 12 has no name; the final trim then drops the blank and leaves the year
    // alone.
    const QString name = month >= 1 && month <= 12 ? QString::fromUtf8(months[month - 1]) : QString();
    return (name + QLatin1Char(' ') + year.trimmed()).trimmed();
}

QString DocumentJobTitle(const QString& kind, const QString& number, const QString& date)
{
    // An empty number and a date of "//" give the bare kind, such as "Fattura".
    QString title = DocumentKindJobName(kind);
    const QString n = NumberWithoutPadding(number);
    if (!n.isEmpty()) title += QStringLiteral(" n. ") + n;
    const QString d = date.trimmed();
    if (!d.isEmpty() && d != QLatin1String("//")) title += QStringLiteral(" del ") + d;
    return title;
}

QString WorkingWindowTitle()
{
    // The nearest widget with a title of its own above the focus: a work
    // window inside the main window's area has one, the area does not.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->windowTitle().isEmpty()) return w->windowTitle();
    // Reached when nothing has the focus or no widget up the chain has a title.
    if (QWidget* active = QApplication::activeWindow()) return active->windowTitle();
    return QString();
}
