#include "entries/EntryForm.h"

#include "accounts/AccountPanel.h"
#include "archive/ErrorReport.h"
#include "archive/SharedArchiveRoutines.h"
#include "common/EntryWidgets.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SharedRoutines.h"
#include "common/VbFunctions.h"
#include "entries/EntryWindowAccountField.h"
#include "entries/TakingsRegistration.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

void EntryBeep() { AccountsBeep(); }

static const QString kCloseHoldName = QStringLiteral("EntryCloseHold");

// Sits on the "&Annulla" of an entry window and keeps the exit check of the
// field the operator left for it.
class EntryCloseHold : public QObject {
public:
    explicit EntryCloseHold(QPushButton* button) : QObject(button), m_button(button)
    {
        setObjectName(kCloseHoldName);
        button->installEventFilter(this);
    }

    bool hold(std::function<void()> check)
    {
        if (QApplication::focusWidget() != m_button) return false;
        m_held = std::move(check);
        return true;
    }

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut && m_held) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                std::function<void()> check = std::exchange(m_held, {});
                if (m_button->isVisible() && m_button->window()->isVisible()) check();
            }
        }
        return QObject::eventFilter(obj, event);
    }

private:
    QPushButton* m_button;
    std::function<void()> m_held;
};

bool EntryHoldWhileClosing(QWidget* field, std::function<void()> check)
{
    auto* hold = field ? dynamic_cast<EntryCloseHold*>(field->window()->findChild<QObject*>(kCloseHoldName)) : nullptr;
    return hold && hold->hold(std::move(check));
}

EntryTaxableWatch::EntryTaxableWatch(AmountField* field) : QObject(field), m_field(field)
{
    field->installEventFilter(this);
}

bool EntryTaxableWatch::eventFilter(QObject* obj, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Back from another window or a popup the field is still the one
        // it was entered as.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) m_entered = m_field->amount();
    }
    return QObject::eventFilter(obj, event);
}

bool EntryTaxableWatch::changedSinceEntered()
{
    const Currency now = m_field->amount();
    return std::exchange(m_entered, now) != now;
}

std::optional<VatCodeRecord> EntryStandingVatCode(const QString& code, bool refusesNonDeductible)
{
    if (code.trimmed().isEmpty()) return std::nullopt;
    std::optional<VatCodeRecord> vat = ReadEntryVatCode(code);
    if (!EntryVatCodeUsable(vat, refusesNonDeductible)) return std::nullopt;
    return vat;
}

void ShowEntryRowVat(AmountField* field, Currency vat)
{
    if (vat.IsZero())
        field->clear();
    else
        field->setAmount(vat);
}

namespace {

// Focus in, focus out (the operator leaving the field, not the window being
// deactivated) and double click of one field.
class EntryFieldEvents : public QObject {
public:
    EntryFieldEvents(QWidget* field, std::function<void()> entered, std::function<void()> left,
                     std::function<void()> doubleClicked = {})
        : QObject(field), m_entered(std::move(entered)), m_left(std::move(left)), m_double(std::move(doubleClicked))
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(obj);
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (m_entered && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) m_entered();
            break;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A check that sends the operator back to its field takes the
            // focus from the field the operator was moving to before that
            // field was ever entered: its own check does not run then (two
            // wrong dates would send the focus back and forth for ever).
            if (m_left && !s_leaving && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                widget && widget->isVisible() && !EntryHoldWhileClosing(widget, m_left)) {
                const QScopedValueRollback<bool> leaving(s_leaving, true);
                m_left();
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (m_double) m_double();
            break;
        default:
            break;
        }
        return QObject::eventFilter(obj, event);
    }

private:
    static inline bool s_leaving = false;
    std::function<void()> m_entered;
    std::function<void()> m_left;
    std::function<void()> m_double;
};

void EntryLockVatField(AmountField* field)
{
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    field->setPalette(palette);
}

void EntryUnlockVatField(AmountField* field)
{
    field->setReadOnly(false);
    field->setFocusPolicy(Qt::StrongFocus);
    field->setPalette(QPalette());
}

}  // namespace

EntryForm::EntryForm(EntryFormConfig config, QWidget* parent) : WorkWindow(parent), m_config(std::move(config))
{
    setObjectName(QString::fromLatin1(m_config.windowName));
    setWindowTitle(m_config.caption);
    buildForm();
}

void EntryForm::buildForm()
{
    auto* outer = new QVBoxLayout(this);
    m_header = new QGridLayout;
    outer->addLayout(m_header);

    auto label = [this](const QString& text) { return new QLabel(text, this); };

    m_registrationDate = new DateField(this);
    m_registrationDate->setObjectName(QStringLiteral("Text1"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("text2"));
    m_number->setMaxLength(m_config.documentNumberText ? 16 : 5);
    m_documentDate = new DateField(this);
    m_documentDate->setObjectName(QStringLiteral("text3"));
    m_party = new QLineEdit(this);
    m_party->setObjectName(QStringLiteral("text5"));
    m_total = new AmountField(this);
    m_total->setObjectName(QStringLiteral("text6"));
    m_total->setWholeDigits(m_config.wholeDigits);

    QLabel* numberLabel = label(m_config.numberLabel);
    QLabel* dateLabel = label(m_config.dateLabel);
    QLabel* partyLabel = label(m_config.partyLabel);
    QLabel* totalLabel = label(m_config.totalLabel);
    m_header->addWidget(label(QStringLiteral("Data reg.:")), 0, 0);
    m_header->addWidget(m_registrationDate, 0, 1);
    m_header->addWidget(numberLabel, 0, 2);
    m_header->addWidget(m_number, 0, 3);
    m_header->addWidget(dateLabel, 0, 4);
    m_header->addWidget(m_documentDate, 0, 5);
    m_header->addWidget(partyLabel, 1, 0);
    m_header->addWidget(m_party, 1, 1, 1, 3);
    m_header->addWidget(totalLabel, 1, 4);
    m_header->addWidget(m_total, 1, 5);
    if (m_config.partyKind.isEmpty()) {
        m_party->hide();
        partyLabel->hide();
    }
    if (!m_config.documentHeader)
        for (QWidget* w : {static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_documentDate),
                           static_cast<QWidget*>(m_total), static_cast<QWidget*>(numberLabel),
                           static_cast<QWidget*>(dateLabel), static_cast<QWidget*>(totalLabel)})
            w->hide();
    if (!m_config.descriptionLabel.isEmpty()) {
        m_description = new QLineEdit(this);
        m_description->setObjectName(QStringLiteral("text4"));
        m_description->setMaxLength(29);
        if (!m_config.revision) m_description->setText(m_config.descriptionDefault);
        m_header->addWidget(label(m_config.descriptionLabel), 0, 2);
        m_header->addWidget(m_description, 0, 3, 1, 3);
    }

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int column = 0;
    if (m_config.accountColumn) grid->addWidget(label(QStringLiteral("Conto ")), 0, column++);
    grid->addWidget(label(QStringLiteral("Imponibile")), 0, column++);
    grid->addWidget(label(QStringLiteral("Codice iva")), 0, column++);
    grid->addWidget(label(QStringLiteral("Importo iva")), 0, column++);
    for (int i = 0; i < m_config.rows; ++i) {
        column = 0;
        if (m_config.accountColumn) {
            auto* account = new QLineEdit(this);
            account->setObjectName(QStringLiteral("controp"));
            account->setProperty("index", i);
            grid->addWidget(account, i + 1, column++);
            m_accounts.push_back(account);
        }
        auto* taxable = new AmountField(this);
        taxable->setObjectName(QStringLiteral("imponibile"));
        taxable->setProperty("index", i);
        taxable->setWholeDigits(m_config.wholeDigits);
        grid->addWidget(taxable, i + 1, column++);
        m_taxables.push_back(taxable);
        auto* code = new QLineEdit(this);
        code->setObjectName(QStringLiteral("codiva"));
        code->setProperty("index", i);
        code->setMaxLength(2);
        grid->addWidget(code, i + 1, column++);
        m_vatCodes.push_back(code);
        auto* vat = new AmountField(this);
        vat->setObjectName(QStringLiteral("importoiva"));
        vat->setProperty("index", i);
        vat->setWholeDigits(m_config.wholeDigits);
        EntryLockVatField(vat);
        grid->addWidget(vat, i + 1, column++);
        m_vats.push_back(vat);
    }

    if (m_config.earlierYearBox) {
        m_earlierYear = new QCheckBox(
            QStringLiteral("Selezionare se la nota credito si riferisce a fatture emesse in un anno contabile "
                           "precedente all'attuale"),
            this);
        m_earlierYear->setObjectName(QStringLiteral("Check1"));
        outer->addWidget(m_earlierYear);
    }

    if (m_config.splitBox) {
        m_split = new QCheckBox(QStringLiteral("Scorporo Iva "), this);
        m_split->setObjectName(QStringLiteral("Check1"));
        // A revision shows stored net amounts: they are split only when the
        // operator asks for it.
        m_split->setChecked(!m_config.revision);
        outer->addWidget(m_split);
    }
    m_lastSplit.resize(std::size_t(m_config.rows));
    m_computedWith.resize(std::size_t(m_config.rows));

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    m_register = new QPushButton(QStringLiteral("&Registra"), this);
    m_register->setObjectName(QStringLiteral("command1"));
    m_cancel = new QPushButton(m_config.revision ? QStringLiteral("&Elimina") : QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(m_register);
    buttons->addWidget(m_cancel);
    connect(m_register, &QPushButton::clicked, this, [this] { registerEntry(); });
    if (m_config.revision)
        connect(m_cancel, &QPushButton::clicked, this, [this] { deleteEntry(); });
    else {
        connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
        new EntryCloseHold(m_cancel);
    }

    // Header fields.
    new EntryFieldEvents(m_registrationDate, [this] { registrationDateEntered(); }, [this] { registrationDateLeft(); });
    if (m_config.documentNumberText)
        new EntryFieldEvents(m_number, [this] { m_number->selectAll(); }, {});
    else
        new EntryFieldEvents(m_number, [this] { m_number->selectAll(); }, [this] { numberLeft(); });
    if (!m_config.documentNumberText) OnFieldKey(m_number, [](QKeyEvent* e) {
        const QString text = e->text();
        if (e->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
        if (text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) return false;
        EntryBeep();
        return true;
    });
    new EntryFieldEvents(m_documentDate, [this] { documentDateEntered(); }, [this] { documentDateLeft(); });
    if (!m_config.partyKind.isEmpty())
        AttachAccountNameField(m_party, m_config.partyKind, [this](const EntryAccount& a) { partyAccepted(a); });
    if (!m_config.totalEditable) {
        m_total->setReadOnly(true);
        m_total->setFocusPolicy(Qt::NoFocus);
        QPalette palette = m_total->palette();
        palette.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
        m_total->setPalette(palette);
    }
    for (int i = 0; i < m_config.rows; ++i) bindRow(i);

    // Tab order: header, then row by row.
    QWidget* previous = m_registrationDate;
    auto chain = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    if (m_description) chain(m_description);
    chain(m_number);
    chain(m_documentDate);
    chain(m_party);
    chain(m_total);
    for (int i = 0; i < m_config.rows; ++i) {
        if (m_config.accountColumn) chain(m_accounts[i]);
        chain(m_taxables[i]);
        chain(m_vatCodes[i]);
        chain(m_vats[i]);
    }
    if (m_earlierYear) chain(m_earlierYear);
    chain(m_register);
    chain(m_cancel);
    if (m_split) chain(m_split);
    m_register->setDefault(false);
    m_registrationDate->setFocus();
}

void EntryForm::placeBesideRegistrationDate(QLabel* label, QWidget* field)
{
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    while (m_header->count() > 0) {
        Placed p{nullptr, 0, 0, 0, 0};
        m_header->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = m_header->takeAt(0);
        placed.push_back(p);
    }
    for (Placed& p : placed) {
        if (p.row == 0 && p.column >= 2) {
            // Number and document date: a line of their own, from the left.
            p.row = 1;
            p.column -= 2;
        } else if (p.row > 0) {
            ++p.row;
        }
        m_header->addItem(p.item, p.row, p.column, p.rowSpan, p.columnSpan);
    }
    m_header->addWidget(label, 0, 2);
    m_header->addWidget(field, 0, 3);
}

void EntryForm::bindRow(int row)
{
    if (m_config.accountColumn) AttachAccountNameField(m_accounts[row], m_config.accountKind);
    m_taxablesEntered.push_back(new EntryTaxableWatch(m_taxables[row]));
    new EntryFieldEvents(m_taxables[row], {}, [this, row] { taxableLeft(row); });
    new EntryFieldEvents(m_vatCodes[row], [this, row] { m_vatCodes[row]->selectAll(); },
                         [this, row] { vatCodeLeft(row); });
    AmountField* vat = m_vats[row];
    new EntryFieldEvents(vat, {}, [this, row] { vatLeft(row); }, [vat] { EntryUnlockVatField(vat); });
}

// ---------------------------------------------------------------- fields

void EntryForm::registrationDateEntered()
{
    if (!m_config.revision) m_registrationDate->setValue(DateMask);
}

bool EntryForm::registrationDateLeft()
{
    QString text = m_registrationDate->value();
    if (DateField::IsUntouched(text)) m_registrationDate->setValue(Today);
    text = m_registrationDate->value();
    const bool valid = CheckDateInYear(text);
    // The purchase and takings entries warn, valid date or not, when the
    // journal was printed past it.
    if (m_config.reg != EntryRegister::Sales) WarnJournalPrinted(m_registrationDate->value());
    if (!valid) {
        returnTo(m_registrationDate);
        return false;
    }
    return true;
}

bool EntryForm::numberLeft()
{
    // A revision keeps the date of the document it loaded.
    if (!m_config.revision || m_documentDate->isEmpty()) m_documentDate->setValue(m_registrationDate->value());
    if (numberTaken(EntryNumberKey(m_number->text()))) {
        EntryBeep();
        // Taken by what another workstation stored in place of the
        // registration shown: told as that.
        if (const auto refusal = revisedElsewhere())
            ShowMessage(refusal->text, MsgWarning, refusal->title);
        else
            ShowMessage(m_config.numberTaken, MsgWarning, QStringLiteral("Errore"));
        returnTo(m_number);
        return false;
    }
    return true;
}

void EntryForm::documentDateEntered()
{
    if (!m_config.revision) m_documentDate->setValue(DateMask);
}

bool EntryForm::documentDateLeft()
{
    const QString text = m_documentDate->value();
    if (DateField::IsUntouched(text)) m_documentDate->setValue(m_registrationDate->value());
    QString date = m_documentDate->value();
    if (!CheckDate(date)) {
        returnTo(m_documentDate);
        return false;
    }
    return true;
}

void EntryForm::partyAccepted(const EntryAccount& account)
{
    if (m_config.lastUsedTag.isEmpty() || !m_config.accountColumn || m_accounts.empty()) return;
    VmxHandle nx = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("nx"))), 0, 3, nx, ArchivePassword) != VmxStat::Ok) return;
    LastUsedRecord last;
    std::string key = (m_config.lastUsedTag + account.code).toStdString(), key2, pk;
    const VmxStatus s = VmxGet(nx, 0, VmxOp::Find, key, key2, pk, last);
    VmxClose(nx);
    if (s != VmxStat::Ok) return;
    if (const auto counter = ReadEntryAccountByCode(QString::fromStdString(last.CounterAccount))) {
        m_accounts[0]->setText(counter->name);
        m_vatCodes[0]->setText(QString::fromStdString(last.VatCode));
    }
}

void EntryForm::taxableLeft(int row)
{
    // A text the field could not read was refused before this runs: the
    // field holds again the amount it was entered with and takes the focus
    // back, without passing through the code (whose leaving would work the
    // VAT out again).
    if (m_taxablesEntered[std::size_t(row)]->changedSinceEntered()) {
        // A new amount typed: that one is split, whatever it equals.
        m_lastSplit[std::size_t(row)].reset();
        if (const auto vat = EntryStandingVatCode(m_vatCodes[row]->text(), m_config.refusesNonDeductible))
            setRowVat(row, *vat);
    }
    sumRowsToTotal();
    if (!m_taxables[row]->takingFocusBack()) m_vatCodes[row]->setFocus();
}

void EntryForm::setRowVat(int row, const VatCodeRecord& vat)
{
    const QString code = QString::fromStdString(vat.Code);
    const double rate = vat.Rate;
    if (rate == 0) {
        // No VAT: an amount split before goes back to the amount typed.
        auto& last = m_lastSplit[std::size_t(row)];
        if (m_split && m_split->isChecked()) {
            if (const auto typed =
                    EntryAmountToSplit(m_taxables[row]->amount(), last, m_computedWith[std::size_t(row)], code, rate)) {
                m_taxables[row]->setAmount(*typed);
                last = EntryRowSplit{*typed, *typed, code};
            }
        }
        m_computedWith[std::size_t(row)] = EntryComputedRate{code, rate, vat.NonDeductible > 0};
        m_vats[row]->clear();
        return;
    }
    if (m_split && m_split->isChecked()) {
        // The amount typed holds its VAT: split it, unless the split stands.
        auto& last = m_lastSplit[std::size_t(row)];
        auto& computed = m_computedWith[std::size_t(row)];
        const std::optional<Currency> gross = EntryAmountToSplit(m_taxables[row]->amount(), last, computed, code, rate);
        if (gross) {
            const VatSplit split = SplitVatInclusive(*gross, rate);
            m_taxables[row]->setAmount(split.taxable);
            ShowEntryRowVat(m_vats[row], split.vat);
            last = EntryRowSplit{*gross, split.taxable, code};
            computed = EntryComputedRate{code, rate, vat.NonDeductible > 0};
        } else {
            // The split stands; the deduction may have changed on another
            // workstation, and the registration compares it too.
            computed->nonDeductible = vat.NonDeductible > 0;
        }
        return;
    }
    ShowEntryRowVat(m_vats[row], EntryRowVat(m_taxables[row]->amount(), rate));
    m_computedWith[std::size_t(row)] = EntryComputedRate{code, rate, vat.NonDeductible > 0};
}

bool EntryForm::vatCodeLeft(int row)
{
    QLineEdit* field = m_vatCodes[row];
    QString code = field->text();
    if (!code.isEmpty()) {
        const std::optional<VatCodeRecord> vat = ReadEntryVatCode(code);
        if (!EntryVatCodeUsable(vat, m_config.refusesNonDeductible)) {
            EntryBeep();
            field->setFocus();
            return false;
        }
        // The code as the table spells it ("e" typed shows "E").
        code = QString::fromStdString(vat->Code);
        if (field->text() != code) field->setText(code);
        if (vat->NonDeductible > 0)
            ShowMessage(QStringLiteral("Iva indetraibile"), MsgInformation, QStringLiteral("CODICE IVA"));
        if (vat->Rate == 0)
            ShowMessage(QString::fromStdString(vat->Description), MsgInformation, QStringLiteral("CODICE IVA"));
        setRowVat(row, *vat);
    }
    if (code.trimmed().isEmpty()) m_vats[row]->clear();
    // Summed after a code of rate 0 too: its VAT field was just emptied,
    // and a total that kept the VAT of the code before would leave the
    // registration unbalanced by a VAT no row holds (where the total takes
    // no keys, with no way to mend it).
    sumRowsToTotal();
    return true;
}

void EntryForm::vatLeft(int row)
{
    (void)row;
    sumRowsToTotal();
}

void EntryForm::sumRowsToTotal()
{
    Currency sum;
    for (int i = 0; i < m_config.rows; ++i) sum += m_taxables[i]->amount() + m_vats[i]->amount();
    m_total->setAmount(sum);
}

// ---------------------------------------------------------------- registration

EntryInput EntryForm::input() const
{
    EntryInput in;
    in.registrationDate = m_registrationDate->value();
    in.number = m_number->text();
    in.documentDate = m_documentDate->value();
    in.party = m_party->text();
    in.totalText = m_total->heldText();
    in.total = m_total->amount();
    in.earlierYear = m_earlierYear && m_earlierYear->isChecked();
    for (int i = 0; i < m_config.rows; ++i) {
        EntryRowInput row;
        if (m_config.accountColumn) row.account = m_accounts[i]->text();
        row.taxableText = m_taxables[i]->heldText();
        row.taxable = m_taxables[i]->amount();
        row.vatCode = m_vatCodes[i]->text();
        row.vatText = m_vats[i]->heldText();
        row.vat = m_vats[i]->amount();
        // Only for the code the row holds now.
        const auto& computed = m_computedWith[std::size_t(i)];
        if (computed && computed->code.trimmed().compare(row.vatCode.trimmed(), Qt::CaseInsensitive) == 0)
            row.computedWith = computed;
        in.rows.push_back(row);
    }
    return in;
}

void EntryForm::focusRefusal(EntryFocus focus, int row)
{
    QWidget* target = nullptr;
    switch (focus) {
    case EntryFocus::Unchanged: break;
    case EntryFocus::RegistrationDate: target = m_registrationDate; break;
    case EntryFocus::Number: target = m_number; break;
    case EntryFocus::DocumentDate: target = m_documentDate; break;
    case EntryFocus::Party: target = m_party; break;
    case EntryFocus::Total: target = m_total; break;
    case EntryFocus::RowAccount: if (row >= 0 && !m_accounts.empty()) target = m_accounts[row]; break;
    case EntryFocus::RowTaxable: if (row >= 0) target = m_taxables[row]; break;
    case EntryFocus::RowVatCode: if (row >= 0) target = m_vatCodes[row]; break;
    case EntryFocus::Protocol: target = findChild<QWidget*>(QStringLiteral("text7")); break;
    }
    if (target) returnTo(target);
}

void EntryForm::returnTo(QWidget* field)
{
    if (field == m_number) {
        field->setFocus();
        // The number is typed over again. Its own leaving, which refused it,
        // drops the selection once this returns: it is selected after that.
        QTimer::singleShot(0, m_number, [number = m_number] { number->selectAll(); });
        return;
    }
    // A date comes back as the mask, so that the operator types over it.
    if (field == m_registrationDate || field == m_documentDate) {
        FocusAsEntry(field, [this, field] {
            if (field == m_registrationDate)
                registrationDateEntered();
            else
                documentDateEntered();
        });
        return;
    }
    // Any other field is entered anew (the protocol's proposal): through its
    // focus event when the focus moves there, else here, when it already
    // stood there or the window is not active (the message just closed).
    const bool alreadyThere = QApplication::focusWidget() == field;
    FocusAsEntry(field, [this, field] { enteredAfterRefusal(field); });
    if (alreadyThere)
        enteredAfterRefusal(field);
}

void EntryForm::showRefusal(const EntryRefusal& refusal)
{
    // A wait given up, or a failure already told once (a folder whose
    // locks do not work), in this turn: nothing more is said.
    if (ArchiveWaitGivenUp()) return;
    if (refusal.beep) EntryBeep();
    ShowMessage(refusal.text, refusal.style, refusal.title);
    focusRefusal(refusal.focus, refusal.row);
}

bool EntryForm::registerEntry()
{
    const QString date = EntryDefaultDocumentDate(m_documentDate->value(), m_registrationDate->value(), DateMask);
    if (date != m_documentDate->value()) m_documentDate->setValue(date);
    if (!m_config.totalEditable) sumRowsToTotal();

    // Revised or deleted on another workstation since it was read: told as
    // such, before any check that would take its successor for another
    // registration.
    if (const auto refusal = revisedElsewhere()) {
        showRefusal(*refusal);
        return false;
    }
    const EntryInput in = input();
    if (const auto refusal = checkEntry(in)) {
        showRefusal(*refusal);
        return false;
    }
    const EntryWriteResult result = writeRegistration(in);
    if (result.refusal) {
        showRefusal(*result.refusal);
        return false;
    }
    if (!result.written) {
        // Given up while waiting for another workstation: nothing to say.
        if (result.status == VmxStat::WaitCancelled || ArchiveWaitGivenUp()) return false;
        // Whether it stands is not known (told by the report): nothing more.
        if (CommitOutcomeUnknown(result.status)) return false;
        // The failure itself has been reported; nothing of the registration
        // was written and what was typed stays in the window.
        ShowMessage(QStringLiteral("La registrazione non è stata eseguita: nessun dato è stato scritto"), MsgWarning,
                    QStringLiteral("Errore"));
        return false;
    }
    // Stored into a month a final VAT settlement covers already: told, the
    // registration stands.
    if (!result.settledNotice.isEmpty()) ShowMessage(result.settledNotice, MsgWarning, QStringLiteral("Attenzione"));

    if (m_config.revision) {
        m_revisedId.clear();
        close();
        return true;
    }
    if (keepsRegisteredEntry(in)) return true;
    clearForNext();
    afterRegistration(in);
    m_registrationDate->setFocus();
    return true;
}

std::optional<EntryRefusal> EntryForm::revisedElsewhere() const
{
    if (!m_config.revision || m_revisedId.isEmpty() || revisedStillStored()) return std::nullopt;
    EntryRefusal r = RevisedElsewhereRefusal(m_revisedName);
    r.beep = true;
    return r;
}

std::optional<EntryRefusal> EntryForm::checkEntry(const EntryInput& in)
{
    return CheckEntry(m_config, in, [this](const QString& key) { return numberTaken(key); });
}

bool EntryForm::deleteEntry()
{
    if (m_revisedId.isEmpty()) {
        close();
        return false;
    }
    if (const auto refusal = revisedElsewhere()) {
        showRefusal(*refusal);
        return false;
    }
    if (ShowMessage(QStringLiteral("Eliminare la registrazione?"), MsgConfirmDefaultNo, QString()) != MsgYes)
        return false;
    const EntryWriteResult result = deleteRegistration();
    if (result.refusal) {
        showRefusal(*result.refusal);
        return false;
    }
    if (!result.written) {
        if (result.status == VmxStat::WaitCancelled || ArchiveWaitGivenUp() || CommitOutcomeUnknown(result.status))
            return false;
        ShowMessage(QStringLiteral("L'eliminazione non è stata eseguita: nessun dato è stato modificato"), MsgWarning,
                    QStringLiteral("Errore"));
        return false;
    }
    // Rows taken out of a month whose final settlement is recorded: told
    // as a registration into it is.
    if (!result.settledNotice.isEmpty()) ShowMessage(result.settledNotice, MsgWarning, QStringLiteral("Attenzione"));
    m_revisedId.clear();
    close();
    return true;
}

void EntryForm::afterRegistration(const EntryInput& in)
{
    if (!m_config.offersImage) return;
    AcquireDocumentImage(m_config.reg == EntryRegister::Purchase ? 1 : 2, Val(in.number));
}

void EntryForm::clearForNext()
{
    m_number->clear();
    m_documentDate->setValue(QString());
    m_party->clear();
    m_total->clear();
    for (int i = 0; i < m_config.rows; ++i) {
        if (m_config.accountColumn) m_accounts[i]->clear();
        m_taxables[i]->clear();
        m_vatCodes[i]->clear();
        m_vats[i]->clear();
    }
    if (m_earlierYear) m_earlierYear->setChecked(false);
    for (auto& last : m_lastSplit) last.reset();
    for (auto& computed : m_computedWith) computed.reset();
}

void EntryForm::showLoaded(const QString& registrationDate, const QString& number, const QString& documentDate,
                           const QString& party, bool earlierYear, const std::vector<EntryRowRecord>& rows)
{
    m_registrationDate->setValue(registrationDate);
    m_number->setText(number);
    m_documentDate->setValue(documentDate);
    m_party->setText(party);
    if (m_earlierYear) m_earlierYear->setChecked(earlierYear);
    for (int i = 0; i < int(rows.size()) && i < m_config.rows; ++i) {
        const EntryRowRecord& r = rows[i];
        if (m_config.accountColumn && !r.AccountName.empty()) m_accounts[i]->setText(QString::fromStdString(r.AccountName));
        if (!r.TaxableText.empty()) m_taxables[i]->setText(QString::fromStdString(r.TaxableText));
        if (!r.VatCodeText.empty()) m_vatCodes[i]->setText(QString::fromStdString(r.VatCodeText));
        if (!r.VatAmountText.empty()) m_vats[i]->setText(QString::fromStdString(r.VatAmountText));
        // The VAT stored was worked out at the code's rate of the table: the
        // table keeps the rate of a code a register row names.
        m_computedWith[std::size_t(i)].reset();
        if (const auto vat = ReadEntryVatCode(m_vatCodes[i]->text()))
            m_computedWith[std::size_t(i)] =
                EntryComputedRate{QString::fromStdString(vat->Code), vat->Rate, vat->NonDeductible > 0};
    }
    sumRowsToTotal();
}
