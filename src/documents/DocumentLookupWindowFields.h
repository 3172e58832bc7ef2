#pragma once
// The controls the document look-up and the document reprint share: the nine
// kind options and the number field.
#include <QString>
#include <array>
#include <functional>

class QGridLayout;
class QLineEdit;
class QRadioButton;
class QWidget;

// The nine kind options of kLookupKinds, named `names`, five to a row;
// `clicked` receives the index of the option clicked.
QGridLayout* NewLookupKindOptions(QWidget* parent, const std::array<const char*, 9>& names,
                                  std::array<QRadioButton*, 9>& options, const std::function<void(int)>& clicked);

// The number field "text3": at most five digits.
QLineEdit* NewLookupNumberField(QWidget* parent);
