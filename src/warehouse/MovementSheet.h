#pragma once
// The stock movements of a date range as rows of a sheet, narrowed by type,
// article, customer or supplier, category and free fields, and the sheet
// they fill.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>
#include <vector>

class SheetControl;

// The type options of the window, in order: "Tutti", "Carico", "Scarico",
// "Reso clienti", "Reso fornitori", "Scarico generico".
struct MovementSheetOption {
    const char* caption;        // option caption
    const char* type;           // movement type kept; "" = every type
    const char* accountLabel;   // caption of the name field
    int searchList;             // F5 in the name field: 2 customers, 3 suppliers, 7 both
    QStringList acceptedKinds;  // kinds the name field accepts
    QStringList offeredKinds;   // kinds the name completion offers
};
const std::vector<MovementSheetOption>& MovementSheetOptions();

struct MovementSheetFilter {
    std::string type;                 // "" = every type
    std::string firstKey, lastKey;    // "yyyymmdd"
    QString articleCode;              // "" = every article
    bool byAccount = false;
    std::string accountCode;          // with byAccount: only this account's movements
    QString category, freeField1, freeField2;  // "" = any
};

struct MovementSheetRow {
    QString type;
    QString date;          // "dd/mm/yyyy"
    double documentNumber = 0;
    QString accountName;
    QString articleCode;
    QString description;
    double quantity = 0;
    double value = 0;
    QString category, freeField1, freeField2;
    bool operator==(const MovementSheetRow&) const = default;
};

// The movements that pass the filter, in date order. Reads the movements,
// the articles and the chart of accounts (HandlePc, open for the company);
// a movement whose article is missing shows empty article cells; the walk
// ends past the last date and at any read that does not answer 0. The
// windows kept alive between the movements (StayAlive).
std::vector<MovementSheetRow> CollectSheetMovements(const MovementSheetFilter& filter);

// The account of a name (exact), when its kind is one of `kinds`: its code.
// Empty when the name is unknown or of another kind.
std::string AccountCodeOfName(const QString& name, const QStringList& kinds);

// The eleven column headings of row 2.
const QStringList& MovementSheetHeadings();
// Writes the headings and the first `count` rows (from row 3 on, as many as
// the sheet holds at most) and formats the sheet, every row written
// included; the windows kept alive between the rows (StayAlive).
void WriteMovementSheet(SheetControl& sheet, const std::vector<MovementSheetRow>& rows,
                        std::size_t count = std::size_t(-1));
