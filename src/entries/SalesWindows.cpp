/*
 * Gives each of the six sales windows its configuration, connects the entry form's hooks to the
 * sales registration functions and makes the windows known to the Dispatcher. A revision
 * configuration starts from that of its first-note window and changes what differs, so a change to
 * the latter reaches both. On saving, writeRegistration first makes a plan, which can refuse, and
 * then has it written. The hooks share m_revisedId, which reviseRegistration sets; it names the
 * registration to replace, to delete or to leave out of the number check.
 */
#include "entries/SalesWindows.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "entries/SalesRegistration.h"
#include "shell/Dispatcher.h"

EntryFormConfig SalesInvoiceConfig()
{
    EntryFormConfig c;
    c.windowName = "mcfv";
    c.caption = QStringLiteral("Registrazione fattura vendita");
    c.lastUsedTag = QStringLiteral("FV");
    c.offersImage = true;
    return c;
}

EntryFormConfig SalesInvoiceWithoutAccountConfig()
{
    EntryFormConfig c;
    c.windowName = "mcfvw";
    c.caption = QStringLiteral("Registrazione fattura vendita senza indicazione del conto");
    c.accountColumn = false;
    c.totalEditable = false;
    c.totalCheck = EntryTotalCheck::TotalRequired;
    c.rowChecks = EntryRowChecks::WithoutAccount;
    c.withoutAccountFlag = 1;
    c.earlierYearUnset.clear();
    return c;
}

EntryFormConfig SalesCreditNoteConfig()
{
    EntryFormConfig c;
    c.windowName = "mccv";
    c.caption = QStringLiteral("Registrazione nota credito cliente");
    c.sign = -1;
    c.totalCheck = EntryTotalCheck::TotalRequired;
    c.dueDates = EntryDueDates::CreditNoteParameter;
    c.earlierYearBox = true;
    c.earlierYearUnset.clear();
    c.offersImage = true;
    c.numberLabel = QStringLiteral("N. nota credito:");
    c.dateLabel = QStringLiteral("Data nota credito:");
    c.totalLabel = QStringLiteral("Totale:");
    return c;
}

// Built on the invoice configuration, so the settings that must not carry over, the last-used tag
// and the image offer, are undone here one by one. A setting added to SalesInvoiceConfig applies
// here too unless it is reset.
EntryFormConfig SalesInvoiceRevisionConfig()
{
    EntryFormConfig c = SalesInvoiceConfig();
    c.windowName = "mcfv2";
    c.caption = QStringLiteral("Revisione fattura vendita");
    c.revision = true;
    c.lastUsedTag.clear();  // the party field fills no row; nothing is remembered
    c.offersImage = false;
    return c;
}

EntryFormConfig SalesInvoiceWithoutAccountRevisionConfig()
{
    EntryFormConfig c = SalesInvoiceWithoutAccountConfig();
    c.windowName = "mcfv2w";
    c.caption = QStringLiteral("Revisione fattura vendita senza indicazione del conto");
    c.revision = true;
    return c;
}

// The negative sign and the due dates ruled by the parameter come from the credit note
// configuration. The total is locked here, though that configuration leaves it at its default.
EntryFormConfig SalesCreditNoteRevisionConfig()
{
    EntryFormConfig c = SalesCreditNoteConfig();
    c.windowName = "mccv2";
    c.caption = QStringLiteral("Revisione nota credito cliente");
    c.revision = true;
    c.totalEditable = false;
    c.offersImage = false;
    return c;
}

SalesEntryForm::SalesEntryForm(EntryFormConfig config, QWidget* parent) : EntryForm(std::move(config), parent) {}

void SalesEntryForm::reviseRegistration(const RevisionRequest& request)
{
    // The first-note windows inherit this method too; without the revision setting a request
    // changes nothing.
    if (!config().revision) return;
    m_revisedId = request.registrationId;
    const LoadedSalesRegistration loaded = LoadSalesRegistration(m_revisedId, config().rows);
    // With the id cleared, later number checks and writes name no old registration. The form is
    // still filled, from the default values of `loaded`.
    if (!loaded.found) m_revisedId.clear();
    showLoaded(loaded.registrationDate, loaded.number, loaded.documentDate, loaded.customerName, loaded.earlierYear,
               loaded.rows);
    m_revisedName = QStringLiteral("del documento n. %1 del %2").arg(loaded.number, loaded.documentDate);
}

bool SalesEntryForm::revisedStillStored() const
{
    return SalesRegistrationStored(m_revisedId);
}

EntryWriteResult SalesEntryForm::writeRegistration(const EntryInput& input)
{
    // The credit note parameter is read anew at each save, and only the value 1 turns the due
    // dates on.
    const SalesPlanResult planned =
        PlanSalesRegistration(config(), input, ArchiveEntryLookups(), ReadBufferParam.CreditNoteDueDates == 1);
    // A refused plan goes back as a result holding just the refusal; the writing function is not
    // called.
    if (const auto* refusal = std::get_if<EntryRefusal>(&planned)) {
        EntryWriteResult r;
        r.refusal = *refusal;
        return r;
    }
    return WriteSalesRegistration(config(), std::get<SalesRegistrationPlan>(planned), m_revisedId);
}

bool SalesEntryForm::numberTaken(const QString& numberKey) const
{
    // The revised registration's own rows are left out, so a revision may keep its number.
    return SalesNumberTaken(numberKey, m_revisedId);
}

EntryWriteResult SalesEntryForm::deleteRegistration()
{
    return DeleteSalesRegistration(m_revisedId);
}

void RegisterEntriesSalesWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("b1"), OpenRule::Modeless, [] { return new mcfv; });
    Dispatcher::Register(QStringLiteral("b2"), OpenRule::Modeless, [] { return new mcfvw; });
    Dispatcher::Register(QStringLiteral("b6"), OpenRule::Modeless, [] { return new mccv; });
    // The revision windows, opened by the registration selector by name with
    // the registration to revise.
    Dispatcher::Register(QStringLiteral("mcfv2"), OpenRule::Modal, [] { return new mcfv2; });
    Dispatcher::Register(QStringLiteral("mcfv2w"), OpenRule::Modal, [] { return new mcfv2w; });
    Dispatcher::Register(QStringLiteral("mccv2"), OpenRule::Modal, [] { return new mccv2; });
    // The keys must be spelled as in the three registrations above, since the request is handed
    // over by key.
    for (const char* key : {"mcfv2", "mcfv2w", "mccv2"})
        Dispatcher::RegisterValueReceiver<RevisionRequest, RevisionWindow>(QLatin1String(key),
                                                                           &RevisionWindow::reviseRegistration);
}
