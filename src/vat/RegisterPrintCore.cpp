/*
 * Lays out the monthly purchase, sales and takings VAT registers as a list of print steps, without
 * touching a printer or an archive. Each Compose function copies the VAT slots with zeroed sums,
 * opens a pager, and goes once through the year's rows, printing those of the month while adding
 * them to the slots. The closing total and the summary by rate are then printed from those sums.
 * The pager appends to the result and holds the sheet number and the line count, which the row
 * code must advance itself. The last functions split the steps into pages and interpret the
 * final-print counters.
 */
#include "vat/RegisterPrintCore.h"

#include <QRegularExpression>

#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"

namespace {

// Rules are drawn with the macron, repeated to the wanted width.
const QChar kRegisterMacron(0x00AF);

QString RegisterBlanks(int n)
{
    // A negative count is treated as none.
    return QString(n > 0 ? n : 0, QLatin1Char(' '));
}

QString RegisterMacrons(int n)
{
    return QString(n, kRegisterMacron);
}

// Right in n. A longer text (an amount that does not fit) is kept whole,
// after a blank that keeps it apart from the column before.
QString RegisterRightIn(const QString& text, int n)
{
    // With n = 10, "1234567.00" fits exactly, while "12345678.00" has 11 characters and comes out
    // as 12, pushing the rest of the line two places to the right.
    if (text.size() > n)
        return QLatin1Char(' ') + text;
    return text.rightJustified(n, QLatin1Char(' '));
}

// Left in n; a longer text (names and descriptions only) is cut to n.
QString RegisterLeftCut(const QString& text, int n)
{
    return text.leftJustified(n, QLatin1Char(' '), true);
}

// Left in n; a longer text is kept whole (dates, numbers).
QString RegisterLeftKeep(const QString& text, int n)
{
    return text.leftJustified(n, QLatin1Char(' '), false);
}

// A number with its sign place: a leading blank for a positive number.
QString RegisterWithSign(double v)
{
    return Str(v);
}

// A number without sign place.
QString RegisterWithoutSign(double v)
{
    QString s = Str(v);
    // Str(22) gives " 22", which becomes "22"; a negative number starts with its minus and stays
    // as it is.
    if (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    return s;
}

// Zero gives an empty text, so the column stays blank instead of showing 0.00.
QString RegisterAmountText(Currency v, const char* mask)
{
    return v.IsZero() ? QString() : Format(v, QString::fromLatin1(mask));
}

// Summary amounts are grouped by thousands. The flag decides whether a zero is left blank or
// printed as 0.00.
QString RegisterSummaryAmount(Currency v, bool emptyWhenZero)
{
    if (emptyWhenZero && v.IsZero())
        return QString();
    return Format(v, QStringLiteral("###,###,##0.00"));
}

// The stored rate is text and is read by value: "22" prints as 22, while an empty or zero rate
// leaves the column blank.
QString RegisterRateText(const std::string& rateText)
{
    const double rate = Val(QString::fromStdString(rateText));
    return rate == 0 ? QString() : RegisterWithoutSign(rate);
}

// Stored amounts are doubles. They become Currency before they are added or tested for zero, so
// all the sums here run in Currency.
Currency RegisterMoney(double v)
{
    return Currency::FromDouble(v);
}

// Adds the row's amounts to every slot of its code (compared ignoring case);
// a row without a code adds to none.
void RegisterAddToSlots(RegisterVatSlots& vatSlots, const std::string& code, double taxable, double tax)
{
    if (code.empty())
        return;
    const QString c = QString::fromStdString(code);
    for (RegisterVatSlot& slot : vatSlots) {
        if (slot.code.isEmpty() || slot.code.compare(c, Qt::CaseInsensitive) != 0)
            continue;
        slot.taxable += RegisterMoney(taxable);
        slot.tax += RegisterMoney(tax);
    }
}

// The note stays empty in three cases: the row has no code, no lookup was supplied, or the lookup
// finds nothing.
QString RegisterNoteOf(const RegisterVatNote& vatNote, const std::string& code)
{
    if (code.empty() || !vatNote)
        return QString();
    const std::optional<QString> note = vatNote(code);
    return note ? *note : QString();
}

// The page frame shared by the three prints: the heading block, the line
// count and the sheet number.
class RegisterPager {
public:
    // Options, company and result are kept by reference and must outlive the pager. The title and
    // the column headings are its own.
    RegisterPager(const RegisterPrintOptions& options, const RegisterCompanyLines& company,
                  RegisterPrintResult& result, int heavyWidth, QString title, QStringList columnHeadings)
        : options_(options), company_(company), result_(result), heavy_(RegisterMacrons(heavyWidth)),
          title_(std::move(title)), columnHeadings_(std::move(columnHeadings)), sheet_(options.firstSheet)
    {
    }

    // Does not touch count: whoever prints lines that matter for the page break adds them to
    // count.
    void line(const QString& text) { result_.steps.push_back({RegisterPrintStep::Line, text}); }
    // A notice travels in the step list at the point where it arose, but it is not a printed line
    // and takes no room on the page.
    void notice(const QString& text) { result_.steps.push_back({RegisterPrintStep::Notice, text}); }
    void newPage() { result_.steps.push_back({RegisterPrintStep::NewPage, QString()}); }
    void topBlankLines()
    {
        for (int i = 0; i < options_.topBlankLines; ++i)
            line(QString());
    }

    const QString& heavy() const { return heavy_; }
    // Seven is the fixed size of companyBlock. With two column headings the heading takes 9 lines,
    // with one it takes 8.
    int headingSize() const { return 7 + int(columnHeadings_.size()); }

    // The sheet number shares the line with the company name, so switching the company lines off
    // removes both. With the year, the name is cut or padded to 84 and followed by, for example,
    // "2024/3". Without it, the name takes 88 and the number follows with its sign place.
    QString nameLine() const
    {
        if (!options_.companyLines)
            return QString();
        const QString& name = company_.name;
        if (!options_.sheetNumbering)
            return name;
        if (options_.sheetWithYear)
            return RegisterLeftCut(name, 84) + options_.year + QLatin1Char('/') +
                   Format(static_cast<long long>(sheet_), QStringLiteral("###"));
        return RegisterLeftCut(name, 88) + RegisterWithSign(sheet_);
    }

    // Heavy rule, title, the four company lines, heavy rule.
    void companyBlock()
    {
        line(heavy_);
        line(title_);
        line(nameLine());
        // Lines that are switched off are still printed, as blanks, so the block keeps the seven
        // lines headingSize relies on.
        line(options_.companyLines ? company_.address : QString());
        line(options_.companyLines ? company_.city : QString());
        line(options_.companyLines ? QStringLiteral("P.IVA ") + company_.vatNumber : QString());
        line(heavy_);
    }

    void headingBlock()
    {
        companyBlock();
        for (const QString& h : columnHeadings_)
            line(h);
    }

    // Emits no NewPage step, because printing starts on a page that is already there. The count is
    // set outright: 3 blank lines and two column headings make 3 + 9 = 12.
    void firstPage()
    {
        topBlankLines();
        headingBlock();
        count = options_.topBlankLines + headingSize();
    }

    // A new page with its top: blank lines, the next sheet number.
    void startPage()
    {
        // The sheet number moves on before the caller prints the heading, so the heading shows the
        // new number. The count is left alone; breakIfDue sets it again after its own heading.
        newPage();
        topBlankLines();
        if (options_.sheetNumbering)
            ++sheet_;
    }

    void breakIfDue()
    {
        // Checked after a whole entry, so an entry is not split between pages. With 60 rows per
        // page, a count of 60 goes on and 61 breaks. A numbered row adds up to 4 lines, so a page
        // can reach 64 before the closing rule.
        if (count <= options_.rowsPerPage)
            return;
        line(heavy_);
        startPage();
        headingBlock();
        count = options_.topBlankLines + headingSize();
    }

    // Lines used on the current page, as far as the page break is concerned. It is public because
    // the row printing code advances it.
    int count = 0;

private:
    const RegisterPrintOptions& options_;
    const RegisterCompanyLines& company_;
    RegisterPrintResult& result_;
    QString heavy_;
    QString title_;
    QStringList columnHeadings_;
    // Number of the sheet being printed. It starts at the first sheet chosen and advances only
    // when sheet numbering is on.
    int sheet_;
};

QString RegisterTitle(int blanks, const char* name, const char* monthLabel, const RegisterPrintOptions& o)
{
    return RegisterBlanks(blanks) + QString::fromUtf8(name) + QString::fromUtf8(monthLabel) + MonthName(o.month) +
           QStringLiteral("  Anno: ") + o.year;
}

QString RegisterMonthKey(int month)
{
    // March gives "03". The rows hold the month as two-digit text and are compared as text, so the
    // leading zero is needed.
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

// The state of the numbered entries of the purchase and sales registers.
struct RegisterEntryState {
    // Last progressive number assigned; it is shared by the rows of one entry.
    int progressive = 0;
    // Protocol or invoice number of the row before. The initial "0" makes a first row with a real
    // number open with a separator, yet raises no gap notice, since that needs a previous value
    // above zero.
    QString previous = QStringLiteral("0");
};

// Separator, entry lines or continuation, as the numbered registers print a
// row; returns nothing, updates count and progressive.
void RegisterNumberedOutput(RegisterPager& pager, RegisterEntryState& state, const QString& number,
                            bool outsideVat, const QString& first, const QString& second,
                            const QString& continuation, const QString& separator)
{
    // A change of number closes the entry before it. After a row without a number, no separator is
    // printed here.
    if (!state.previous.isEmpty() && state.previous != number) {
        pager.line(separator);
        pager.count += 1;
    }
    // A row with an amount outside VAT is printed as a full entry with its own closing separator,
    // even when it repeats the previous number, and it keeps its own progressive.
    if (outsideVat) {
        pager.line(first);
        pager.line(second);
        pager.line(separator);
        pager.count += 3;
    } else if (state.previous != number) {
        pager.line(first);
        pager.line(second);
        pager.count += 2;
    } else {
        pager.line(continuation);
        pager.count += 1;
        // Takes back the step made by RegisterTakeNumberedRow, so rows of one document share a
        // progressive. Starting from 0, protocols 5, 5, 6 go to 1, to 2 and back to 1, then to 2.
        // The first line composed with the temporary 2 is not printed.
        state.progressive -= 1;
    }
}

// The gap notice between two numbers of the numbering (protocol or invoice).
void RegisterGapNotice(RegisterPager& pager, const RegisterEntryState& state, const QString& number,
                       const char* caption)
{
    const double current = Val(number);
    const double before = Val(state.previous);
    // From 5 to 6 is silent, while 5 to 8 is noticed, and so is 8 to 5, since anything but the
    // next number counts. A number whose value is zero, on either side, gives no notice.
    if (current != 0 && before > 0 && state.previous != number && current != before + 1)
        pager.notice(QString::fromUtf8(caption) + RegisterWithSign(before) + QLatin1Char('-') +
                     RegisterWithSign(current));
}

// Amount columns shared by the second entry line and the continuation line,
// from column 37 on.
QString PurchaseRegisterAmountColumns(const QString& taxable, const QString& rate, const QString& tax,
                                      const QString& total, const QString& note, const QString& outside)
{
    // The widths add up to 62. After the 36 columns of blanks or name that precede them, they end
    // at 98, the width of the purchase rules; a change here must keep that sum.
    return RegisterRightIn(taxable, 10) + QStringLiteral("  ") + RegisterLeftKeep(rate, 4) + RegisterRightIn(tax, 10) +
           RegisterRightIn(total, 10) + QLatin1Char(' ') + RegisterLeftCut(note, 15) + RegisterRightIn(outside, 10);
}

QString SalesRegisterAmountColumns(const QString& taxable, const QString& rate, const QString& tax,
                                   const QString& total, const QString& note, const QString& outside)
{
    // One blank fewer before the rate than in the purchases, and the rate set to the right: 61
    // columns, which with the 36 before them make the 97 of the sales rules.
    return RegisterRightIn(taxable, 10) + QLatin1Char(' ') + RegisterRightIn(rate, 4) + RegisterRightIn(tax, 10) +
           RegisterRightIn(total, 10) + QLatin1Char(' ') + RegisterLeftCut(note, 15) + RegisterRightIn(outside, 10);
}

// What a purchase or sales row prints alike in both registers. Taking the row
// adds it to the VAT sums, the progressive number and the total outside VAT.
struct RegisterNumberedRow {
    QString name;
    QString columns;
    // Set by a nonzero amount outside VAT; it selects the form with its own closing separator.
    bool outsideVat = false;
};

using RegisterAmountColumns = QString (*)(const QString&, const QString&, const QString&, const QString&,
                                          const QString&, const QString&);

// Must be called exactly once for each row of the month, as it both composes the columns and adds
// to the running sums. The account code is passed separately because the two row types name it
// differently: supplier in one, customer in the other.
template <typename Row>
RegisterNumberedRow RegisterTakeNumberedRow(const Row& row, const std::string& accountCode,
                                            const RegisterAccountLookup& accountName, const RegisterVatNote& vatNote,
                                            RegisterAmountColumns amountColumns, RegisterPrintResult& result,
                                            RegisterEntryState& state)
{
    RegisterNumberedRow out;
    // A row with an account takes its name from the lookup alone. The row's own description is
    // used only when there is no account code, not when the lookup comes back empty.
    if (!accountCode.empty())
        out.name = accountName ? accountName(accountCode) : QString();
    else
        out.name = QString::fromStdString(row.Description);
    const Currency taxable = RegisterMoney(row.Taxable);
    const Currency tax = RegisterMoney(row.VatAmount);
    const Currency outside = RegisterMoney(row.NonVatAmount);
    // The total column is worked out as taxable plus tax; the amount outside VAT stays in its own
    // column and is not part of it.
    out.columns = amountColumns(RegisterAmountText(taxable, "######0.00"), RegisterRateText(row.VatRate),
                                RegisterAmountText(tax, "######0.00"), RegisterAmountText(taxable + tax, "######0.00"),
                                RegisterNoteOf(vatNote, row.VatCode), RegisterAmountText(outside, "#####0.00"));
    out.outsideVat = !outside.IsZero();

    RegisterAddToSlots(result.vatSlots, row.VatCode, row.Taxable, row.VatAmount);
    // Advanced before the caller composes the first line, which therefore already shows this row's
    // number.
    state.progressive += 1;
    result.outsideVatTotal += outside;
    return out;
}

// Prints a taken row under its first line, notes a gap in the numbering and
// breaks the page when due.
void RegisterPrintNumberedRow(RegisterPager& pager, RegisterEntryState& state, const QString& number,
                              const RegisterNumberedRow& row, const QString& first, const QString& separator,
                              const char* gapCaption)
{
    // Six blanks and a name cut to 30 make the same 36 columns that the continuation leaves blank,
    // so the amounts line up in both forms.
    const QString second = RegisterBlanks(6) + RegisterLeftCut(row.name, 30) + row.columns;
    const QString continuation = RegisterBlanks(36) + row.columns;
    // The output and the gap check both compare with the previous number, so it may be replaced
    // only after them. The page break comes last, when the entry is complete.
    RegisterNumberedOutput(pager, state, number, row.outsideVat, first, second, continuation, separator);
    RegisterGapNotice(pager, state, number, gapCaption);
    state.previous = number;
    pager.breakIfDue();
}

// The caption and the amount take 7 + 10 = 17 columns, the length of the rule beneath. With 81
// blanks they end at column 98, with 80 at 97. These lines are not added to the page count.
void RegisterClosingLines(RegisterPager& pager, int blanks, Currency total)
{
    pager.line(pager.heavy());
    pager.line(RegisterBlanks(blanks) + QStringLiteral("Totale:") +
               RegisterRightIn(Format(total, QStringLiteral("######0.00")), 10));
    pager.line(RegisterBlanks(blanks) + RegisterMacrons(17));
}

// Codes, rates and descriptions are kept and only the sums are cleared, in a copy. The caller's
// table stays unchanged, and composing twice does not add up twice.
RegisterVatSlots RegisterEmptySums(const RegisterVatSlots& vatSlots)
{
    RegisterVatSlots out = vatSlots;
    for (RegisterVatSlot& s : out) {
        s.taxable = Currency();
        s.tax = Currency();
    }
    return out;
}

}  // namespace

// An empty text means the print may go on. A first sheet of zero matters only when sheets are
// numbered.
QString RegisterPrintRefusal(const RegisterPrintOptions& options)
{
    if (options.sheetNumbering && options.firstSheet == 0)
        return QStringLiteral("Il numero di pagina iniziale non può essere zero");
    return QString();
}

RegisterPrintResult ComposePurchaseRegister(const RegisterPrintOptions& options,
                                            const RegisterCompanyLines& company,
                                            const std::vector<PurchaseVatRecord>& rows,
                                            const RegisterVatSlots& vatSlots,
                                            const RegisterAccountLookup& accountName,
                                            const RegisterVatNote& vatNote)
{
    // Declared before the pager, which writes into it by reference.
    RegisterPrintResult result;
    result.vatSlots = RegisterEmptySums(vatSlots);
    RegisterPager pager(
        options, company, result, 98, RegisterTitle(23, "REGISTRO IVA ACQUISTI ", "   Mese: ", options),
        {QStringLiteral("N.    Data Reg.   N.Prot. Data doc.   N.doc.                                              Importi "),
         QStringLiteral("Ragione sociale/Descrizione         Imponibile Aliq.  Imposta     Totale Note           fuori iva")});
    const QString separator(98, QLatin1Char('-'));
    pager.firstPage();

    RegisterEntryState state;
    // One less, because taking a row adds one first: with a first number of 120 the state starts
    // at 119 and the first entry prints 00120. A month without rows therefore ends with 119 as its
    // last progressive.
    state.progressive = options.firstProgressive - 1;
    const std::string monthKey = RegisterMonthKey(options.month).toStdString();
    for (const PurchaseVatRecord& row : rows) {
        StayAlive();   // a long operation's windows drawn through a busy month
        // The rows cover the whole year in date order; those of other months leave sums and
        // numbering untouched.
        if (row.Month != monthKey)
            continue;
        const RegisterNumberedRow taken = RegisterTakeNumberedRow(
            row, row.SupplierCode, accountName, vatNote, PurchaseRegisterAmountColumns, result, state);
        const QString protocol = QString::fromStdString(row.Protocol);
        // Only the numeric value of the protocol is printed, while entries are told apart by its
        // full text.
        const QString protocolText = Format(static_cast<long long>(Val(protocol)), QStringLiteral("#####"));

        // The fixed parts take 38 columns, so the document number starts under its heading. Being
        // last, it can have any length without moving another column.
        const QString first = Format(static_cast<long long>(state.progressive), QStringLiteral("00000")) +
                              QLatin1Char(' ') + RegisterLeftKeep(QString::fromStdString(row.RegistrationDate), 10) +
                              RegisterRightIn(protocolText, 6) + RegisterBlanks(4) +
                              RegisterLeftKeep(QString::fromStdString(row.InvoiceDate), 10) + QStringLiteral("  ") +
                              QString::fromStdString(row.InvoiceNumber);
        RegisterPrintNumberedRow(pager, state, protocol, taken, first, separator, "Salto protocollo dal numero:");
    }
    result.lastProgressive = state.progressive;

    RegisterClosingLines(pager, 81, result.outsideVatTotal);

    // The summary by VAT code, on a page of its own.
    pager.startPage();
    pager.companyBlock();
    pager.line(QStringLiteral("  "));
    const QString light = RegisterMacrons(50);
    // Called once for ordinary and once for non-deductible VAT, each time with its own totals.
    // Zero amounts print as 0.00 in the first and as blanks in the second.
    auto vatSection = [&](const char* caption, bool nonDeductible) {
        pager.line(QString::fromUtf8(caption));
        pager.line(QStringLiteral("Aliquota             Imponibile       Imposta"));
        const bool emptyZero = nonDeductible;
        Currency sumTaxable, sumTax;
        for (const RegisterVatSlot& s : result.vatSlots) {
            // Slots without a rate are left to the exempt section further down; the others go to
            // the section that matches their non-deductible share.
            if (s.rate == 0 || (s.nonDeductible > 0) != nonDeductible)
                continue;
            if (s.taxable.IsZero() && s.tax.IsZero())
                continue;
            // Four columns of rate and 13 blanks make 17. The two amounts then end at columns 31
            // and 45, under the ends of their captions.
            pager.line(RegisterLeftKeep(RegisterWithoutSign(s.rate), 4) + RegisterBlanks(13) +
                       RegisterRightIn(RegisterSummaryAmount(s.taxable, emptyZero), 14) +
                       RegisterRightIn(RegisterSummaryAmount(s.tax, emptyZero), 14));
            sumTaxable += s.taxable;
            sumTax += s.tax;
        }
        pager.line(light);
        pager.line(RegisterBlanks(17) + RegisterRightIn(RegisterSummaryAmount(sumTaxable, emptyZero), 14) +
                   RegisterRightIn(RegisterSummaryAmount(sumTax, emptyZero), 14));
        pager.line(light);
    };
    vatSection("IVA NORMALE", false);
    pager.line(QStringLiteral("  "));
    pager.line(QStringLiteral("  "));
    vatSection("IVA INDETRAIBILE", true);
    pager.line(QStringLiteral("  "));
    pager.line(QStringLiteral("  "));
    pager.line(QStringLiteral("ESENTE - NON SOGGETTO"));
    pager.line(QStringLiteral("Articolo           Imponibile  "));
    Currency exempt;
    for (const RegisterVatSlot& s : result.vatSlots) {
        // Without a rate there is no tax to show, so only the taxable amount decides whether the
        // slot appears, listed by its description.
        if (s.rate != 0 || s.taxable.IsZero())
            continue;
        pager.line(RegisterLeftCut(s.description, 15) + RegisterRightIn(RegisterSummaryAmount(s.taxable, false), 14));
        exempt += s.taxable;
    }
    pager.line(light);
    pager.line(RegisterBlanks(15) + RegisterRightIn(RegisterSummaryAmount(exempt, true), 14));
    pager.line(light);
    return result;
}

RegisterPrintResult ComposeSalesRegister(const RegisterPrintOptions& options,
                                         const RegisterCompanyLines& company,
                                         const std::vector<SalesVatRecord>& rows,
                                         const RegisterVatSlots& vatSlots,
                                         const RegisterAccountLookup& accountName,
                                         const RegisterVatNote& vatNote)
{
    RegisterPrintResult result;
    result.vatSlots = RegisterEmptySums(vatSlots);
    // With the year, the invoice number is followed by "/2024 " instead of a single blank, which
    // moves the date five columns to the right; the heading follows.
    const QString heading1 =
        options.invoiceWithYear
            ? QStringLiteral("N.    Data reg.   Fatt.      Data                                                        Importi  ")
            : QStringLiteral("N.    Data reg.   Fatt. Data                                                             Importi  ");
    RegisterPager pager(
        options, company, result, 97, RegisterTitle(23, "REGISTRO IVA VENDITE ", "   Mese: ", options),
        {heading1,
         QStringLiteral("      Ragione sociale/Descrizione   Imponibile Aliq.  Imposta    Totale Note            fuori iva")});
    const QString separator(97, QLatin1Char('-'));
    pager.firstPage();

    RegisterEntryState state;
    state.progressive = options.firstProgressive - 1;
    const std::string monthKey = RegisterMonthKey(options.month).toStdString();
    for (const SalesVatRecord& row : rows) {
        StayAlive();   // a long operation's windows drawn through a busy month
        if (row.Month != monthKey)
            continue;
        const RegisterNumberedRow taken = RegisterTakeNumberedRow(
            row, row.CustomerCode, accountName, vatNote, SalesRegisterAmountColumns, result, state);
        const QString number = QString::fromStdString(row.InvoiceNumber);
        const double numberValue = Val(number);
        // An invoice number without a numeric value leaves its column blank.
        const QString numberText = numberValue == 0 ? QString() : RegisterWithoutSign(numberValue);

        // A row without an invoice number does not get a bare "/" and year.
        const bool longForm = options.invoiceWithYear && !row.InvoiceNumber.empty();
        const QString first = Format(static_cast<long long>(state.progressive), QStringLiteral("00000")) +
                              QLatin1Char(' ') + RegisterLeftKeep(QString::fromStdString(row.RegistrationDate), 10) +
                              QStringLiteral("  ") + RegisterRightIn(numberText, 5) +
                              (longForm ? QStringLiteral("/") + options.year + QLatin1Char(' ') : QStringLiteral(" ")) +
                              QString::fromStdString(row.InvoiceDate);
        RegisterPrintNumberedRow(pager, state, number, taken, first, separator, "Salto fattura dal numero:");
    }
    result.lastProgressive = state.progressive;

    RegisterClosingLines(pager, 80, result.outsideVatTotal);

    // Keeps the totals together: with 60 rows per page, a count of 45 still prints them here and
    // 46 moves them to a new page. The closing lines just printed are not in the count.
    if (pager.count > options.rowsPerPage - 15) {
        pager.startPage();
        pager.companyBlock();
        pager.line(QString());
    }
    pager.line(QStringLiteral("T O T A L I"));
    pager.line(QStringLiteral("Aliquota             Imponibile       Imposta"));
    Currency grandTaxable, grandTax;
    for (const RegisterVatSlot& s : result.vatSlots) {
        // A slot is left out only when both sums are zero, so a tax without a taxable amount still
        // shows.
        if (s.taxable.IsZero() && s.tax.IsZero())
            continue;
        // Both forms take 17 columns, so the amounts line up whether the slot is named by its rate
        // or, lacking one, by its description.
        const QString head = s.rate != 0 ? RegisterLeftKeep(RegisterWithoutSign(s.rate), 4) + RegisterBlanks(13)
                                         : RegisterLeftCut(s.description, 17);
        pager.line(head + RegisterRightIn(RegisterSummaryAmount(s.taxable, true), 14) +
                   RegisterRightIn(RegisterSummaryAmount(s.tax, true), 14));
        grandTaxable += s.taxable;
        grandTax += s.tax;
    }
    const QString light = RegisterMacrons(50);
    pager.line(light);
    pager.line(RegisterBlanks(17) + RegisterRightIn(RegisterSummaryAmount(grandTaxable, true), 14) +
               RegisterRightIn(RegisterSummaryAmount(grandTax, true), 14));
    pager.line(light);
    return result;
}

RegisterPrintResult ComposeTakingsRegister(const RegisterPrintOptions& options,
                                           const RegisterCompanyLines& company,
                                           const std::vector<TakingsVatRecord>& rows,
                                           const RegisterVatSlots& vatSlots,
                                           const RegisterVatNote& vatNote)
{
    // Takings carry no protocol or invoice number, so there is no entry state here: each row is a
    // single line, without gap notices, and lastProgressive is not set.
    RegisterPrintResult result;
    result.vatSlots = RegisterEmptySums(vatSlots);
    RegisterPager pager(
        options, company, result, 97, RegisterTitle(17, "REGISTRO IVA CORRISPETTIVI  ", " Mese: ", options),
        {QStringLiteral("Data   Descrizione                  Imponibile Aliq. Imposta    Totale  Note            Fuori Iva")});
    pager.firstPage();

    const std::string monthKey = RegisterMonthKey(options.month).toStdString();
    for (const TakingsVatRecord& row : rows) {
        StayAlive();   // a long operation's windows drawn through a busy month
        if (row.Month != monthKey)
            continue;
        const Currency taxable = RegisterMoney(row.Taxable);
        const Currency tax = RegisterMoney(row.VatAmount);
        const Currency outside = RegisterMoney(row.NonVatAmount);
        const QString key = QString::fromStdString(row.RegistrationDateKey);
        // The key begins with the year, so "20240315" prints as 15/03.
        const QString date = key.mid(6, 2) + QLatin1Char('/') + key.mid(4, 2);
        const QString note = RegisterNoteOf(vatNote, row.VatCode);
        RegisterAddToSlots(result.vatSlots, row.VatCode, row.Taxable, row.VatAmount);

        pager.line(RegisterLeftKeep(date, 5) + QStringLiteral("  ") +
                   RegisterLeftCut(QString::fromStdString(row.Description), 30) +
                   RegisterRightIn(RegisterAmountText(taxable, "######0.00"), 9) + QStringLiteral("  ") +
                   RegisterLeftKeep(RegisterRateText(row.VatRate), 4) +
                   RegisterRightIn(RegisterAmountText(tax, "######0.00"), 9) +
                   RegisterRightIn(RegisterAmountText(taxable + tax, "#####0.00"), 10) + QStringLiteral("  ") +
                   RegisterLeftCut(note, 15) + RegisterRightIn(RegisterAmountText(outside, "#####0.00"), 10));
        result.outsideVatTotal += outside;
        // One line is printed for each row, so one is counted before the break is checked.
        pager.count += 1;
        pager.breakIfDue();
    }

    RegisterClosingLines(pager, 80, result.outsideVatTotal);

    // The limit here is fixed and does not follow rowsPerPage: a count of 50 prints the totals on
    // this page, 51 on a new one.
    if (pager.count > 50) {
        pager.startPage();
        pager.companyBlock();
    }
    pager.line(QStringLiteral("T O T A L I"));
    pager.line(QStringLiteral("Aliquota             Imponibile       Imposta        Totale"));
    Currency grandTaxable, grandTax;
    for (const RegisterVatSlot& s : result.vatSlots) {
        if (s.taxable.IsZero())
            continue;
        const QString head = s.rate != 0 ? RegisterLeftKeep(RegisterWithoutSign(s.rate), 4) + RegisterBlanks(13)
                                         : RegisterLeftCut(s.description, 17);
        // Three amounts of 14 after the 17 of the head end at column 59, as the caption does. A
        // zero tax is left blank, while the other two are printed in full.
        pager.line(head + RegisterRightIn(RegisterSummaryAmount(s.taxable, false), 14) +
                   RegisterRightIn(RegisterSummaryAmount(s.tax, true), 14) +
                   RegisterRightIn(RegisterSummaryAmount(s.taxable + s.tax, false), 14));
        grandTaxable += s.taxable;
        grandTax += s.tax;
    }
    const QString light = RegisterMacrons(65);
    pager.line(light);
    pager.line(RegisterBlanks(17) + RegisterRightIn(RegisterSummaryAmount(grandTaxable, true), 14) +
               RegisterRightIn(RegisterSummaryAmount(grandTax, true), 14) +
               RegisterRightIn(RegisterSummaryAmount(grandTaxable + grandTax, false), 14));
    pager.line(light);
    return result;
}

std::vector<QStringList> RegisterPrintPages(const RegisterPrintResult& result)
{
    // Starts with one page, because the first has no NewPage step before it; an empty result
    // therefore still gives one empty page. Notices are left out of the pages.
    std::vector<QStringList> pages(1);
    for (const RegisterPrintStep& step : result.steps) {
        if (step.kind == RegisterPrintStep::NewPage)
            pages.emplace_back();
        else if (step.kind == RegisterPrintStep::Line)
            pages.back().append(step.text);
    }
    return pages;
}

QString RegisterLastPrintedMonthName(const QString& monthKey)
{
    // A blank key means no month is recorded and gives an empty name; "03" gives the name of month
    // 3.
    return monthKey.trimmed().isEmpty() ? QString() : MonthName(int(Val(monthKey)));
}

std::optional<RegisterPendingWords> ParseRegisterPendingWords(const QString& data)
{
    // Three parts separated by semicolons: the month without leading zero, the last progressive,
    // and either "-" or 64 lowercase hexadecimal digits. "3;120;-" is accepted and "03;120;-" is
    // not. Seven digits at most keep the number within an int, so the conversions below cannot
    // overflow.
    static const QRegularExpression shape(QStringLiteral("^(1[0-2]|[1-9]);(0|[1-9][0-9]{0,6});(-|[0-9a-f]{64})$"));
    const QRegularExpressionMatch m = shape.match(data);
    if (!m.hasMatch()) return std::nullopt;
    RegisterPendingWords words;
    words.month = m.captured(1).toInt();
    words.lastProgressive = m.captured(2).toInt();
    words.digest = m.captured(3).toLatin1();
    return words;
}

// An empty text means the counter does not contradict the pending print. For pending month 3 with
// last number 120, a counter at "02" gives nothing, "05" gives the first message, "03" with 118
// gives the second, and "03" with 120 gives nothing.
QString RegisterPendingSuperseded(const RegisterFinalMark& current, const RegisterPendingWords& words)
{
    const int recorded = current.monthKey.trimmed().isEmpty() ? 0 : int(Val(current.monthKey));
    // A blank or out-of-range month counts as nothing recorded, and an earlier month does not
    // stand against the pending one.
    if (recorded < 1 || recorded > 12 || recorded < words.month) return QString();
    // Which was printed first is not known (an earlier month may have been
    // printed again after a later one): only what the counter holds is said.
    if (recorded > words.month)
        return QStringLiteral("il registro risulta stampato in definitiva fino a ") + MonthName(recorded);
    // Only the same month gets this far, so the last number alone tells whether the counter
    // belongs to the pending print.
    if (current.progressive != words.lastProgressive)
        return QStringLiteral("il mese di ") + MonthName(recorded) +
               QStringLiteral(" risulta registrato con un altro ultimo numero progressivo (%1)").arg(current.progressive);
    return QString();
}

bool RegisterMarkGoesBack(const RegisterFinalMark& current, const QString& monthKey)
{
    // With "05" recorded, "03" goes back, while "05" again and "06" do not. A counter that is
    // blank or holds no valid month never counts as going back.
    const int recorded = int(Val(current.monthKey));
    return recorded >= 1 && recorded <= 12 && int(Val(monthKey)) < recorded;
}
