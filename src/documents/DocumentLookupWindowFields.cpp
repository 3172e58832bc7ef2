/*
 * Builds the document kind radio buttons and the number box for a window that passes itself as
 * their parent. The grid comes back without being set on a widget, so the caller has to place it,
 * while the buttons are also stored in the caller's array under their kind index.
 */
#include "documents/DocumentLookupWindowFields.h"

#include "common/EntryWidgets.h"
#include "documents/DocumentViewText.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

QGridLayout* NewLookupKindOptions(QWidget* parent, const std::array<const char*, 9>& names,
                                  std::array<QRadioButton*, 9>& options, const std::function<void(int)>& clicked)
{
    auto* kinds = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(kLookupKinds[size_t(i)].caption), parent);
        option->setObjectName(QLatin1String(names[size_t(i)]));
        options[size_t(i)] = option;
        // Index 4 ends the first row; index 7 lands in row 1, column 2.
        kinds->addWidget(option, i / 5, i % 5);
        QObject::connect(option, &QRadioButton::clicked, parent, [clicked, i] { clicked(i); });
    }
    return kinds;
}

QLineEdit* NewLookupNumberField(QWidget* parent)
{
    auto* number = new QLineEdit(parent);
    number->setObjectName(QStringLiteral("text3"));
    number->setMaxLength(5);
    number->setMaximumWidth(80);
    number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,5}$")), number));
    SetNumericField(number);
    return number;
}
