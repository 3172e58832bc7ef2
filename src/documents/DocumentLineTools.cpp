/*
 * Rearranges the lines of a draft and keeps its VAT table in step with the codes those lines name.
 * Sorting and inserting move the contents of lines but leave each movement key at its position.
 * VatCodesOfLines collects the codes in use, TakeVatCodesFromTable reads each one again from the
 * archive, and PlaceVatCode gives it a slot without pushing out a code the lines name. Slots count
 * from 0 and lines from 1.
 */
#include "documents/DocumentLineTools.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/RunState.h"
#include "documents/DocumentComputations.h"
#include "vat/VatCodeTable.h"

#include <algorithm>
#include <utility>

namespace {

// Exchanges the values of two lines; their movement keys stay in place.
void SortSwapLineValues(DocumentLine& a, DocumentLine& b)
{
    // Swapping the keys first cancels their part in the full swap that follows: K1 and K2 trade
    // places twice and end where they began.
    std::swap(a.MovementKey, b.MovementKey);
    std::swap(a, b);
}

// The two bubble passes: all 100 lines by descending code (empty codes, the
// smallest texts, gather at the end), then the lines in use by ascending
// key. Both exchange only on strict inequality, so equal keys keep their
// order.
template <class Key>
void SortDocumentLines(DocumentLines& lines, Key key)
{
    // After pass b the b smallest codes have settled at the end, so each pass can stop one line
    // earlier.
    for (int b = 1; b <= kDraftLineCount - 1; ++b) {
        bool exchanged = false;
        for (int i = 1; i <= kDraftLineCount - b; ++i)
            if (lines[i + 1].Code > lines[i].Code) {
                SortSwapLineValues(lines[i], lines[i + 1]);
                exchanged = true;
            }
        if (!exchanged)
            break;
    }
    // The first phase has gathered the lines without a code at the end, so the second can stop at
    // the last line in use. Codes B, empty, A become B, A, empty, then A, B, empty.
    int last = kDraftLineCount;
    for (int i = kDraftLineCount; i >= 1; --i)
        if (lines[i].InUse()) {
            last = i;
            break;
        }
    for (int b = 1; b <= last - 1; ++b) {
        bool exchanged = false;
        for (int i = 1; i <= last - b; ++i)
            if (key(lines[i + 1]) < key(lines[i])) {
                SortSwapLineValues(lines[i], lines[i + 1]);
                exchanged = true;
            }
        if (!exchanged)
            break;
    }
}

}  // namespace

void SortLinesByCode(DocumentLines& lines)
{
    // The stated return type matters: without it the lambda would copy a string for each
    // comparison.
    SortDocumentLines(lines, [](const DocumentLine& line) -> const std::string& { return line.Code; });
}

void SortLinesByDescription(DocumentLines& lines)
{
    SortDocumentLines(lines, [](const DocumentLine& line) -> const std::string& { return line.Description; });
}

bool ReplaceLineVatCodes(DocumentDraft& draft, const std::string& code)
{
    if (code.empty())
        return false;
    for (int i = 1; i <= kDraftLineCount; ++i)
        draft.Lines[i].VatCode = code;
    // Runs once, after the loop, so the summary never mixes old and new codes.
    RecomputeVatSummary(draft);
    return true;
}

bool InsertEmptyLine(DocumentLines& lines, int at)
{
    if (at < 1 || at > kDraftLineCount || lines[kDraftLineCount].InUse())
        return false;
    for (int i = kDraftLineCount; i >= at + 1; --i) {
        // The assignment below replaces the whole line, so the key of this position is set aside
        // and put back.
        std::string key = std::move(lines[i].MovementKey);
        lines[i] = lines[i - 1];
        lines[i].MovementKey = std::move(key);
    }
    std::string key = std::move(lines[at].MovementKey);
    lines[at] = DocumentLine{};
    lines[at].MovementKey = std::move(key);
    return true;
}

std::vector<VatCodeRecord> DeductibleVatCodes()
{
    std::vector<VatCodeRecord> codes;
    for (int slot = 0; slot < kVatSlots; ++slot) {
        // A slot that cannot be read is left out of the offer, like an empty or non-deductible
        // one.
        ArchiveRead<VatCodeRecord> read = VatCodeBySlot(HandleCiva, slot);
        if (read.found() && !read.record->Code.empty() && read.record->NonDeductible == 0)
            codes.push_back(std::move(*read.record));
    }
    // In the order of the codes (the table's code index), not of the slots.
    std::stable_sort(codes.begin(), codes.end(),
                     [](const VatCodeRecord& a, const VatCodeRecord& b) { return a.Code < b.Code; });
    return codes;
}

DocumentVatTable LoadDocumentVatTable(int firstPosition)
{
    DocumentVatTable table;
    const auto records = ReadVatCodeTable(firstPosition);
    for (int slot = 0; slot < kVatSlots; ++slot) {
        // Skipped slots stay empty and are not closed up, so a slot keeps the index it has in the
        // archive table.
        if (!records[slot] || records[slot]->Code.empty())
            continue;
        table.CodeOfSlot[slot] = records[slot]->Code;
        table.RateOfSlot[slot] = Currency::FromDouble(records[slot]->Rate);
    }
    return table;
}

bool PlaceVatCode(DocumentVatTable& table, const std::string& code, int row, Currency rate,
                  const std::vector<std::string>& named)
{
    if (code.empty()) return false;
    for (int s = 0; s < kVatSlots; ++s)
        if (table.CodeOfSlot[s] == code) {
            table.RateOfSlot[s] = rate;
            return true;
        }
    // An empty slot also counts as unnamed unless the list holds an empty text.
    auto unnamed = [&](int s) {
        return std::find(named.begin(), named.end(), table.CodeOfSlot[s]) == named.end();
    };
    int place = -1;
    // Tries the code's own row first; -1 stands for an unknown row. If row 3 holds a code the
    // lines name and slot 5 is the first empty one, the code goes to 5. Each later loop runs only
    // while no place has been found, and an unnamed code is replaced only when no slot is empty.
    if (row >= 0 && row < kVatSlots && (table.CodeOfSlot[row].empty() || unnamed(row))) place = row;
    for (int s = 0; place < 0 && s < kVatSlots; ++s)
        if (table.CodeOfSlot[s].empty()) place = s;
    for (int s = 0; place < 0 && s < kVatSlots; ++s)
        if (unnamed(s)) place = s;
    if (place < 0) return false;
    table.CodeOfSlot[place] = code;
    table.RateOfSlot[place] = rate;
    return true;
}

bool TakeVatCodeFromTable(DocumentVatTable& table, const std::string& code, const std::vector<std::string>& named)
{
    const QString typed = QString::fromStdString(code).trimmed();
    if (typed.isEmpty()) return false;
    // The lookup changes the shared status, so it is saved and restored, and callers still see the
    // result of their own last operation.
    const int status = ArchiveStatus;
    const ArchiveRead<VatCodeRecord> read = VatCodeByCode(HandleCiva, typed);
    ArchiveStatus = status;
    bool isSlot = false;
    // The key of the record read gives its row; a key that is no number leaves the row unknown.
    const int row = QString::fromStdString(read.key).toInt(&isSlot);
    if (!read.found() || read.record->Code.empty()) return false;
    // Placed as the lines spell it: the summary matches them by it.
    return PlaceVatCode(table, code, isSlot ? row : -1, Currency::FromDouble(read.record->Rate), named);
}

bool TakeVatCodesFromTable(DocumentVatTable& table, const std::vector<std::string>& codes)
{
    const DocumentVatTable before = table;
    for (const std::string& code : codes)
        if (!code.empty()) TakeVatCodeFromTable(table, code, codes);
    // Compares whole tables because a successful placement may have written the same rate again,
    // which is no change.
    return !(table == before);
}

// Codes repeat when several lines share one, and skipped lines leave no gap, so a position in the
// result is not a line number.
std::vector<std::string> VatCodesOfLines(const DocumentLines& lines)
{
    std::vector<std::string> codes;
    for (int i = 1; i <= kDraftLineCount; ++i)
        if (lines[i].InUse() && !lines[i].IsTextLine() && !lines[i].VatCode.empty())
            codes.push_back(lines[i].VatCode);
    return codes;
}

// The result is a position in codes. It equals the line number only if the caller passes one entry
// per line, with empty texts for lines to skip.
int FirstVatCodeOutsideTable(const DocumentVatTable& table, const std::vector<std::string>& codes)
{
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i].empty()) continue;
        if (std::find(table.CodeOfSlot.begin(), table.CodeOfSlot.end(), codes[i]) == table.CodeOfSlot.end())
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int ClampFirstRow(int firstLine) { return std::clamp(firstLine, 1, kDraftMaxFirstRow); }

std::string DiscountText(std::int16_t percent)
{
    if (percent == 0)
        return "";
    if (percent > 0)
        return "+" + std::to_string(percent);
    // A negative number brings its own minus sign; only the plus has to be added.
    return std::to_string(percent);
}
