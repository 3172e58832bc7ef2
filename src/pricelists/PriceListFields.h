#pragma once
// The fields the price-list and warehouse print windows share: the list
// number ("Listino numero:", 0 to 50 typed, refused on leaving when 0 or
// above 50), the three percentages ("Sconto/Maggior.:", a sign and two
// digits), the eight rounding options and the filter fields.
#include "pricelists/PriceListUpdate.h"

#include <QObject>
#include <array>

class QButtonGroup;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QWidget;

// A whole-number field of two digits starting at 1. Leaving it with 0 or a
// value above 50 beeps and takes the focus back (not while its window
// closes).
QLineEdit* NewListNumberField(QWidget* parent, const char* name);
// The field's list number (0 when empty).
int ListNumberValue(const QLineEdit* field);
// True when the field holds 1 to 50; otherwise beeps and puts the focus on
// it (the check of "OK").
bool AcceptListNumber(QLineEdit* field);

// A percentage: a sign (or a digit) and two digits over "___".
QLineEdit* NewPercentField(QWidget* parent, const char* name);

// A filter text of at most 10 characters.
QLineEdit* NewFilterField(QWidget* parent, const char* name);

// The rounding options "Nessuno" (Option6), "nnnnn,nn" (Option20, checked),
// "nnnnn,n5" (Option7) ... "nnn10,00" (Option12), one group, stacked in a
// column of `grid` from `row` at `column`.
struct RoundingOptions {
    QButtonGroup* group = nullptr;
    std::array<QRadioButton*, kListRoundingCount> buttons{};
    ListRounding chosen() const;
};
RoundingOptions NewRoundingOptions(QWidget* parent, QGridLayout* grid, int row, int column);

// The list number (Text1) and the filters (text2, text3, text4) of the
// windows that work on one list, captioned "Listino numero:", "Categoria:",
// "Campo libero 1:" and "Campo libero 2:" in rows 0 to 3 of `grid`.
struct ListAndFilterFields {
    QLineEdit* list = nullptr;
    QLineEdit* category = nullptr;
    QLineEdit* free1 = nullptr;
    QLineEdit* free2 = nullptr;
};
ListAndFilterFields NewListAndFilterFields(QWidget* parent, QGridLayout* grid);
// The three percentages (Sconto1, sconto2, sconto3) in a row of `grid`,
// captioned "Sconto/Maggior.:".
std::array<QLineEdit*, 3> NewPercentRow(QWidget* parent, QGridLayout* grid, int row);
