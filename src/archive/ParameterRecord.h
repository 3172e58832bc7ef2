#pragma once
// The management parameters: the single record (key "1") of the
// installation-wide archive "param". Switches are stored as 1 (on) and 0 (off).
// The archive comes with the installation; the layout below is the one a
// creation uses (three 51-element text lists, a 32-bit integer, five texts,
// thirteen doubles, thirty-two 16-bit integers, ten doubles, a text, a
// 21-element text list and thirteen texts).

#include <array>
#include <cstdint>
#include <string>

struct ParameterRecord {
    static constexpr const char* kSuffix = "param";
    static constexpr const char* kLayout =
        "A51$,A51$,A51$,&,$,$,$,$,$,"
        "#,#,#,#,#,#,#,#,#,#,#,#,#,"
        "%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,%,"
        "#,#,#,#,#,#,#,#,#,#,"
        "$,A21$,$,$,$,$,$,$,$,$,$,$,$,$,$";
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 22;  // "parametri"

    std::array<std::string, 51> DocumentPaymentTypes;  // 1: payment types of counter documents, from index 0
    std::array<std::string, 51> ReservedList2;         // 2: written back unchanged
    std::array<std::string, 51> ReservedList3;         // 3: written back unchanged
    std::int32_t BackgroundColor = 0;                  // 4: main window background colour
    std::string PrintFont;                             // 5: print font name
    std::string Reserved6;                             // 6-9: emptied by every save
    std::string Reserved7;
    std::string Reserved8;
    std::string Reserved9;
    double PosFiscalReceipt = 0;          // 10: fiscal receipt on the point-of-sale printer
    double PosLayoutChoice = 0;           // 11: the point-of-sale hand-off lets the operator pick the layout
    double Reserved12 = 0;                // 12-19: zeroed by every save
    double Reserved13 = 0;
    double Reserved14 = 0;
    double Reserved15 = 0;
    double Reserved16 = 0;
    double Reserved17 = 0;
    double Reserved18 = 0;
    double Reserved19 = 0;
    double WithholdingTaxRate = 0;        // 20: withholding-tax rate, percent
    double AlternativeVatSettlement = 0;  // 21: the settlement menu opens the alternative window
    double MinimumVatDebt = 0;            // 22: minimum VAT debt to be paid, euro
    std::int16_t Reserved23 = 0;              // 23: zeroed by every save
    std::int16_t ShowToolbar = 0;             // 24
    std::int16_t ShowStatusBar = 0;           // 25
    std::int16_t BarcodeWithoutEnter = 0;     // 26: the barcode reader sends no Enter
    std::int16_t AutoQuantityOne = 0;         // 27: quantity 1 put in on document rows
    std::int16_t Reserved28 = 0;              // 28: zeroed by every save
    std::int16_t WarnMissingArticle = 0;      // 29
    std::int16_t WarnUnavailableArticle = 0;  // 30
    std::int16_t DocumentSwitch31 = 0;        // 31: switch of the document issue and revision windows
    std::int16_t DocumentSwitch32 = 0;        // 32: switch of the document issue window
    std::int16_t Reserved33 = 0;              // 33-35: zeroed by every save
    std::int16_t Reserved34 = 0;
    std::int16_t Reserved35 = 0;
    std::int16_t UnitPriceDecimals = 0;       // 36: 2 to 5
    std::int16_t CreditNoteDueDates = 0;      // 37: credit notes also go into the due dates
    std::int16_t PrintPointSize = 0;          // 38: print font size
    std::int16_t PrintPageRows = 0;           // 39: rows per printed page
    std::int16_t ShowAgendaAtStart = 0;       // 40
    std::int16_t Reserved41 = 0;              // 41: written back unchanged
    std::int16_t RevisionSwitch42 = 0;        // 42: switch of the document revision window
    std::int16_t ReminderLetterSkipLines = 0; // 43: blank lines at the top of the reminder letter
    std::int16_t SetPrinterOnIssue = 0;       // 44: document printing offers the printer choice
    std::int16_t Reserved45 = 0;              // 45: every save stores 1
    std::int16_t SearchListMaxRows = 0;       // 46
    std::int16_t SearchListBackwardPass = 0;  // 47
    std::int16_t BackupReminderDays = 0;      // 48
    std::int16_t MailClient = 0;              // 49: 0 other, 1 Outlook, 2 Thunderbird
    std::int16_t ShowBackgroundImage = 0;     // 50
    std::int16_t AutoCompleteNames = 0;       // 51: account-name fields complete the typed text
    std::int16_t PrintLeftMargin = 0;         // 52: millimetres
    std::int16_t PrintTopMargin = 0;          // 53: millimetres
    std::int16_t PrintOrientation = 0;        // 54: 0 portrait, 1 landscape
    double BeepOnRowEntry = 0;            // 55
    double AutoNonDeductibleVatCost = 0;  // 56: purchase registration books non-deductible VAT as a cost
    double ScreenSaverLock = 0;           // 57
    double WindowBackgroundStyle = 0;     // 58: 0 plain, 1 to 3 background style
    double ParametersInitialised = 0;     // 59: first-start marker
    double NotesWindowStyle = 0;          // 60: 0 or 1 notebook, 2 cards
    double DocumentImageCapture = 0;      // 61: 0, 1, 2, 3; 11, 12, 13 with a question first
    double DocumentImageFormat = 0;       // 62: 1 JPEG, 2 BMP, 3 TIF
    double UseExcel = 0;                  // 63
    double Reserved64 = 0;                // 64: written back unchanged
    std::string PreviewZoom;                          // 65: print preview zoom, percent
    std::array<std::string, 21> ReminderLetterText;   // 66: the 21 lines of the reminder letter
    std::string RevenueAccountName;                   // 67: account credited with the revenue of issued invoices
    std::string Reserved68;                           // 68: written back unchanged
    std::string ScreenSaverProgram;                   // 69
    std::string DocumentImageFolder;                  // 70
    std::string ExcelProgramPath;                     // 71
    std::string ThunderbirdProgramPath;               // 72
    std::string Reserved73;                           // 73-79: not used
    std::string Reserved74;
    std::string Reserved75;
    std::string Reserved76;
    std::string Reserved77;
    std::string Reserved78;
    std::string Reserved79;

    template <class V>
    void visitFields(V&& v)
    {
        v(DocumentPaymentTypes); v(ReservedList2); v(ReservedList3); v(BackgroundColor);
        v(PrintFont); v(Reserved6); v(Reserved7); v(Reserved8); v(Reserved9);
        v(PosFiscalReceipt); v(PosLayoutChoice); v(Reserved12); v(Reserved13); v(Reserved14);
        v(Reserved15); v(Reserved16); v(Reserved17); v(Reserved18); v(Reserved19);
        v(WithholdingTaxRate); v(AlternativeVatSettlement); v(MinimumVatDebt);
        v(Reserved23); v(ShowToolbar); v(ShowStatusBar); v(BarcodeWithoutEnter);
        v(AutoQuantityOne); v(Reserved28); v(WarnMissingArticle); v(WarnUnavailableArticle);
        v(DocumentSwitch31); v(DocumentSwitch32); v(Reserved33); v(Reserved34); v(Reserved35);
        v(UnitPriceDecimals); v(CreditNoteDueDates); v(PrintPointSize); v(PrintPageRows);
        v(ShowAgendaAtStart); v(Reserved41); v(RevisionSwitch42); v(ReminderLetterSkipLines);
        v(SetPrinterOnIssue); v(Reserved45); v(SearchListMaxRows); v(SearchListBackwardPass);
        v(BackupReminderDays); v(MailClient); v(ShowBackgroundImage); v(AutoCompleteNames);
        v(PrintLeftMargin); v(PrintTopMargin); v(PrintOrientation);
        v(BeepOnRowEntry); v(AutoNonDeductibleVatCost); v(ScreenSaverLock);
        v(WindowBackgroundStyle); v(ParametersInitialised); v(NotesWindowStyle);
        v(DocumentImageCapture); v(DocumentImageFormat); v(UseExcel); v(Reserved64);
        v(PreviewZoom); v(ReminderLetterText); v(RevenueAccountName); v(Reserved68);
        v(ScreenSaverProgram); v(DocumentImageFolder); v(ExcelProgramPath);
        v(ThunderbirdProgramPath); v(Reserved73); v(Reserved74); v(Reserved75); v(Reserved76);
        v(Reserved77); v(Reserved78); v(Reserved79);
    }
    bool operator==(const ParameterRecord&) const = default;
};
