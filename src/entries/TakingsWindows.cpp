/*
 * Fits the general entry form to the takings: one configuration for new entries, a second derived
 * from it for revisions, and a form that carries data both ways. Reading turns a stored
 * registration into form rows; writing turns the form's rows back into a TakingsEntry and the
 * outcome into the form's own result. m_revisedId links the two: the revision sets it, and the
 * write, the deletion and the stored check pass it on.
 */
#include "entries/TakingsWindows.h"

#include "common/RunState.h"
#include "entries/TakingsRegistration.h"

#include <QLineEdit>

EntryFormConfig TakingsConfig()
{
    EntryFormConfig c;
    c.windowName = "mcco";
    c.caption = QStringLiteral("Registrazione corrispettivo");
    c.reg = EntryRegister::Takings;
    // The same constant bounds the copy in writeRegistration; with more rows here, the extra ones
    // would be shown but not registered.
    c.rows = kTakingsLines;
    c.partyKind.clear();
    c.documentHeader = false;
    c.totalEditable = false;
    c.totalCheck = EntryTotalCheck::None;
    c.dueDates = EntryDueDates::Never;
    c.descriptionLabel = QStringLiteral("Descrizione :");
    c.descriptionDefault = QStringLiteral("Corrispettivo");
    c.splitBox = true;
    c.refusesNonDeductible = kTakingsRefusesNonDeductible;
    return c;
}

EntryFormConfig TakingsRevisionConfig()
{
    // Starts from the entry configuration, so a change made there reaches the revision as well.
    EntryFormConfig c = TakingsConfig();
    c.windowName = "mcco2";
    c.caption = QStringLiteral("Revisione corrispettivo");
    c.revision = true;
    return c;
}

TakingsEntryForm::TakingsEntryForm(EntryFormConfig config, QWidget* parent) : EntryForm(std::move(config), parent) {}

void TakingsEntryForm::reviseRegistration(const RevisionRequest& request)
{
    if (!config().revision) return;
    // Shown as stored; the register is not touched until "Registra" or
    // "Elimina".
    m_revisedId = request.registrationId;
    const TakingsLoaded loaded = LoadTakings(m_revisedId.toStdString());
    // With the id emptied, a later write deletes no old rows and registers a new entry.
    if (!loaded.found) m_revisedId.clear();
    std::vector<EntryRowRecord> rows;
    for (const TakingsLine& l : loaded.entry.lines) {
        if (l.account.isEmpty() && l.amountText.isEmpty() && l.vatCode.isEmpty() && l.vatText.isEmpty()) continue;
        rows.push_back(EntryRowRecord{std::string(), l.account.toStdString(), l.amountText.toStdString(),
                                      l.vatCode.toStdString(), l.vatText.toStdString()});
    }
    showLoaded(loaded.entry.date, QString(), QString(), QString(), false, rows);
    descriptionField()->setText(loaded.entry.description);
    m_revisedName = QStringLiteral("del corrispettivo del %1").arg(loaded.entry.date);
}

bool TakingsEntryForm::revisedStillStored() const
{
    return TakingsRegistrationStored(m_revisedId.toStdString());
}

EntryWriteResult TakingsEntryForm::writeRegistration(const EntryInput& input)
{
    TakingsEntry entry;
    entry.date = input.registrationDate;
    entry.description = descriptionField()->text();
    for (int i = 0; i < kTakingsLines && i < int(input.rows.size()); ++i) {
        const EntryRowInput& row = input.rows[std::size_t(i)];
        entry.lines[std::size_t(i)] = TakingsLine{row.account, row.taxableText, row.taxable, row.vatCode,
                                                  row.vatText,  row.vat,         row.computedWith};
    }
    const TakingsOutcome out = RegisterTakings(entry, m_revisedId.toStdString());
    EntryWriteResult result;
    result.written = out.written;
    result.registrationId = QString::fromStdString(out.registrationId);
    result.settledNotice = out.settledNotice;
    result.status = out.written ? 0 : ArchiveStatus;
    // A refusal without words gives the form nothing to show; it then learns of the failure from
    // `written` and `status` alone.
    if (out.refusal && !out.refusal->message.isEmpty()) {
        EntryRefusal r;
        r.text = out.refusal->message;
        r.title = out.refusal->title;
        r.row = out.refusal->line;
        // The amount maps to RowTaxable because the line's amount was filled from the row's
        // taxable field.
        switch (out.refusal->field) {
        case TakingsField::Account: r.focus = EntryFocus::RowAccount; break;
        case TakingsField::Amount: r.focus = EntryFocus::RowTaxable; break;
        case TakingsField::VatCode: r.focus = EntryFocus::RowVatCode; break;
        case TakingsField::Date: r.focus = EntryFocus::RegistrationDate; break;
        }
        result.refusal = r;
    }
    return result;
}

EntryWriteResult TakingsEntryForm::deleteRegistration()
{
    EntryWriteResult result = DeleteTakings(m_revisedId.toStdString());
    // Only a failure that brought no status of its own takes the global one; a status already set
    // is kept.
    if (!result.written && !result.status) result.status = ArchiveStatus;
    return result;
}
