#include "entries/TakingsWindows.h"

#include "accounts/AccountPanel.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "entries/EntryAccountField.h"
#include "entries/VatRowNumbering.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

const char* const kTakingsDeleteQuestion = "Confermare la cancellazione ?";

void ShowComputedVat(AmountField* field, bool editable)
{
    field->setReadOnly(!editable);
    field->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, editable ? QWidget().palette().color(QPalette::Base) : QColor(224, 224, 224));
    field->setPalette(p);
}

Currency TakingsFieldAmount(const AmountField* field)
{
    bool ok = true;
    const Currency v = field->amount(&ok);
    return ok ? v : Currency();
}

}  // namespace

mcco::mcco(QWidget* parent) : mcco(false, parent) {}

mcco::mcco(bool revision, QWidget* parent) : WorkWindow(parent), m_revision(revision)
{
    setObjectName(revision ? QStringLiteral("mcco2") : QStringLiteral("mcco"));
    setWindowTitle(revision ? QStringLiteral("Revisione corrispettivo") : QStringLiteral("Registrazione corrispettivo"));

    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto* grid = new QGridLayout(this);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("Text1"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("text4"));
    m_description->setMaxLength(29);
    grid->addWidget(label("Label1", "Data reg.:"), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(label("Label2", "Descrizione :"), 0, 2);
    grid->addWidget(m_description, 0, 3);
    grid->addWidget(label("Label3", "Conto"), 1, 0, 1, 2);
    grid->addWidget(label("Label4", "Imponibile"), 1, 2);
    grid->addWidget(label("Label5", "Codice iva"), 1, 3);
    grid->addWidget(label("Label6", "Importo iva"), 1, 4);
    for (int i = 0; i < kTakingsLines; ++i) {
        m_accounts[i] = new QLineEdit(this);
        m_accounts[i]->setObjectName(QStringLiteral("controp_%1").arg(i));
        m_amounts[i] = new AmountField(this);
        m_amounts[i]->setObjectName(QStringLiteral("imponibile_%1").arg(i));
        m_amounts[i]->setMaxLength(10);
        m_codes[i] = new QLineEdit(this);
        m_codes[i]->setObjectName(QStringLiteral("codiva_%1").arg(i));
        m_codes[i]->setMaxLength(2);
        m_vats[i] = new AmountField(this);
        m_vats[i]->setObjectName(QStringLiteral("importoiva_%1").arg(i));
        m_vats[i]->setMaxLength(10);
        ShowComputedVat(m_vats[i], false);
        grid->addWidget(m_accounts[i], 2 + i, 0, 1, 2);
        grid->addWidget(m_amounts[i], 2 + i, 2);
        grid->addWidget(m_codes[i], 2 + i, 3);
        grid->addWidget(m_vats[i], 2 + i, 4);
        AttachEntryAccountField(m_accounts[i], QStringLiteral("cc"), AccountSearch::Accounts);
        m_codes[i]->installEventFilter(this);
        m_vats[i]->installEventFilter(this);
        OnFieldLeft(m_amounts[i], [this, i] {
            if (!m_closing) amountLeft(i);
        });
        OnFieldLeft(m_codes[i], [this, i] {
            if (!m_closing) vatCodeLeft(i);
        });
        OnFieldLeft(m_vats[i], [this] { ClearHelpLine(); });
    }
    m_inclusive = new QCheckBox(QStringLiteral("Scorporo Iva "), this);
    m_inclusive->setObjectName(QStringLiteral("Check1"));
    // The revision shows stored net amounts: they are not split again unless
    // the operator asks for it.
    m_inclusive->setChecked(!revision);
    m_register = new QPushButton(QStringLiteral("&Registra"), this);
    m_register->setObjectName(QStringLiteral("command1"));
    m_close = new QPushButton(revision ? QStringLiteral("&Elimina") : QStringLiteral("&Annulla"), this);
    m_close->setObjectName(QStringLiteral("Command2"));
    grid->addWidget(m_inclusive, 2 + kTakingsLines, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_register);
    buttons->addWidget(m_close);
    buttons->addStretch();
    grid->addLayout(buttons, 3 + kTakingsLines, 0, 1, 5);
    resize(620, 380);

    QWidget* previous = m_date;
    auto chain = [&previous, this](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    chain(m_description);
    for (int i = 0; i < kTakingsLines; ++i) {
        chain(m_accounts[i]);
        chain(m_amounts[i]);
        chain(m_codes[i]);
    }
    chain(m_register);
    chain(m_close);
    chain(m_inclusive);

    if (!revision) m_description->setText(QStringLiteral("Corrispettivo"));
    m_date->installEventFilter(this);
    OnFieldLeft(m_date, [this] {
        if (!m_closing) dateLeft();
    });
    connect(m_register, &QPushButton::clicked, this, [this] { registerTakings(); });
    if (!revision) connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    m_date->setFocus();
}

bool mcco::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date && event->type() == QEvent::FocusIn && !m_revision) m_date->setValue(DateMask);
    for (int i = 0; i < kTakingsLines; ++i) {
        if (watched == m_codes[i] && event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, m_codes[i], [f = m_codes[i]] { f->selectAll(); });
        if (watched == m_vats[i] && event->type() == QEvent::MouseButtonDblClick) makeVatEditable(i);
    }
    return WorkWindow::eventFilter(watched, event);
}

void mcco::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

void mcco::makeVatEditable(int line) { ShowComputedVat(m_vats[line], true); }

void mcco::dateLeft()
{
    const QString text = m_date->value();
    if (text == DateMask || text == DateField::EmptyText()) m_date->setValue(Today);
    if (CheckDateInYear(m_date->value())) return;
    m_date->setFocus();
    if (!m_revision) m_date->setValue(DateMask);
}

void mcco::amountLeft(int line)
{
    // Whatever the operator went to, the VAT code of the line comes next.
    if (QApplication::focusWidget() != m_codes[line] && isActiveWindow()) m_codes[line]->setFocus();
}

void mcco::vatCodeLeft(int line)
{
    const QString code = m_codes[line]->text();
    if (code.isEmpty()) {
        m_vats[line]->clear();
        return;
    }
    VatCodeRecord vat;
    if (!FindVatCode(code, vat) || vat.NonDeductible > 0) {
        // Takings take only deductible codes of the table.
        AccountsBeep();
        m_codes[line]->setFocus();
        return;
    }
    if (vat.Rate == 0) {
        ShowMessage(QString::fromStdString(vat.Description), MsgInformation, QStringLiteral("CODICE IVA"));
        m_vats[line]->clear();
        return;
    }
    const Currency amount = TakingsFieldAmount(m_amounts[line]);
    if (!m_inclusive->isChecked()) {
        const Currency v = TakingsVatOf(amount, vat.Rate);
        if (v.IsZero()) m_vats[line]->clear();
        else m_vats[line]->setAmount(v);
        return;
    }
    // A line split already, whose amount and code have not changed since,
    // holds a net amount: it is not split again.
    if (m_lastSplit[line] && m_lastSplit[line]->first == amount && m_lastSplit[line]->second == code) return;
    const VatSplit split = SplitVatInclusive(amount, vat.Rate);
    m_amounts[line]->setAmount(split.taxable);
    if (split.vat.IsZero()) m_vats[line]->clear();
    else m_vats[line]->setAmount(split.vat);
    m_lastSplit[line] = std::make_pair(split.taxable, code);
}

TakingsEntry mcco::shownEntry() const
{
    TakingsEntry e;
    e.date = m_date->value();
    e.description = m_description->text();
    for (int i = 0; i < kTakingsLines; ++i) {
        TakingsLine& l = e.lines[i];
        l.account = m_accounts[i]->text();
        l.amountText = m_amounts[i]->text();
        l.amount = TakingsFieldAmount(m_amounts[i]);
        l.vatCode = m_codes[i]->text();
        l.vatText = m_vats[i]->text();
        l.vat = TakingsFieldAmount(m_vats[i]);
    }
    return e;
}

void mcco::showLine(int line, const TakingsLine& shown)
{
    m_accounts[line]->setText(shown.account);
    m_amounts[line]->setText(shown.amountText);
    m_codes[line]->setText(shown.vatCode);
    m_vats[line]->setText(shown.vatText);
}

void mcco::focusRefusal(const TakingsRefusal& refusal)
{
    if (refusal.line < 0) return;
    switch (refusal.field) {
    case TakingsField::Account: m_accounts[refusal.line]->setFocus(); break;
    case TakingsField::Amount: m_amounts[refusal.line]->setFocus(); break;
    case TakingsField::VatCode: m_codes[refusal.line]->setFocus(); break;
    }
}

bool mcco::registerTakings()
{
    const TakingsOutcome out = RegisterTakings(shownEntry(), m_revision && m_loadedFound ? m_revisedId : std::string());
    if (!out.written) {
        if (out.refusal) {
            if (!out.refusal->message.isEmpty()) {
                AccountsBeep();
                ShowMessage(out.refusal->message, MsgWarning, out.refusal->title);
            }
            focusRefusal(*out.refusal);
        }
        return false;
    }
    if (m_revision) {
        m_closing = true;
        close();
        return true;
    }
    for (int i = 0; i < kTakingsLines; ++i) {
        showLine(i, TakingsLine{});
        m_lastSplit[i].reset();
    }
    m_date->setFocus();
    m_date->setValue(DateMask);
    return true;
}

mcco2::mcco2(QWidget* parent) : mcco(true, parent)
{
    // Shown as stored; the register is not touched until "Registra" or
    // "Elimina".
    m_revisedId = SearchText.toStdString();
    const TakingsLoaded loaded = LoadTakings(m_revisedId);
    m_loadedFound = loaded.found;
    if (loaded.found) {
        m_date->setValue(loaded.entry.date);
        m_description->setText(loaded.entry.description);
    }
    for (int i = 0; i < kTakingsLines; ++i) showLine(i, loaded.entry.lines[i]);
    connect(m_close, &QPushButton::clicked, this, [this] { deleteRegistration(); });
}

bool mcco2::deleteRegistration()
{
    if (m_loadedFound) {
        if (ShowMessage(QString::fromUtf8(kTakingsDeleteQuestion), MsgConfirmDefaultNo, QStringLiteral("Attenzione")) !=
            MsgYes)
            return false;
        if (!DeleteTakings(m_revisedId)) return false;
    }
    m_closing = true;
    close();
    return true;
}
