/*
 * Makes the entry fields that the price-list windows share and keeps their input rules in one
 * place. List-number fields get an event filter that tests the number when the focus leaves them,
 * while AcceptListNumber repeats the test on request; both read the field through ListNumberValue.
 * Percentage fields select their content on entry, and the rounding buttons are tied to
 * ListRounding by their index. The two layout helpers at the end put these fields into a caller's
 * grid with their captions.
 */
#include "pricelists/PriceListFields.h"

#include "common/EntryWidgets.h"
#include "common/WindowSupport.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

namespace price_list_fields {
namespace {

// The exit check of a list-number field.
class ListNumberGuard : public QObject {
public:
    // The guard is a child of the field it watches, so Qt deletes it along with the field.
    explicit ListNumberGuard(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    // The event is not consumed here: it goes on to the base filter, so the field still handles
    // its own focus changes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Entered from the keyboard, the number is selected so that typing replaces it.
        if (watched == m_field && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            SelectProposedValue(m_field);
        // A window on its way out skips the check; otherwise a wrong number would beep and pull
        // the focus back while the operator is closing it.
        if (watched == m_field && IsFocusLeftByMove(event) && !WindowClosing()) {
            const int n = ListNumberValue(m_field);
            if (!IsPriceListNumber(n)) {
                Beep();
                m_field->setFocus();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Climbs from the field to the nearest WorkWindow and asks only that one; a window no longer
    // visible counts as closing. With no WorkWindow above the field the answer is false, and the
    // check applies.
    bool WindowClosing() const
    {
        for (QWidget* w = m_field->parentWidget(); w; w = w->parentWidget())
            if (auto* work = qobject_cast<WorkWindow*>(w)) return work->closing() || !work->isVisible();
        return false;
    }
    QLineEdit* m_field;
};

// A percentage field: every entry into it (click, Tab, a shortcut) selects
// its whole text with the caret at the start, so that what is typed, sign
// first, replaces what it held. A click into the field that already has the
// focus places the caret as usual.
class PercentLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // A click places the caret after this event: the press selects.
        m_enteredByClick = event->reason() == Qt::MouseFocusReason;
        if (!m_enteredByClick) SelectFromStart();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        QLineEdit::mousePressEvent(event);
        // The base class has just placed the caret, so selecting any earlier would be undone. The
        // flag is then cleared, which lets a second click place the caret normally.
        if (m_enteredByClick) SelectFromStart();
        m_enteredByClick = false;
    }

private:
    void SelectFromStart()
    {
        // With an input mask, text() drops the blanks while displayText() keeps them, so an empty
        // percentage field still counts 3 places. setSelection(3, -3) selects backwards from the
        // end and leaves the caret at 0, on the sign's place.
        const int length = int(displayText().size());
        setSelection(length, -length);
    }
    bool m_enteredByClick = false;
};

struct RoundingCaption {
    const char* name;
    const char* caption;
};
// The position in this table is the ListRounding value, since chosen() casts the button's index to
// it. A row moved here without the enumeration would make a caption choose another rounding.
const RoundingCaption kRoundingCaptions[kListRoundingCount] = {
    {"Option6", "Nessuno"},   {"Option20", "nnnnn,nn"}, {"Option7", "nnnnn,n5"},  {"Option8", "nnnnn,10"},
    {"Option9", "nnnnn,50"}, {"Option10", "nnnnn,00"}, {"Option11", "nnnn5,00"}, {"Option12", "nnn10,00"},
};

}  // namespace
}  // namespace price_list_fields

// The field starts at 1 and its validator takes 0 to 99; whether the number is a price list is
// left to the guard and to AcceptListNumber.
QLineEdit* NewListNumberField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(2);
    field->setValidator(new QIntValidator(0, 99, field));
    field->setText(QStringLiteral("1"));
    SetNumericField(field);
    field->installEventFilter(new price_list_fields::ListNumberGuard(field));
    return field;
}

// Empty text reads as 0, because toInt gives 0 when it cannot convert.
int ListNumberValue(const QLineEdit* field)
{
    return field->text().trimmed().toInt();
}

// Makes the guard's test at the caller's request, for a number that has not been through a focus
// change. On false the focus is already back in the field, so the caller only has to stop.
bool AcceptListNumber(QLineEdit* field)
{
    if (IsPriceListNumber(ListNumberValue(field))) return true;
    Beep();
    field->setFocus();
    return false;
}

QLineEdit* NewPercentField(QWidget* parent, const char* name)
{
    auto* field = new price_list_fields::PercentLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    // Three optional places: a sign or a digit, then two digits, with "_" shown where nothing is
    // typed. "-15" fills all three.
    field->setInputMask(QStringLiteral("#00;_"));
    field->setMaximumWidth(48);
    SetNumericField(field);
    return field;
}

QLineEdit* NewFilterField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(10);
    return field;
}

// The first ticked button decides; when none is ticked the answer is Cents, the same choice
// NewRoundingOptions starts with.
ListRounding RoundingOptions::chosen() const
{
    for (int i = 0; i < kListRoundingCount; ++i)
        if (buttons[std::size_t(i)] && buttons[std::size_t(i)]->isChecked()) return ListRounding(i);
    return ListRounding::Cents;
}

RoundingOptions NewRoundingOptions(QWidget* parent, QGridLayout* grid, int row, int column)
{
    RoundingOptions options;
    // A group of their own keeps these buttons exclusive among themselves, apart from other radio
    // buttons of the same parent.
    options.group = new QButtonGroup(parent);
    for (int i = 0; i < kListRoundingCount; ++i) {
        const auto& c = price_list_fields::kRoundingCaptions[i];
        auto* button = new QRadioButton(QString::fromLatin1(c.caption), parent);
        button->setObjectName(QLatin1String(c.name));
        options.group->addButton(button, i);
        // Button i stands in row + i: starting at row 2, index 3 lands in row 5. The caller must
        // keep that many rows free.
        grid->addWidget(button, row + i, column);
        options.buttons[std::size_t(i)] = button;
    }
    options.buttons[std::size_t(ListRounding::Cents)]->setChecked(true);
    return options;
}

namespace price_list_fields {
namespace {

QLabel* FieldCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace
}  // namespace price_list_fields

// Takes rows 0 to 3 and columns 0 and 1 of the grid, so whatever the caller adds to those columns
// belongs from row 4 on.
ListAndFilterFields NewListAndFilterFields(QWidget* parent, QGridLayout* grid)
{
    using price_list_fields::FieldCaption;
    ListAndFilterFields f;
    f.list = NewListNumberField(parent, "Text1");
    f.list->setMaximumWidth(48);
    f.category = NewFilterField(parent, "text2");
    f.free1 = NewFilterField(parent, "text3");
    f.free2 = NewFilterField(parent, "text4");
    grid->addWidget(FieldCaption(QStringLiteral("Listino numero:"), f.list, parent), 0, 0);
    grid->addWidget(f.list, 0, 1, Qt::AlignLeft);
    grid->addWidget(FieldCaption(QStringLiteral("Categoria:"), f.category, parent), 1, 0);
    grid->addWidget(f.category, 1, 1);
    grid->addWidget(FieldCaption(QStringLiteral("Campo libero 1:"), f.free1, parent), 2, 0);
    grid->addWidget(f.free1, 2, 1);
    grid->addWidget(FieldCaption(QStringLiteral("Campo libero 2:"), f.free2, parent), 3, 0);
    grid->addWidget(f.free2, 3, 1);
    return f;
}

std::array<QLineEdit*, 3> NewPercentRow(QWidget* parent, QGridLayout* grid, int row)
{
    // The braces create the fields from left to right, and Qt's default Tab order follows that
    // creation order.
    std::array<QLineEdit*, 3> percents{NewPercentField(parent, "Sconto1"), NewPercentField(parent, "sconto2"),
                                       NewPercentField(parent, "sconto3")};
    auto* layout = new QHBoxLayout;
    for (QLineEdit* p : percents) layout->addWidget(p);
    // The stretch takes up the spare width, so the three fields stay together on the left.
    layout->addStretch();
    grid->addWidget(price_list_fields::FieldCaption(QStringLiteral("Sconto/Maggior.:"), percents[0], parent), row, 0);
    grid->addLayout(layout, row, 1);
    return percents;
}
