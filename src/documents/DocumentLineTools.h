#pragma once
// Tools over the lines of a document being typed: the sorts by code and by
// description, one VAT code for every line, the opening of an empty line,
// the VAT table the summary is computed with, and the row window over the
// 100 lines. Nothing here writes an archive.

#include "archive/VatCodeRecord.h"
#include "documents/DocumentDraft.h"

#include <string>
#include <vector>

// Sorts lines 1..100 by code (ordinal text order): lines in use first, in
// ascending code, lines with equal codes in their earlier order, empty lines
// last. Movement keys stay where they are.
void SortLinesByCode(DocumentLines& lines);
// The same with the description as sort key (the lines in use are still
// those with a code).
void SortLinesByDescription(DocumentLines& lines);

// Gives every line 1..100 the VAT code `code` (lines not in use too) and
// recomputes the VAT summary and totals the ordinary way. An empty code, the
// answer of a choice that was not confirmed, changes nothing. True when the
// lines were changed.
bool ReplaceLineVatCodes(DocumentDraft& draft, const std::string& code);

// Opens an empty line at `at` (1..100) by moving lines at..99 down one place.
// Refused (false, nothing moved) when line 100 is in use, since it would be
// pushed out of the document, and for `at` outside 1..100.
bool InsertEmptyLine(DocumentLines& lines, int at);

// The codes the VAT replacement offers: the deductible codes of the VAT
// table (non-deductible mark 0), in the order of their codes. Reads `civa` through the
// shared handle without reporting.
std::vector<VatCodeRecord> DeductibleVatCodes();

// The 25 codes and rates of the VAT table; a slot that cannot be read is
// reported as "lettura dati" of "codici iva" at position `firstPosition` +
// slot and stays without code.
DocumentVatTable LoadDocumentVatTable(int firstPosition = 1263);
// Puts the slot and rate of `code` as the VAT table holds it now (HandleCiva
// open) into `table`, when a line takes the code: a code added or changed
// on another workstation since the window read the table is computed at its
// rate. A code the table lacks leaves `table` as it was (the registration
// then refuses naming it); nothing is reported.
void TakeVatCodeFromTable(DocumentVatTable& table, const std::string& code);

// The first line shown by the row window, kept within 1..86 so that the 15
// rows always show lines 1..100.
int ClampFirstRow(int firstLine);
// The line shown by row `row` (1..15) when the first visible line is
// `firstLine`.
inline int LineOfRow(int firstLine, int row) { return ClampFirstRow(firstLine) + row - 1; }

// How a discount field shows its percentage: "+5", "-5", "" for 0.
std::string DiscountText(std::int16_t percent);
