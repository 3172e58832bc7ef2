#pragma once
// The print layouts that come with the installation: for every kind of
// document the program issues, one character layout (archive `modulo`) and
// one graphic layout (archives `modulo2`, `modulo2c`, `modulo2r`), both
// under the same name, and the layout choice that names them (the graphic
// ones) for a company's `ssmod`.
//
// Each layout prints the company heading (name, address, city, VAT number),
// the kind's title, number, date and page, the customer or supplier with
// address, VAT number and tax code, the document lines (code, description,
// quantity, price, discounts, amount, VAT code), the VAT summary by code and
// rate, the totals and the payment condition; the invoices also their due
// dates, the accompanying invoice its withholding tax, a deferred invoice
// the delivery note it comes from, and the kinds whose window takes
// transport data print them (with the destination of the goods and, on the
// kinds that travel with the goods, the signatures).
#include "archive/CharacterLayoutRecord.h"
#include "archive/GraphicLayoutColumnRecord.h"
#include "archive/GraphicLayoutFieldRecord.h"
#include "archive/GraphicLayoutRecord.h"
#include "archive/LayoutChoiceRecord.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

// One kind of document and the name of its installed layouts.
struct InstalledLayoutKind {
    const char* kind;   // "of", "co", "bv", "br", "fa", "fv", "nc", "or", "bc", "rr"
    const char* name;   // layout name in `modulo` and in `modulo2`
    const char* title;  // the title printed on the document
};

// The kinds with an installed layout, in the order of the layout choice.
const std::vector<InstalledLayoutKind>& InstalledLayoutKinds();

// The records of the installed layouts, each with its key (the name; the
// name and the element or column number for `modulo2c` and `modulo2r`).
std::vector<std::pair<std::string, CharacterLayoutRecord>> InstalledCharacterLayouts();
std::vector<std::pair<std::string, GraphicLayoutRecord>> InstalledGraphicLayouts();
std::vector<std::pair<std::string, GraphicLayoutFieldRecord>> InstalledGraphicLayoutFields();
std::vector<std::pair<std::string, GraphicLayoutColumnRecord>> InstalledGraphicLayoutColumns();

// The layout choice of the installed layouts: every kind with an installed
// layout gets "tipo 2 - " and its name (layoutType 1: "tipo 1 - "); the
// internal unload's field "fp", which no print reads, names the layout of
// "rr", as which internal unloads print. "bp", "bb" and fields 14 to 26
// stay empty.
LayoutChoiceRecord InstalledLayoutChoice(int layoutType = 2);

// Writes the installed layout choice as record "1" of the company archive
// `ssmodFileName` (created, empty) of a data folder, naming only the graphic
// layouts that `modulo2` of `dataFolder` holds (a character layout of `modulo`
// where the graphic one is missing; nothing where both are). A record "1"
// that is there already is kept. False when the archive cannot be written.
bool WriteInstalledLayoutChoice(const QString& ssmodFileName, const QString& dataFolder);
