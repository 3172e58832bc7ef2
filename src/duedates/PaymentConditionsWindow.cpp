/*
 * Builds the window in which the operator enters, looks up and deletes payment conditions, and
 * translates between its controls and a stored record. An insert reads the controls through
 * choices() and turns them into a record, while a click on the list goes the other way and sets
 * the controls from what was loaded. The position of a button in its array carries its value, so
 * both directions depend on the same order. The signal handlers disable or untick what does not
 * fit the current choice, and they also run when code changes a button.
 */
#include "duedates/PaymentConditionsWindow.h"

#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The function-local static is created at the first call, and every window of the program shares
// this one hook.
std::function<void()>& PaymentConditionsBeepHook()
{
    static std::function<void()> hook;
    return hook;
}

void PaymentConditionsBeep()
{
    if (PaymentConditionsBeepHook())
        PaymentConditionsBeepHook()();
    else
        Beep();
}

// Stored day rules by button position: m_days[2], "al 15", stands for 15, and 0 and 30 stand for
// the invoice date and the month end. choices() and caricaSelezione() both go through this table,
// so its order must match dayCaptions.
constexpr int kDayRules[5] = {0, 10, 15, 20, 30};

// The text field selects its whole text when it takes the focus.
class ConditionDescriptionField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The selection waits for the next turn of the event loop, because the mouse press that gave
    // the focus would otherwise place the cursor afterwards and drop it. A length of 100 beyond
    // the end of the text just selects up to the end.
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        QTimer::singleShot(0, this, [this] { setSelection(0, 100); });
    }
};

// The group decides which buttons exclude one another; with the window as their common parent and
// no groups, all the radio buttons would form a single choice.
QRadioButton* ConditionOption(const QString& caption, const QString& name, QButtonGroup* group, QWidget* parent)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    group->addButton(b);
    return b;
}

}  // namespace

// Replaces the beep for all windows at once; an empty function brings the desktop beep back.
void REGPAG::SetBeep(std::function<void()> beep) { PaymentConditionsBeepHook() = std::move(beep); }

// Creates the controls first, then connects the signals, and only then sets the starting choices,
// so that the handlers find every control they touch.
REGPAG::REGPAG(QWidget* parent) : WorkWindow(parent)
{
    setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("REGPAG"));
    setWindowTitle(QStringLiteral("Registrazione condizioni pagamento"));

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Descrizione"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    m_text = new ConditionDescriptionField(this);
    m_text->setObjectName(QStringLiteral("text1"));
    SetFieldPopup(m_text, kEditPopup);
    caption->setBuddy(m_text);
    layout->addWidget(caption);
    layout->addWidget(m_text);

    auto* middle = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    middle->addWidget(m_list, 1);

    auto* options = new QGridLayout;
    auto* typeGroup = new QButtonGroup(this);
    m_rd = ConditionOption(QStringLiteral("Rimessa diretta"), QStringLiteral("tipord"), typeGroup, this);
    m_rb = ConditionOption(QStringLiteral("Ricevuta bancaria"), QStringLiteral("tiporb"), typeGroup, this);
    options->addWidget(m_rd, 0, 0);
    options->addWidget(m_rb, 1, 0);

    auto* rateGroup = new QButtonGroup(this);
    auto* delayGroup = new QButtonGroup(this);
    auto* dayGroup = new QButtonGroup(this);
    const char* rateCaptions[5] = {"a vista", "1", "2", "3", "4"};
    const char* delayNames[5] = {"salto30", "salto60", "salto90", "salto120", "salto150"};
    const char* delayCaptions[5] = {"30 gg.", "60 gg.", "90 gg.", "120 gg.", "150 gg."};
    const char* dayNames[5] = {"giornodf", "giorno10", "giorno15", "giorno20", "giornofm"};
    const char* dayCaptions[5] = {"data fattura", "al 10", "al 15", "al 20", "fine mese"};
    // One index serves all three columns: button i means i instalments, a delay option of i + 1,
    // and the day rule kDayRules[i].
    for (int i = 0; i < 5; ++i) {
        m_rates[i] = ConditionOption(QString::fromLatin1(rateCaptions[i]), QStringLiteral("rate%1").arg(i), rateGroup,
                                     this);
        m_delays[i] = ConditionOption(QString::fromLatin1(delayCaptions[i]), QString::fromLatin1(delayNames[i]),
                                      delayGroup, this);
        m_days[i] = ConditionOption(QString::fromLatin1(dayCaptions[i]), QString::fromLatin1(dayNames[i]), dayGroup,
                                    this);
        options->addWidget(m_rates[i], i, 1);
        options->addWidget(m_delays[i], i, 2);
        options->addWidget(m_days[i], i, 3);
    }
    middle->addLayout(options);
    layout->addLayout(middle);

    m_augustEnd = new QCheckBox(QStringLiteral("Agosto a fine mese"), this);
    m_augustEnd->setObjectName(QStringLiteral("Check1"));
    m_skipAugust = new QCheckBox(QStringLiteral("Salta mese Agosto"), this);
    m_skipAugust->setObjectName(QStringLiteral("Check2"));
    m_august15 = new QCheckBox(QStringLiteral("Agosto e Dicembre al 15 successivo"), this);
    m_august15->setObjectName(QStringLiteral("Check4"));
    m_descOnly = new QCheckBox(QStringLiteral("Solo descrizione senza registrazione"), this);
    m_descOnly->setObjectName(QStringLiteral("Check3"));
    auto* descOnlyLabel = new QLabel(QStringLiteral(" nello scadenzario"), this);
    descOnlyLabel->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(m_augustEnd);
    layout->addWidget(m_skipAugust);
    layout->addWidget(m_august15);
    auto* descOnlyRow = new QHBoxLayout;
    descOnlyRow->addWidget(m_descOnly);
    descOnlyRow->addWidget(descOnlyLabel);
    descOnlyRow->addStretch();
    layout->addLayout(descOnlyRow);

    auto* insert = new QPushButton(QStringLiteral("&Inserisci"), this);
    insert->setObjectName(QStringLiteral("command1"));
    auto* remove = new QPushButton(QStringLiteral("&Elimina"), this);
    remove->setObjectName(QStringLiteral("Command2"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command3"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The three August boxes exclude one another.
    const std::array<QCheckBox*, 3> august{m_augustEnd, m_skipAugust, m_august15};
    for (QCheckBox* box : august) {
        // The array is captured by value because the handler outlives the constructor. Unticking
        // another box calls this handler again with false, which returns at once, so the boxes do
        // not chase each other, and all three may be off.
        connect(box, &QCheckBox::toggled, this, [box, august](bool ticked) {
            if (!ticked) return;
            for (QCheckBox* other : august)
                if (other != box) other->setChecked(false);
        });
    }
    connect(m_descOnly, &QCheckBox::toggled, this, &REGPAG::descriptionOnlyChanged);
    for (QRadioButton* rate : m_rates)
        connect(rate, &QRadioButton::toggled, this, [this](bool on) {
            // A change of choice toggles two buttons, the old one off and the new one on; acting
            // on the second alone runs the update once.
            if (on) instalmentsChanged();
        });
    connect(insert, &QPushButton::clicked, this, &REGPAG::inserisci);
    connect(remove, &QPushButton::clicked, this, &REGPAG::elimina);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_list, &QListWidget::itemClicked, this, [this] { caricaSelezione(); });

    // The same starting values as the defaults of PaymentConditionChoices: direct remittance, one
    // instalment, 30 days, invoice date.
    m_rd->setChecked(true);
    m_rates[1]->setChecked(true);
    m_delays[0]->setChecked(true);
    m_days[0]->setChecked(true);

    fillList();
    resize(620, 420);
}

void REGPAG::fillList()
{
    m_list->clear();
    m_list->addItems(PaymentConditionDescriptions());
}

// Only the enabled state changes here. The buttons keep their checks, and
// PaymentConditionFromChoices ignores them while the box is ticked.
void REGPAG::descriptionOnlyChanged(bool ticked)
{
    for (QCheckBox* box : {m_augustEnd, m_skipAugust, m_august15}) box->setEnabled(!ticked);
    for (QRadioButton* b : {m_rd, m_rb}) b->setEnabled(!ticked);
    for (int i = 0; i < 5; ++i) {
        m_rates[i]->setEnabled(!ticked);
        m_delays[i]->setEnabled(!ticked);
        m_days[i]->setEnabled(!ticked);
    }
    if (ticked) m_text->setFocus();
}

// Payment at sight has no delay and no day rule to choose: the delays are disabled and the day
// falls back to the invoice date, the one day button left enabled. The delay buttons keep their
// check, so choices() still reports one.
void REGPAG::instalmentsChanged()
{
    if (m_rates[0]->isChecked()) {
        for (QRadioButton* d : m_delays) d->setEnabled(false);
        m_days[0]->setChecked(true);
        for (int i = 1; i < 5; ++i) m_days[i]->setEnabled(false);
        return;
    }
    for (QRadioButton* d : m_delays) d->setEnabled(true);
    for (int i = 1; i < 5; ++i) m_days[i]->setEnabled(true);
}

PaymentConditionChoices REGPAG::choices() const
{
    PaymentConditionChoices c;
    c.description = m_text->text();
    c.bankReceipt = m_rb->isChecked();
    // Within each group one button is checked, so each field is set once. "60 gg." at index 1
    // gives option 2, and "al 20" at index 3 gives 20.
    for (int i = 0; i < 5; ++i) {
        if (m_rates[i]->isChecked()) c.instalments = i;
        if (m_delays[i]->isChecked()) c.delayOption = i + 1;
        if (m_days[i]->isChecked()) c.dayRule = kDayRules[i];
    }
    c.augustToMonthEnd = m_augustEnd->isChecked();
    c.skipAugust = m_skipAugust->isChecked();
    c.augustDecemberTo15th = m_august15->isChecked();
    c.descriptionOnly = m_descOnly->isChecked();
    return c;
}

void REGPAG::caricaSelezione()
{
    QListWidgetItem* item = m_list->currentItem();
    // A list can have a current item that is not selected, so both are tested; elimina() does the
    // same.
    if (!item || !item->isSelected()) return;
    const std::optional<PaymentConditionRecord> loaded = LoadPaymentCondition(item->text());
    // A condition that cannot be read leaves the controls as they were
    // rather than showing some other condition's values.
    if (!loaded) return;
    const PaymentConditionRecord& r = *loaded;
    m_text->setText(QString::fromStdString(r.Description));
    // An empty type is how a description-only condition is stored. This comes before the other
    // buttons because its handler switches their enabled state.
    m_descOnly->setChecked(r.PaymentType.empty());
    if (r.PaymentType == "rd") m_rd->setChecked(true);
    if (r.PaymentType == "rb") m_rb->setChecked(true);
    // The ranges guard the array indexes. A stored value outside them leaves the group's present
    // choice, as happens with the zero delay of a description-only condition.
    if (r.Instalments >= 0 && r.Instalments <= 4) m_rates[r.Instalments]->setChecked(true);
    if (r.FirstDelayMonths >= 1 && r.FirstDelayMonths <= 5) m_delays[r.FirstDelayMonths - 1]->setChecked(true);
    for (int i = 0; i < 5; ++i)
        if (r.DayRule == kDayRules[i]) m_days[i]->setChecked(true);
    // Each of these goes through the exclusion handler, so if a record had more than one rule set,
    // the last one ticked would remain.
    m_augustEnd->setChecked(r.AugustRule == 1);
    m_skipAugust->setChecked(r.SkipAugust == 1);
    m_august15->setChecked(r.AugustRule == 2);
    // Called directly because toggled stays silent when the loaded number of instalments was
    // already the checked one.
    instalmentsChanged();
}

void REGPAG::inserisci()
{
    const PaymentConditionChoices c = choices();
    // Tested before the archive is opened; InsertPaymentCondition makes the same test for its
    // other callers.
    if (c.description.isEmpty()) {
        PaymentConditionsBeep();
        ShowMessage(PaymentConditionInsertMessage(PaymentConditionInsert::EmptyDescription), MsgWarning,
                    QStringLiteral("Errore"));
        m_text->setFocus();
        return;
    }
    const PaymentConditionInsert result = InsertPaymentCondition(PaymentConditionFromChoices(c));
    switch (result) {
    case PaymentConditionInsert::Inserted:
        // Appended without reading the archive again; the next fillList() puts the line in
        // description order.
        m_list->addItem(c.description);
        m_text->clear();
        m_text->setFocus();
        return;
    case PaymentConditionInsert::Failed:
        // Reported already; the list shows only what is stored, and the
        // description stays in the field to be tried again.
        m_text->setFocus();
        return;
    // In practice the description already taken, since an empty one was stopped above.
    default:
        PaymentConditionsBeep();
        ShowMessage(PaymentConditionInsertMessage(result), MsgWarning, QStringLiteral("Errore"));
        m_text->setFocus();
        return;
    }
}

void REGPAG::elimina()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        PaymentConditionsBeep();
        ShowMessage(QStringLiteral("Non è stato selezionato nessun pagamento"), MsgWarning, QStringLiteral("Errore"));
        return;
    }
    QString refusal;
    const PaymentConditionDelete result = DeletePaymentCondition(item->text(), &refusal);
    // The protected condition is refused with the beep alone, as no refusal text is filled in for
    // it.
    if (result == PaymentConditionDelete::Protected) {
        PaymentConditionsBeep();
        return;
    }
    if (result == PaymentConditionDelete::InUse) {
        PaymentConditionsBeep();
        ShowMessage(refusal, MsgWarning, QStringLiteral("Errore"));
        return;
    }
    // Reached after Deleted and after Failed alike: the list is read again, so it shows what the
    // archive holds.
    fillList();
    m_text->clear();
}
