#include "accounts/SupplierCard.h"

#include "archive/Archives.h"
#include "archive/DocumentRecord.h"
#include "archive/SupplierDueDateRecord.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "shell/Dispatcher.h"

QString SupplierDueDateLine(const SupplierDueDateRecord& r)
{
    return QString::fromStdString(r.DocumentNumber).leftJustified(16) + QLatin1Char(' ') +
           CardDateAlways(r.DocumentDate) + QLatin1Char(' ') + CardAmount(r.Amount) + QLatin1Char(' ') +
           CardDateAlways(r.DueDate) + QLatin1Char(' ') + CardDate(r.PaymentDate) + QStringLiteral("    ") +
           QString::fromStdString(r.PaymentType);
}

DueDateList ReadSupplierDueDates(const QString& code, DueDateFilter filter)
{
    DueDateList list;
    OpenSf();
    if (ArchiveStatus != VmxStat::Ok) return list;
    const std::string supplier = code.toStdString();
    std::string key = supplier, key2, primary;
    SupplierDueDateRecord r;
    // The code alone matches no whole key: the walk starts before the
    // supplier's earliest due date.
    VmxGet(HandleSf, 7, VmxOp::Find, key, key2, primary, r);
    while (VmxGet(HandleSf, 7, VmxOp::Next, key, key2, primary, r) == VmxStat::Ok) {
        if (r.AccountCode != supplier) break;
        if (!PassesDueDateFilter(r.PaymentDate, filter)) continue;
        list.lines << SupplierDueDateLine(r);
        list.total += Currency::FromDouble(r.Amount);
    }
    CloseSf();
    return list;
}

QStringList SupplierDocumentLines(const DocumentRecord& d, const QString& key)
{
    auto number = [](const std::string& slot) {
        return Format(Val(QString::fromStdString(slot)), QStringLiteral("#####")).rightJustified(6);
    };
    const QString tenBlanks(10, QLatin1Char(' '));
    return {number(d.NumberSlot10) + QString(7, QLatin1Char(' ')) + number(d.NumberSlot11) + tenBlanks + key,
            CardDate(d.DateSlot10) + QStringLiteral("  ") + CardDate(d.DateSlot11) + tenBlanks + key,
            QString(37, QLatin1Char('-'))};
}

QStringList ReadSupplierDocuments(const QString& code)
{
    QStringList out;
    OpenXx();
    if (ArchiveStatus != VmxStat::Ok) return out;
    const std::string account = code.toStdString();
    std::string key = account, key2, primary;
    DocumentRecord d;
    if (VmxGet(HandleXx, 26, VmxOp::Find, key, key2, primary, d) == VmxStat::Ok && d.AccountCode == account)
        out << SupplierDocumentLines(d, QString::fromStdString(primary));
    while (VmxGet(HandleXx, 26, VmxOp::Next, key, key2, primary, d) == VmxStat::Ok) {
        if (d.AccountCode != account) break;
        out << SupplierDocumentLines(d, QString::fromStdString(primary));
    }
    CloseXx();
    ArchiveStatus = VmxStat::Ok;
    return out;
}

const AccountCardSpec& SupplierCardSpec()
{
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
    delete Dispatcher::Instance(QStringLiteral("visforn"));
    AccountToOpen = name;
    Dispatcher::Open(QStringLiteral("visforn"));
}
