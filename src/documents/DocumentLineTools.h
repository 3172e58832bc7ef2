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
// The window's VAT summary is kept by code: a place (0..24) of `table` is
// only where a code's amounts are summed and stored, never the row of the
// VAT table the window read it from. Another workstation may move codes
// between rows, add, remove or re-rate them while the window is open.
//
// Puts `code` with `rate` (its row `row` in the table now) into `table`:
// a code the table holds keeps its place and takes `rate`; a new one takes
// the place of its row when that is free or holds a code no line names
// (`named`), else a free place, else a place whose code no line names.
// False when every place holds a code the lines name (nothing changed).
bool PlaceVatCode(DocumentVatTable& table, const std::string& code, int row, Currency rate,
                  const std::vector<std::string>& named);
// Looks `code` up by its code in the VAT table as it stands now (HandleCiva
// open) and places it (PlaceVatCode), when a line takes the code: a code
// added, moved or re-rated on another workstation since the window opened
// is computed at its rate now, and no code the lines name leaves the
// summary. False for a code the table lacks now (`table` unchanged; the
// registration refuses it naming its line); nothing is reported.
bool TakeVatCodeFromTable(DocumentVatTable& table, const std::string& code,
                          const std::vector<std::string>& named = {});
// Every code of `codes` (empty ones skipped) taken as above, each with
// `codes` as the codes the lines name. True when `table` changed.
bool TakeVatCodesFromTable(DocumentVatTable& table, const std::vector<std::string>& codes);
// The VAT codes lines 1..100 of `lines` name (text lines and empty codes
// left out), in line order.
std::vector<std::string> VatCodesOfLines(const DocumentLines& lines);
// The first line (1-based in `codes`) whose non-empty code `table` holds in
// no place; 0 when every code is held.
int FirstVatCodeOutsideTable(const DocumentVatTable& table, const std::vector<std::string>& codes);

// The first line shown by the row window, kept within 1..86 so that the 15
// rows always show lines 1..100.
int ClampFirstRow(int firstLine);
// The line shown by row `row` (1..15) when the first visible line is
// `firstLine`.
inline int LineOfRow(int firstLine, int row) { return ClampFirstRow(firstLine) + row - 1; }

// How a discount field shows its percentage: "+5", "-5", "" for 0.
std::string DiscountText(std::int16_t percent);
