#include "pricelists/PriceListFields.h"

#include "common/EntryWidgets.h"
#include "common/WindowSupport.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>

namespace price_list_fields {
namespace {

// The exit check of a list-number field.
class ListNumberGuard : public QObject {
public:
    explicit ListNumberGuard(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Entered from the keyboard, the number is selected so that typing replaces it.
        if (watched == m_field && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            SelectProposedValue(m_field);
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
    bool WindowClosing() const
    {
        for (QWidget* w = m_field->parentWidget(); w; w = w->parentWidget())
            if (auto* work = qobject_cast<WorkWindow*>(w)) return work->closing() || !work->isVisible();
        return false;
    }
    QLineEdit* m_field;
};

struct RoundingCaption {
    const char* name;
    const char* caption;
};
const RoundingCaption kRoundingCaptions[kListRoundingCount] = {
    {"Option6", "Nessuno"},   {"Option20", "nnnnn,nn"}, {"Option7", "nnnnn,n5"},  {"Option8", "nnnnn,10"},
    {"Option9", "nnnnn,50"}, {"Option10", "nnnnn,00"}, {"Option11", "nnnn5,00"}, {"Option12", "nnn10,00"},
};

}  // namespace
}  // namespace price_list_fields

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

int ListNumberValue(const QLineEdit* field)
{
    return field->text().trimmed().toInt();
}

bool AcceptListNumber(QLineEdit* field)
{
    if (IsPriceListNumber(ListNumberValue(field))) return true;
    Beep();
    field->setFocus();
    return false;
}

QLineEdit* NewPercentField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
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

ListRounding RoundingOptions::chosen() const
{
    for (int i = 0; i < kListRoundingCount; ++i)
        if (buttons[std::size_t(i)] && buttons[std::size_t(i)]->isChecked()) return ListRounding(i);
    return ListRounding::Cents;
}

RoundingOptions NewRoundingOptions(QWidget* parent, QGridLayout* grid, int row, int column)
{
    RoundingOptions options;
    options.group = new QButtonGroup(parent);
    for (int i = 0; i < kListRoundingCount; ++i) {
        const auto& c = price_list_fields::kRoundingCaptions[i];
        auto* button = new QRadioButton(QString::fromLatin1(c.caption), parent);
        button->setObjectName(QLatin1String(c.name));
        options.group->addButton(button, i);
        grid->addWidget(button, row + i, column);
        options.buttons[std::size_t(i)] = button;
    }
    options.buttons[std::size_t(ListRounding::Cents)]->setChecked(true);
    return options;
}
