/*
 * Builds the purchase window, reacts as the user moves through its fields and hands the finished
 * entry to RegisterIntraEu. Leaving a field runs its check or fills in a default, while entering
 * one may reset it or propose a value through eventFilter. Taxable amounts and VAT codes give the
 * VAT of a row, and sumRowsToTotal carries the rows into the total and the sales line.
 * registerPurchase takes a snapshot with shownEntry, then shows a refusal or empties the window.
 * The handlers share m_closing, which silences them during closing, and m_keepOnReturn, which
 * protects the text of a refused field.
 */
#include "entries/IntraEuWindow.h"

#include "accounts/AccountPanel.h"
#include "archive/VatRegisters.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/SharedArchiveRoutines.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SharedRoutines.h"
#include "common/VbFunctions.h"
#include "entries/EntryForm.h"
#include "entries/EntryWindowAccountField.h"
#include "entries/EntryWrite.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A computed field is read-only, takes no focus and is grey; an editable one gets all three back.
// The normal background comes from a fresh QWidget, because the field's own palette may already
// hold the grey.
void ShowIntraEuComputed(QLineEdit* field, bool editable)
{
    field->setReadOnly(!editable);
    field->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, editable ? QWidget().palette().color(QPalette::Base) : QColor(224, 224, 224));
    field->setPalette(p);
}

// Keys that are neither digits nor Backspace are dropped with a beep.
bool DropIntraEuNonDigit(QKeyEvent* e)
{
    const QString t = e->text();
    // Keys without text (arrows, function keys) and control characters such as Tab or Enter pass,
    // so moving about and shortcuts keep working.
    if (t.isEmpty() || e->key() == Qt::Key_Backspace || t.at(0).unicode() < 32) return false;
    // isDigit also accepts the digits of other scripts; the limit of 128 leaves only 0 to 9.
    if (t.at(0).isDigit() && t.at(0).unicode() < 128) return false;
    AccountsBeep();
    return true;
}

// Room for a whole account name (at most 30 characters) in a field.
void FitIntraEuName(QLineEdit* field)
{
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const QMargins margins = field->textMargins();
    // The width of 30 capital N's in the field's font, plus the frame on both sides and the text
    // margins.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('N'))) + 2 * frame + 4 +
                           margins.left() + margins.right() + 2);
}

}  // namespace

// Both makers pass no parent, so no other widget owns the window they return.
MCINTRA* MCINTRA::IntraEu()
{
    return new MCINTRA(QStringLiteral("MCINTRA"), QStringLiteral("Registrazione fattura acquisto intracomunitaria"));
}

MCINTRA* MCINTRA::ReverseCharge()
{
    return new MCINTRA(QStringLiteral("MCREVERSE"), QStringLiteral("Registrazione fattura acquisto reverse charge"));
}

// Creates the fields with their leaving handlers, lays them out, then fixes the tab order and the
// entering steps. The layout and the tab chain use the fields, so these must exist first.
MCINTRA::MCINTRA(const QString& windowName, const QString& caption, QWidget* parent) : WorkWindow(parent)
{
    setObjectName(windowName);
    setWindowTitle(caption);

    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto amount = [this](const QString& name) {
        auto* f = new AmountField(this);
        f->setObjectName(name);
        f->setWholeDigits(7);
        return f;
    };
    auto text = [this](const char* name, int length) {
        auto* f = new QLineEdit(this);
        f->setObjectName(QLatin1String(name));
        f->setMaxLength(length);
        return f;
    };

    m_registrationDate = new DateField(this);
    m_registrationDate->setObjectName(QStringLiteral("text1"));
    m_protocol = text("text7", 5);
    m_supplierInvoice = text("text2", 16);
    m_documentDate = new DateField(this);
    m_documentDate->setObjectName(QStringLiteral("text3"));
    m_supplier = text("text5", 30);
    FitIntraEuName(m_supplier);
    m_total = amount(QStringLiteral("text6"));
    ShowIntraEuComputed(m_total, false);
    // With five purchase lines i runs from 0 to 5, and 5 is the sales line, which has no account
    // field; m_accounts must not be indexed with it.
    for (int i = 0; i < kLines; ++i) {
        if (i < kIntraEuPurchaseLines) {
            m_accounts[i] = new QLineEdit(this);
            m_accounts[i]->setObjectName(QStringLiteral("controp"));
            // The fields of a column share one object name, so the index property is what tells
            // the rows apart.
            m_accounts[i]->setProperty("index", i);
            AttachAccountNameField(m_accounts[i], QStringLiteral("cc"));
        }
        m_taxables[i] = amount(QStringLiteral("imponibile"));
        m_taxables[i]->setProperty("index", i);
        m_codes[i] = new QLineEdit(this);
        m_codes[i]->setObjectName(QStringLiteral("codiva"));
        m_codes[i]->setProperty("index", i);
        m_codes[i]->setMaxLength(2);
        m_vats[i] = amount(QStringLiteral("importoiva"));
        m_vats[i]->setProperty("index", i);
        // VAT starts as a computed value in each row; eventFilter opens it for typing on a double
        // click.
        ShowIntraEuComputed(m_vats[i], false);
        m_codes[i]->installEventFilter(this);
        m_vats[i]->installEventFilter(this);
        auto* entered = new EntryTaxableWatch(m_taxables[i]);
        // The VAT is worked out again only when the taxable amount changed. Merely passing through
        // the field therefore leaves a VAT amount corrected by hand as it is.
        OnFieldLeft(m_taxables[i], [this, i, entered] {
            if (m_closing) return;
            // A text the field could not read was refused before this runs.
            if (entered->changedSinceEntered()) {
                if (const auto vat = EntryStandingVatCode(m_codes[i]->text(), false)) {
                    ShowEntryRowVat(m_vats[i], EntryRowVat(m_taxables[i]->amount(), vat->Rate));
                    // Kept beside the VAT it produced, so that the registration can compare this
                    // rate with the table.
                    m_computedWith[std::size_t(i)] =
                        EntryComputedRate{QString::fromStdString(vat->Code), vat->Rate, vat->NonDeductible > 0};
                }
            }
            // Runs after the row's VAT was set, otherwise the total would still hold the old one.
            sumRowsToTotal();
            // Moves on to the VAT code, unless the focus is already there, the window is no longer
            // active or the amount field is pulling the focus back to itself.
            if (QApplication::focusWidget() != m_codes[i] && isActiveWindow() && !m_taxables[i]->takingFocusBack())
                m_codes[i]->setFocus();
        });
        // The m_closing test here and in the other handlers keeps a check from showing messages or
        // moving the focus while the window closes.
        OnFieldLeft(m_codes[i], [this, i] {
            if (!m_closing) vatCodeLeft(i);
        });
        OnFieldLeft(m_vats[i], [this] {
            if (!m_closing) sumRowsToTotal();
        });
    }
    // The sales line's taxable amount is a sum of the rows above, so it cannot be typed.
    ShowIntraEuComputed(m_taxables[kIntraEuPurchaseLines], false);
    m_salesNumber = text("Text2x", 5);
    m_customer = text("Text5x", 30);
    FitIntraEuName(m_customer);
    AttachAccountNameField(m_supplier, QStringLiteral("f"));
    AttachAccountNameField(m_customer, QStringLiteral("c"));
    m_register = new QPushButton(QStringLiteral("&Registra"), this);
    m_register->setObjectName(QStringLiteral("command1"));
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("Command2"));

    // The header on lines of its own, read in its tab order; the rows below
    // it in a grid whose first column has room for whole names.
    auto* outer = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    outer->addLayout(head);
    head->addWidget(label("Label1", "Data reg.:"), 0, 0);
    head->addWidget(m_registrationDate, 0, 1);
    head->addWidget(label("Label7", "Protocollo:"), 0, 2);
    head->addWidget(m_protocol, 0, 3);
    head->addWidget(label("Label2", "N. fattura:"), 1, 0);
    head->addWidget(m_supplierInvoice, 1, 1);
    head->addWidget(label("Label3", "Data fatt.:"), 1, 2);
    head->addWidget(m_documentDate, 1, 3);
    head->addWidget(label("Label5", "Fornitore:"), 2, 0);
    head->addWidget(m_supplier, 2, 1, 1, 3);
    head->addWidget(label("Label6", "Totale:"), 2, 4);
    head->addWidget(m_total, 2, 5);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    grid->addWidget(label("Label8", "Conto"), 0, 0);
    grid->addWidget(label("Label9", "Imponibile"), 0, 1);
    grid->addWidget(label("Label10", "Codice iva"), 0, 2);
    grid->addWidget(label("Label11", "Importo iva"), 0, 3);
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
        grid->addWidget(m_accounts[i], 1 + i, 0);
        grid->addWidget(m_taxables[i], 1 + i, 1);
        grid->addWidget(m_codes[i], 1 + i, 2);
        grid->addWidget(m_vats[i], 1 + i, 3);
    }
    // The purchase lines take grid rows 1 to 5 (1 + i), so this separator stands at row 6; another
    // purchase line would need the fixed rows from here on moved down.
    grid->addWidget(label("Label12", "------------------------------ Iva vendite ------------------------------"), 6, 0,
                    1, 4, Qt::AlignHCenter);
    grid->addWidget(label("Label13", "N. fattura:"), 7, 0);
    grid->addWidget(m_salesNumber, 7, 1);
    grid->addWidget(label("Label14", "Imponibile"), 8, 1);
    grid->addWidget(label("Label15", "Codice iva"), 8, 2);
    grid->addWidget(label("Label16", "Importo iva"), 8, 3);
    auto* customerLine = new QHBoxLayout;
    customerLine->addWidget(label("Label17", "Cliente:"));
    customerLine->addWidget(m_customer);
    grid->addLayout(customerLine, 9, 0);
    grid->addWidget(m_taxables[kIntraEuPurchaseLines], 9, 1);
    grid->addWidget(m_codes[kIntraEuPurchaseLines], 9, 2);
    grid->addWidget(m_vats[kIntraEuPurchaseLines], 9, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_register);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 10, 0, 1, 4);
    resize(720, 460);

    QWidget* previous = m_registrationDate;
    // Each call links the field before to the next one, so the order of the calls is the tab
    // order. The total and the VAT fields are left out because they start without focus.
    auto chain = [&previous, this](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    chain(m_protocol);
    chain(m_supplierInvoice);
    chain(m_documentDate);
    chain(m_supplier);
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
        chain(m_accounts[i]);
        chain(m_taxables[i]);
        chain(m_codes[i]);
    }
    chain(m_salesNumber);
    chain(m_customer);
    chain(m_codes[kIntraEuPurchaseLines]);
    chain(m_register);
    chain(m_cancel);

    // These four fields have a step of their own on entering, which eventFilter runs.
    for (QWidget* w : {static_cast<QWidget*>(m_registrationDate), static_cast<QWidget*>(m_protocol),
                       static_cast<QWidget*>(m_supplierInvoice), static_cast<QWidget*>(m_documentDate)})
        w->installEventFilter(this);
    OnFieldKey(m_protocol, DropIntraEuNonDigit);
    OnFieldKey(m_salesNumber, DropIntraEuNonDigit);
    OnFieldKey(m_documentDate, DropIntraEuNonDigit);
    OnFieldLeft(m_registrationDate, [this] {
        if (!m_closing) registrationDateLeft();
    });
    OnFieldLeft(m_protocol, [this] {
        if (!m_closing) protocolLeft();
    });
    OnFieldLeft(m_documentDate, [this] {
        if (!m_closing) documentDateLeft();
    });
    OnFieldLeft(m_salesNumber, [this] {
        if (!m_closing) salesNumberLeft();
    });
    OnFieldLeft(m_total, [this] { m_total->setAmount(m_total->amount()); });
    connect(m_register, &QPushButton::clicked, this, [this] { registerPurchase(); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    m_registrationDate->setFocus();
}

// Runs the entering steps and the double click on a VAT amount. It swallows nothing itself: each
// event goes on to the base class.
bool MCINTRA::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a field from another field (not the window being activated
    // again, not a field a check sends the focus back to).
    const bool entered = event->type() == QEvent::FocusIn &&
                         static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
                         static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
    // m_keepOnReturn is set only while returnTo moves the focus. Without this test a refused
    // protocol would be replaced by the proposal, and a refused date by the mask.
    if (entered && watched != m_keepOnReturn) {
        // Entering a date field puts the bare mask in place of its date; leaving it untouched then
        // fills in the default.
        if (watched == m_registrationDate || watched == m_documentDate)
            static_cast<DateField*>(watched)->setValue(DateMask);
        else if (watched == m_protocol)
            protocolEntered();
        else if (watched == m_supplierInvoice)
            QTimer::singleShot(0, m_supplierInvoice, [f = m_supplierInvoice] { f->selectAll(); });
        // The selection waits for the next turn of the event loop, after the focus event has been
        // handled. The field is the timer's context, so nothing runs if it is destroyed first.
        for (QLineEdit* code : m_codes)
            if (watched == code) QTimer::singleShot(0, code, [code] { code->selectAll(); });
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        for (AmountField* vat : m_vats)
            if (watched == vat) ShowIntraEuComputed(vat, true);
    return WorkWindow::eventFilter(watched, event);
}

void MCINTRA::closeEvent(QCloseEvent* event)
{
    // Set before the base class closes the window, since the focus leaving a field on the way
    // would otherwise start its check.
    m_closing = true;
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

// An untouched field takes Today before the check, so the default is checked like a typed date.
void MCINTRA::registrationDateLeft()
{
    const QString text = m_registrationDate->value();
    if (DateField::IsUntouched(text)) m_registrationDate->setValue(Today);
    // The result is held so that the focus goes back only after WarnJournalPrinted has run.
    const bool valid = CheckDateInYear(m_registrationDate->value());
    WarnJournalPrinted(m_registrationDate->value());
    if (!valid) {
        returnTo(m_registrationDate);
    }
}

// Only reads the counter and reserves nothing; another workstation can be proposed the same
// number, which is why the registration checks it again. The proposal replaces whatever the field
// held.
void MCINTRA::protocolEntered()
{
    // The proposal: the protocol counter plus one.
    m_protocolCounter = QStringLiteral("prot1");
    std::string key = "prot1", key2, pk;
    ArchiveStatus = VmxGet(HandlePr, 0, VmxOp::Find, key, key2, pk, ReadBufferPr);
    ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, 274);
    // A counter at 41 proposes 42. After a failed read the field keeps its text, so the user can
    // still type a number.
    if (ArchiveStatus == VmxStat::Ok) m_protocol->setText(QString::number(ReadBufferPr.Value + 1));
}

// An early check for the user's sake: the number can still be taken before the registration, which
// looks again under its lock. The text is padded first, because the register is searched by the
// five-digit key.
void MCINTRA::protocolLeft()
{
    const std::string key = IntraEuNumberKey(m_protocol->text()).toStdString();
    OpenIa();
    const bool taken = PurchaseVatProtocolTaken(HandleIa, key).taken;
    CloseIa();
    if (taken) {
        AccountsBeep();
        ShowMessage(QStringLiteral("Protocollo già registrato"), MsgWarning, QStringLiteral("Errore"));
        returnTo(m_protocol);
        return;
    }
    // Reached only with a free protocol, so a taken one brings a single message.
    WarnPurchaseRegisterPrinted(m_protocolCounter, m_registrationDate->value());
}

// Unlike the registration date, this one is not held to the working year, as a supplier's invoice
// may be dated in the year before.
void MCINTRA::documentDateLeft()
{
    const QString text = m_documentDate->value();
    if (DateField::IsUntouched(text)) m_documentDate->setValue(m_registrationDate->value());
    if (!CheckDate(m_documentDate->value())) {
        returnTo(m_documentDate);
    }
}

// The counterpart of protocolLeft for the integrated invoice, looked up in the sales register.
void MCINTRA::salesNumberLeft()
{
    const std::string key = IntraEuNumberKey(m_salesNumber->text()).toStdString();
    OpenIv();
    const bool taken = SalesVatNumberTaken(HandleIv, key).taken;
    CloseIv();
    if (!taken) return;
    AccountsBeep();
    ShowMessage(QStringLiteral("Fattura già registrata"), MsgWarning, QStringLiteral("Errore"));
    // A plain setFocus is enough, since this field has no entering step that could overwrite its
    // text.
    m_salesNumber->setFocus();
}

// Turns the typed code into the table's code and remembers its rate for the line.
void MCINTRA::vatCodeLeft(int line)
{
    const QString code = m_codes[line]->text();
    // Without a code the line has no VAT, and the sums must drop it at once. The remembered rate
    // may stay, because shownEntry passes it on only for a matching code.
    if (code.isEmpty()) {
        m_vats[line]->clear();
        sumRowsToTotal();
        return;
    }
    const std::optional<VatCodeRecord> found = ReadEntryVatCode(code);
    // An unknown code leaves the VAT and the remembered rate untouched and holds the user in the
    // field.
    if (!found) {
        AccountsBeep();
        m_codes[line]->setFocus();
        return;
    }
    const VatCodeRecord& vat = *found;
    // The code as the table spells it ("e" typed shows "E").
    const QString tableCode = QString::fromStdString(vat.Code);
    if (code != tableCode) m_codes[line]->setText(tableCode);
    // Recorded before the messages and the test for a zero rate, so a code without VAT also
    // carries its rate to the registration.
    m_computedWith[std::size_t(line)] = EntryComputedRate{tableCode, vat.Rate, vat.NonDeductible > 0};
    if (vat.NonDeductible > 0)
        ShowMessage(QStringLiteral("Iva indetraibile"), MsgInformation, QStringLiteral("CODICE IVA"));
    if (vat.Rate == 0) {
        ShowMessage(QString::fromStdString(vat.Description), MsgInformation, QStringLiteral("CODICE IVA"));
        m_vats[line]->clear();
        return;
    }
    ShowEntryRowVat(m_vats[line], EntryRowVat(m_taxables[line]->amount(), vat.Rate));
    sumRowsToTotal();
}

// Fills a scratch entry with the amounts only and lets SumIntraEuLines add them, so the window
// adds by the same function as declared for the registration. Rows of 100,00 + 22,00 and 50,00 +
// 11,00 give a total of 183,00, and 150,00 and 33,00 in the sales line.
void MCINTRA::sumRowsToTotal()
{
    IntraEuEntry e;
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
        e.lines[i].taxable = m_taxables[i]->amount();
        e.lines[i].vat = m_vats[i]->amount();
    }
    const IntraEuSums sums = SumIntraEuLines(e);
    m_total->setAmount(sums.total);
    m_taxables[kIntraEuPurchaseLines]->setAmount(sums.salesTaxable);
    m_vats[kIntraEuPurchaseLines]->setAmount(sums.salesVat);
}

// Copies the window into a plain entry, so the registration works on values and not on widgets.
// Nothing is checked here.
IntraEuEntry MCINTRA::shownEntry() const
{
    IntraEuEntry e;
    e.registrationDate = m_registrationDate->value();
    e.protocol = m_protocol->text();
    e.supplierInvoice = m_supplierInvoice->text();
    e.documentDate = m_documentDate->value();
    e.supplier = m_supplier->text();
    e.total = m_total->amount();
    auto line = [this](int i) {
        IntraEuLine l;
        if (i < kIntraEuPurchaseLines) l.account = m_accounts[i]->text();
        l.taxableText = m_taxables[i]->heldText();
        l.taxable = m_taxables[i]->amount();
        l.vatCode = m_codes[i]->text();
        l.vatText = m_vats[i]->heldText();
        l.vat = m_vats[i]->amount();
        // Only for the code the line holds now.
        const auto& computed = m_computedWith[std::size_t(i)];
        // If the VAT was worked out with code 22 and the line now holds 10, the remembered rate is
        // left out and the registration reads the rate itself. Spaces around the code and its case
        // do not count as a difference.
        if (computed && computed->code.trimmed().compare(l.vatCode.trimmed(), Qt::CaseInsensitive) == 0)
            l.computedWith = computed;
        return l;
    };
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) e.lines[i] = line(i);
    e.salesNumber = m_salesNumber->text();
    e.customer = m_customer->text();
    e.sales = line(kIntraEuPurchaseLines);
    return e;
}

// The line refusals index the arrays with r.line, so they must carry a real row: 0 to 4 for an
// account. The default of -1 suits only the fields that are not in a row.
void MCINTRA::focusRefusal(const IntraEuRefusal& r)
{
    QWidget* target = nullptr;
    switch (r.field) {
    case IntraEuField::None: break;
    case IntraEuField::RegistrationDate: target = m_registrationDate; break;
    case IntraEuField::Protocol: target = m_protocol; break;
    case IntraEuField::DocumentDate: target = m_documentDate; break;
    case IntraEuField::Supplier: target = m_supplier; break;
    case IntraEuField::Customer: target = m_customer; break;
    case IntraEuField::SalesNumber: target = m_salesNumber; break;
    case IntraEuField::SalesVatCode: target = m_codes[kIntraEuPurchaseLines]; break;
    case IntraEuField::LineAccount: target = m_accounts[r.line]; break;
    case IntraEuField::LineTaxable: target = m_taxables[r.line]; break;
    case IntraEuField::LineVatCode: target = m_codes[r.line]; break;
    }
    if (target) returnTo(target);
}

void MCINTRA::returnTo(QWidget* field)
{
    // The field keeps what it holds: its entering step is not run again.
    m_keepOnReturn = field;
    // In an active window setFocus delivers the FocusIn event before it returns, so the mark is
    // needed only around this call.
    field->setFocus();
    m_keepOnReturn = nullptr;
}

// Returns false with the window's contents kept, so the user can correct and try again; only a
// written registration empties it.
bool MCINTRA::registerPurchase()
{
    IntraEuEntry entry = shownEntry();
    DefaultIntraEuDocumentDate(entry, DateMask);
    // Shows the date that is registered, also when it was filled in from the registration date.
    m_documentDate->setValue(entry.documentDate);
    const IntraEuOutcome out = RegisterIntraEu(entry, DateMask);
    if (!out.written) {
        // A failure (already reported) or a name not found: nothing was written.
        if ((!out.refusal || out.refusal->message.isEmpty()) && !ArchiveWaitGivenUp() &&
            !CommitOutcomeUnknown(ArchiveStatus))
            ShowMessage(QStringLiteral("La registrazione non è stata eseguita: nessun dato è stato scritto"), MsgWarning,
                        QStringLiteral("Errore"));
        if (out.refusal) {
            if (out.refusal->beep) AccountsBeep();
            if (!out.refusal->message.isEmpty()) ShowMessage(out.refusal->message, MsgWarning, out.refusal->title);
            // The focus moves after the message is closed, so it ends in the refused field.
            focusRefusal(*out.refusal);
        }
        return false;
    }
    if (!out.settledNotice.isEmpty()) ShowMessage(out.settledNotice, MsgWarning, QStringLiteral("Attenzione"));
    // The number comes from the padded key: "7" becomes "00007" and then 7, and an empty protocol
    // gives 0.
    AcquireDocumentImage(1, Val(IntraEuNumberKey(entry.protocol)));
    clearAfterRegistration();
    return true;
}

void MCINTRA::clearAfterRegistration()
{
    // The casts give the list one element type, which the loop needs because m_total is an
    // AmountField.
    for (QLineEdit* f : {m_supplierInvoice, m_supplier, static_cast<QLineEdit*>(m_total), m_protocol, m_customer,
                         m_salesNumber})
        f->clear();
    m_documentDate->setValue(QString());
    for (int i = 0; i < kLines; ++i) {
        if (i < kIntraEuPurchaseLines) m_accounts[i]->clear();
        m_taxables[i]->clear();
        m_codes[i]->clear();
        m_vats[i]->clear();
        // Dropped with the row, so that no rate of this invoice reaches the next one.
        m_computedWith[std::size_t(i)].reset();
    }
    // The registration date is not cleared above: its entering step puts the mask back as the
    // focus arrives.
    m_registrationDate->setFocus();
}
