/*
 * Gives the shared account card its supplier side. Two formatters turn a due date and a document
 * into text lines, two readers hand those formatters to the common reading routines, and the spec
 * carries the readers to the card window through its constructor.
 */
#include "accounts/SupplierCard.h"

#include "accounts/CardReading.h"
#include "archive/Archives.h"
#include "archive/DocumentRecord.h"
#include "archive/SupplierDueDateRecord.h"

QString SupplierDueDateLine(const SupplierDueDateRecord& r)
{
    // leftJustified pads but does not cut: an 18-character number pushes the later columns two
    // places to the right, out of line with the heading in the spec.
    return QString::fromStdString(r.DocumentNumber).leftJustified(16) + QLatin1Char(' ') +
           CardDateAlways(r.DocumentDate) + QLatin1Char(' ') + CardAmount(r.Amount) + QLatin1Char(' ') +
           CardDateAlways(r.DueDate) + QLatin1Char(' ') + CardDate(r.PaymentDate) + QStringLiteral("    ") +
           QString::fromStdString(r.PaymentType);
}

DueDateList ReadSupplierDueDates(const QString& code, DueDateFilter filter)
{
    return ReadDueDatesOf(OpenSf, CloseSf, HandleSf, code, filter, SupplierDueDateLine);
}

QStringList SupplierDocumentLines(const DocumentRecord& d, const QString& key)
{
    const QString tenBlanks(10, QLatin1Char(' '));
    // Both text lines end with the key after ten blanks; the closing rule of 37 dashes carries
    // none.
    return {CardSlotNumber(d.NumberSlot10) + QString(7, QLatin1Char(' ')) + CardSlotNumber(d.NumberSlot11) +
                tenBlanks + key,
            CardDate(d.DateSlot10) + QStringLiteral("  ") + CardDate(d.DateSlot11) + tenBlanks + key,
            QString(37, QLatin1Char('-'))};
}

QStringList ReadSupplierDocuments(const QString& code)
{
    return ReadDocumentsOf(code, SupplierDocumentLines);
}

const AccountCardSpec& SupplierCardSpec()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for every card.
    static const AccountCardSpec spec{
        "visforn",
        "Scheda fornitore",
        kSupplierKind,
        "Fornitore:",
        "Label3333",
        " N. e data fatt.                    Importo Scadenza   Data pag.   Tipo",
        "  Ordine     Bolla carico ",
        "Label3",
        false,
        false,
        AccountSearch::Suppliers,
        ReadSupplierDueDates,
        ReadSupplierDocuments,
    };
    return spec;
}

visforn::visforn(QWidget* parent) : AccountCard(SupplierCardSpec(), parent) {}

void ShowSupplierCard(const QString& name)
{
    OpenOnAccount("visforn", "visforn", name);
}
