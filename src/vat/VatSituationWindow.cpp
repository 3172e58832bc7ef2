/*
 * Lets the operator pick a month or a quarter and shows its VAT situation. The constructor builds
 * the option buttons and labels and selects the current period; OK runs conferma, which turns the
 * buttons into a VatSituationPeriod, has ReadVatSituation do the sums and fills the five value
 * labels. Clicking any option empties those labels, so figures on screen belong to the period
 * selected. The date comes from a replaceable clock shared by all windows of this kind and read
 * once, during construction.
 */
#include "vat/VatSituationWindow.h"

#include "common/VbFunctions.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The function-local static is created on first use and holds an empty function until SetClock
// fills it.
std::function<QDate()>& VatSituationClock()
{
    static std::function<QDate()> clock;
    return clock;
}

const char* const kSituationMonthNames[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                              "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

QLabel* SituationLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

// Has effect only on windows constructed afterwards, since the constructor alone asks the clock.
void VIVA::SetClock(std::function<QDate()> clock) { VatSituationClock() = std::move(clock); }

VIVA::VIVA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VIVA"));
    setWindowTitle(QStringLiteral("Situazione Iva"));

    // The three groups of option buttons, each exclusive on its own.
    auto* kindBox = new QGroupBox(this);
    auto* kindLayout = new QHBoxLayout(kindBox);
    auto* kindGroup = new QButtonGroup(this);
    m_monthly = new QRadioButton(QStringLiteral("Mensile"), kindBox);
    m_monthly->setObjectName(QStringLiteral("Option1"));
    m_quarterly = new QRadioButton(QStringLiteral("Trimestrale"), kindBox);
    m_quarterly->setObjectName(QStringLiteral("Option2"));
    for (QRadioButton* b : {m_monthly, m_quarterly}) {
        kindGroup->addButton(b);
        kindLayout->addWidget(b);
    }

    auto* monthBox = new QGroupBox(this);
    auto* monthLayout = new QGridLayout(monthBox);
    auto* monthGroup = new QButtonGroup(this);
    for (int m = 0; m < 12; ++m) {
        m_months[m] = new QRadioButton(QString::fromLatin1(kSituationMonthNames[m]), monthBox);
        m_months[m]->setObjectName(QStringLiteral("mese%1").arg(m + 1));
        monthGroup->addButton(m_months[m]);
        // Fills two columns of six: Gennaio to Giugno in column 0, Luglio to Dicembre in column 1.
        // Agosto (m = 7) lands in row 1, column 1.
        monthLayout->addWidget(m_months[m], m % 6, m / 6);
    }

    auto* quarterBox = new QGroupBox(this);
    auto* quarterLayout = new QVBoxLayout(quarterBox);
    auto* quarterGroup = new QButtonGroup(this);
    for (int q = 0; q < 4; ++q) {
        m_quarters[q] = new QRadioButton(QStringLiteral("%1°").arg(q + 1), quarterBox);
        m_quarters[q]->setObjectName(QStringLiteral("trim%1").arg(q + 1));
        quarterGroup->addButton(m_quarters[q]);
        quarterLayout->addWidget(m_quarters[q]);
    }

    // buttonClicked answers the operator's clicks and not setChecked, so the initial selection at
    // the end of the constructor does not trigger it.
    for (QButtonGroup* g : {kindGroup, monthGroup, quarterGroup})
        connect(g, &QButtonGroup::buttonClicked, this, [this] { clearValues(); });

    // Captions and values.
    auto* values = new QGridLayout;
    const char* captionNames[5] = {"label1", "Label2", "Label3", "Label4", "Label5"};
    const char* captions[5] = {"Saldo prec.:", "Iva acquisti:", "Iva vendite:", "Iva corrispettivi:", "Iva a credito:"};
    for (int i = 0; i < 5; ++i) {
        QLabel* caption = SituationLabel(captionNames[i], QString::fromUtf8(captions[i]), this);
        // The values are named from Label6 (i = 0) to Label10 (i = 4). The temporary Latin-1 text
        // lives until the end of this statement, long enough for SituationLabel to copy it.
        m_values[i] = SituationLabel(QStringLiteral("Label%1").arg(6 + i).toLatin1().constData(), QString(), this);
        m_values[i]->setMinimumWidth(120);
        // The fifth line, the result, skips to row 5 and leaves row 4 free for the rule drawn
        // between the addends and their balance.
        const int row = i < 4 ? i : 5;
        values->addWidget(caption, row, 0);
        values->addWidget(m_values[i], row, 1);
        // Kept because conferma rewrites this caption according to the sign of the balance.
        if (i == 4) m_resultCaption = caption;
    }
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameShape(QFrame::HLine);
    values->addWidget(rule, 4, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(ok, &QPushButton::clicked, this, &VIVA::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(kindBox);
    left->addWidget(monthBox);
    top->addLayout(left);
    top->addWidget(quarterBox, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(values);
    layout->addLayout(buttons);

    // Monthly, the month of today and its quarter.
    const QDate today = VatSituationClock() ? VatSituationClock()() : QDate::currentDate();
    // An invalid date from the clock falls back to January, which keeps the month - 1 index below
    // within the array.
    const int month = today.isValid() ? today.month() : 1;
    m_monthly->setChecked(true);
    m_months[month - 1]->setChecked(true);
    // Set even though the window starts as monthly, so that switching to "Trimestrale" finds a
    // quarter already chosen: in August, the third.
    m_quarters[QuarterOfMonth(month) - 1]->setChecked(true);
}

void VIVA::firstShown()
{
    PlaceAtOneEighth(this);
}

// Month and quarter are both filled in whatever the kind; the quarterly flag decides which one the
// sums look at.
VatSituationPeriod VIVA::period() const
{
    VatSituationPeriod p;
    p.quarterly = m_quarterly->isChecked();
    for (int m = 0; m < 12; ++m)
        if (m_months[m]->isChecked()) p.month = m + 1;
    for (int q = 0; q < 4; ++q)
        if (m_quarters[q]->isChecked()) p.quarter = q + 1;
    return p;
}

void VIVA::clearValues()
{
    // Only the figures are emptied; the captions, the result's included, keep their text.
    for (QLabel* v : m_values) v->clear();
}

void VIVA::conferma()
{
    // Override cursors stack, so this call must be matched by the restore at the end. A return
    // added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Emptied before reading, so a failed read leaves blanks and not the figures of an earlier
    // run.
    clearValues();
    const std::optional<VatSituation> s = ReadVatSituation(period());
    if (s) {
        m_values[0]->setText(FormatAmount(s->PreviousBalance));
        m_values[1]->setText(FormatAmount(s->purchaseVat));
        m_values[2]->setText(FormatAmount(s->salesVat));
        m_values[3]->setText(FormatAmount(s->takingsVat));
        const Currency balance = s->Balance();
        // The amount is shown without its sign, and the caption tells the direction: a balance of
        // -150 appears as 150 beside "Iva a debito:". Zero counts as a credit.
        m_values[4]->setText(FormatAmount(balance < Currency() ? -balance : balance));
        m_resultCaption->setText(s->IsDebt() ? QStringLiteral("Iva a debito:") : QStringLiteral("Iva a credito:"));
    }
    QApplication::restoreOverrideCursor();
}
