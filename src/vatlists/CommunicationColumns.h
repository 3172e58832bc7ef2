/*
 * Describes each communication list at compile time, one specialisation of CommunicationListShape
 * per row type, so that generic code can handle all of them through the same member names. Within
 * a specialisation kColumns and kCells run in parallel: entry i of one is the heading and layout
 * of the field that entry i of the other points to. The cell order is also the one
 * CommunicationListCells uses when it flattens rows for the transmission file, so moving a column
 * means changing both places together.
 */
#pragma once
// The columns of the seven communication lists: header, width, alignments,
// and which field of the row each cell shows. The window sets its lists up
// from them and the save files write and read the cells in their order.
#include "vatlists/CommunicationLists.h"

#include <array>

// Alignment codes of a header or a cell.
enum CommunicationAlign { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

// Header and cells are aligned separately because amounts have a centred heading over
// right-aligned figures: {"Imponibile", 80, 1, 2}.
struct CommunicationColumn {
    const char* header;  // UTF-8
    int width;           // pixels; 0 is a hidden column
    int headerAlign;     // kAlignLeft or kAlignCentre
    int cellAlign;
};

// For each row type: the list's control name, its save file's prefix,
// whether the save file keeps the row tag, the columns and the row field of
// each cell (cell 0 first, the spacer last).
template <class Row>
struct CommunicationListShape;

// The general template is only declared, so using a row type that has no specialisation fails to
// compile.
template <>
struct CommunicationListShape<CommunicationFeRow> {
    static constexpr const char* kListName = "XPLV1";
    static constexpr const char* kFilePrefix = "SP1";
    static constexpr bool kSavesTag = true;
    // The array size guards one side only: an entry too many does not compile, but one too few
    // leaves a null header here, or a null member pointer in kCells. Adding a column means raising
    // both sizes and adding an entry to both lists. "Registro" has width 0, so it keeps its index,
    // 10, without being seen.
    static constexpr std::array<CommunicationColumn, 12> kColumns = {{
        {"Nominativo", 220, 0, 0}, {"P.IVA", 90, 0, 0}, {"C.F.", 70, 0, 0}, {"Data reg.", 80, 0, 0},
        {"N. fattura", 80, 0, 0}, {"Imponibile", 80, 1, 2}, {"Imposta", 70, 1, 2}, {"IVA non esposta", 110, 0, 1},
        {"Autofattura", 90, 0, 1}, {"Noleggio", 90, 0, 0}, {"Registro", 0, 0, 0}, {"", 30, 0, 0},
    }};
    // Pointers to members let one loop read or write any row as row.*kCells[i], without naming the
    // fields. This works because every field listed is a QString, amounts and dates included.
    static constexpr std::array<QString CommunicationFeRow::*, 12> kCells = {
        &CommunicationFeRow::name,        &CommunicationFeRow::vatNumber,   &CommunicationFeRow::taxCode,
        &CommunicationFeRow::registrationDate, &CommunicationFeRow::number, &CommunicationFeRow::taxable,
        &CommunicationFeRow::vat,         &CommunicationFeRow::vatNotShown, &CommunicationFeRow::selfInvoice,
        &CommunicationFeRow::rental,      &CommunicationFeRow::registerMark, &CommunicationFeRow::spacer,
    };
};

// Its order is not that of the FE list: there is no tax code, the date comes at 2 and the amounts
// at 3 and 4, where FE has them at 3, 5 and 6. Column numbers cannot be carried from one list to
// the other.
template <>
struct CommunicationListShape<CommunicationFrRow> {
    static constexpr const char* kListName = "FXPLV1";
    static constexpr const char* kFilePrefix = "SP2";
    static constexpr bool kSavesTag = true;
    static constexpr std::array<CommunicationColumn, 12> kColumns = {{
        {"Nominativo", 220, 0, 0}, {"P.IVA", 100, 0, 0}, {"Data reg.", 80, 0, 0}, {"Imponibile", 80, 1, 2},
        {"Imposta", 70, 1, 2}, {"IVA non esposta", 110, 0, 1}, {"Reverse charge", 110, 0, 1},
        {"Autofattura", 90, 0, 1}, {"Protocollo", 120, 0, 0}, {"N. fattura", 120, 0, 0}, {"Registro", 0, 0, 0},
        {"", 30, 0, 0},
    }};
    // The vatNumber cell does double duty: besides a number it may hold the word RIEPILOGATIVO, by
    // which the totals record tells summary rows from invoices.
    static constexpr std::array<QString CommunicationFrRow::*, 12> kCells = {
        &CommunicationFrRow::name,          &CommunicationFrRow::vatNumber,     &CommunicationFrRow::registrationDate,
        &CommunicationFrRow::taxable,       &CommunicationFrRow::vat,           &CommunicationFrRow::vatNotShown,
        &CommunicationFrRow::reverseCharge, &CommunicationFrRow::selfInvoice,   &CommunicationFrRow::protocol,
        &CommunicationFrRow::invoiceNumber, &CommunicationFrRow::registerMark,  &CommunicationFrRow::spacer,
    };
};

// The first seven cells match those of the FE list; the hidden register mark follows at once, at
// index 7 instead of 10.
template <>
struct CommunicationListShape<CommunicationNeRow> {
    static constexpr const char* kListName = "XPLV2";
    static constexpr const char* kFilePrefix = "SP3";
    static constexpr bool kSavesTag = true;
    static constexpr std::array<CommunicationColumn, 9> kColumns = {{
        {"Nominativo", 220, 0, 0}, {"P.IVA", 90, 0, 0}, {"C.F.", 70, 0, 0}, {"Data reg.", 80, 0, 0},
        {"N. nota", 80, 0, 0}, {"Imponibile", 80, 1, 2}, {"Imposta", 70, 1, 2}, {"Registro", 0, 0, 0},
        {"", 30, 0, 0},
    }};
    static constexpr std::array<QString CommunicationNeRow::*, 9> kCells = {
        &CommunicationNeRow::name,    &CommunicationNeRow::vatNumber,   &CommunicationNeRow::taxCode,
        &CommunicationNeRow::registrationDate, &CommunicationNeRow::number, &CommunicationNeRow::taxable,
        &CommunicationNeRow::vat,     &CommunicationNeRow::registerMark, &CommunicationNeRow::spacer,
    };
};

// The first five cells match those of the FR list. The three marks that follow there are absent,
// so the protocol moves from 8 to 5 and the invoice number from 9 to 6.
template <>
struct CommunicationListShape<CommunicationNrRow> {
    static constexpr const char* kListName = "XPLV6";
    static constexpr const char* kFilePrefix = "SP4";
    static constexpr bool kSavesTag = false;
    // Here the hidden "Registro" column is index 7, just before the spacer.
    static constexpr std::array<CommunicationColumn, 9> kColumns = {{
        {"Nominativo", 220, 0, 0}, {"P.IVA", 100, 0, 0}, {"Data reg.", 80, 0, 0}, {"Imponibile", 80, 1, 2},
        {"Imposta", 70, 1, 2}, {"Protocollo", 120, 0, 0}, {"N. fattura", 120, 0, 0}, {"Registro", 0, 0, 0},
        {"", 30, 0, 0},
    }};
    static constexpr std::array<QString CommunicationNrRow::*, 9> kCells = {
        &CommunicationNrRow::name,     &CommunicationNrRow::vatNumber, &CommunicationNrRow::registrationDate,
        &CommunicationNrRow::taxable,  &CommunicationNrRow::vat,       &CommunicationNrRow::protocol,
        &CommunicationNrRow::invoiceNumber, &CommunicationNrRow::registerMark, &CommunicationNrRow::spacer,
    };
};

// The shortest list, and one with no hidden register column: the rental cell at 4 is followed
// directly by the spacer.
template <>
struct CommunicationListShape<CommunicationDfRow> {
    static constexpr const char* kListName = "XPLV7";
    static constexpr const char* kFilePrefix = "SP5";
    static constexpr bool kSavesTag = false;
    // The rental column has a centred heading over left-aligned text, unlike the amount beside it,
    // whose cells are aligned right.
    static constexpr std::array<CommunicationColumn, 6> kColumns = {{
        {"Nominativo", 220, 0, 0}, {"C.F.", 150, 0, 0}, {"Data", 80, 0, 0}, {"Importo", 100, 1, 2},
        {"Noleggio/Leasing", 130, 1, 0}, {"", 30, 0, 0},
    }};
    static constexpr std::array<QString CommunicationDfRow::*, 6> kCells = {
        &CommunicationDfRow::name,   &CommunicationDfRow::taxCode, &CommunicationDfRow::date,
        &CommunicationDfRow::amount, &CommunicationDfRow::rental,  &CommunicationDfRow::spacer,
    };
};

// A row has room for both a company and a person: the company's name and seat fill cells 0 to 3,
// the personal data cells 4 to 9, and the document follows from 10.
template <>
struct CommunicationListShape<CommunicationFnRow> {
    static constexpr const char* kListName = "XPLV8";
    static constexpr const char* kFilePrefix = "SP6";
    static constexpr bool kSavesTag = false;
    // The accented letter is written as an escape, so it does not depend on the encoding this
    // source is saved in.
    static constexpr std::array<CommunicationColumn, 16> kColumns = {{
        {"Ragione sociale", 120, 0, 0}, {"Indirizzo", 100, 0, 0}, {"Citt\u00E0 sede", 90, 0, 0},
        {"Codice stato", 90, 0, 0}, {"Cognome", 90, 0, 0}, {"Nome", 90, 0, 0}, {"Data nascita", 90, 0, 0},
        {"Comune nascita", 90, 0, 0}, {"Prov. nascita", 90, 0, 0}, {"Codice stato domicilio", 90, 0, 0},
        {"Data", 90, 0, 0}, {"Numero", 90, 0, 0}, {"Imponibile", 90, 1, 2}, {"Imposta", 90, 1, 2},
        {"Noleggio/Leasing", 120, 0, 0}, {"", 30, 0, 0},
    }};
    static constexpr std::array<QString CommunicationFnRow::*, 16> kCells = {
        &CommunicationFnRow::companyName,  &CommunicationFnRow::address,       &CommunicationFnRow::city,
        &CommunicationFnRow::stateCode,    &CommunicationFnRow::surname,       &CommunicationFnRow::firstName,
        &CommunicationFnRow::birthDate,    &CommunicationFnRow::birthPlace,    &CommunicationFnRow::birthProvince,
        &CommunicationFnRow::domicileStateCode, &CommunicationFnRow::registrationDate, &CommunicationFnRow::number,
        &CommunicationFnRow::taxable,      &CommunicationFnRow::vat,           &CommunicationFnRow::rental,
        &CommunicationFnRow::spacer,
    };
};

// Cells 0 to 9 match those of the FN list. The VAT identification code inserted at 10 pushes the
// date, number and amounts one place on, to 11 through 14, and there is no rental cell: index 14
// is the tax here and the rental in FN.
template <>
struct CommunicationListShape<CommunicationSeRow> {
    static constexpr const char* kListName = "XPLV9";
    static constexpr const char* kFilePrefix = "SP7";
    static constexpr bool kSavesTag = false;
    static constexpr std::array<CommunicationColumn, 16> kColumns = {{
        {"Ragione sociale", 120, 0, 0}, {"Indirizzo", 100, 0, 0}, {"Citt\u00E0 sede", 90, 0, 0},
        {"Codice stato", 90, 0, 0}, {"Cognome", 90, 0, 0}, {"Nome", 90, 0, 0}, {"Data nascita", 90, 0, 0},
        {"Comune nascita", 90, 0, 0}, {"Prov. nascita", 90, 0, 0}, {"Codice stato domicilio", 90, 0, 0},
        {"Codice identificativo iva", 90, 0, 0}, {"Data", 90, 0, 0}, {"Numero", 90, 0, 0},
        {"Imponibile", 90, 1, 2}, {"Imposta", 90, 1, 2}, {"", 30, 0, 0},
    }};
    // The number of entries equals that of the FN list although the contents differ from index 10
    // on, so the compiler will not notice if the two are mixed up by position.
    static constexpr std::array<QString CommunicationSeRow::*, 16> kCells = {
        &CommunicationSeRow::companyName,  &CommunicationSeRow::address,       &CommunicationSeRow::city,
        &CommunicationSeRow::stateCode,    &CommunicationSeRow::surname,       &CommunicationSeRow::firstName,
        &CommunicationSeRow::birthDate,    &CommunicationSeRow::birthPlace,    &CommunicationSeRow::birthProvince,
        &CommunicationSeRow::domicileStateCode, &CommunicationSeRow::vatIdCode, &CommunicationSeRow::registrationDate,
        &CommunicationSeRow::number,       &CommunicationSeRow::taxable,       &CommunicationSeRow::vat,
        &CommunicationSeRow::spacer,
    };
};
