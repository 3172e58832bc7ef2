#pragma once
// The VAT register print windows: STRIA (purchases, "e4"), STRIV (sales,
// "e3") and STRIC (takings, "e5"). Each prints one month of the working year
// through the print window and stays open for another print. The purchase
// and sales windows keep the progress of their final prints in the counters
// "regia1" and "regiv1"; a final print is recorded only when its pages left
// the program (printed, or written as a PDF) or the operator confirms it, and
// an earlier month never takes the place of a later one without a
// confirmation.
#include "common/EntryWidgets.h"
#include "print/PendingFinalPrints.h"
#include "print/PrintHooks.h"
#include "print/PrintJobWatch.h"
#include "vat/RegisterPrintCore.h"

#include <QVector>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class VatRegisterPrintWindow : public WorkWindow {
    Q_OBJECT
public:
    enum class Kind { Purchases, Sales, Takings };

    QRadioButton* monthOption(int month) const { return months_.value(month - 1); }

    // The final prints of the register of `kind` sent and not recorded when
    // the program ended (print/PendingFinalPrints.h): settled as the
    // register's window opens, and at the entry into the company and year.
    static void SettlePendingFinalPrints(Kind kind);

protected:
    VatRegisterPrintWindow(Kind kind, QWidget* parent);

    // The month's rows of the window's register composed into the print.
    using RegisterComposer = std::function<RegisterPrintResult(
        const RegisterPrintOptions&, const RegisterCompanyLines&, const RegisterVatSlots&, const RegisterVatNote&)>;
    // What "OK" runs: checks the choices, composes the register with
    // `compose`, prints it and records a final print.
    void printMonth(const RegisterComposer& compose);
    QPushButton* okButton() const { return ok_; }

private:
    void load();
    // "Ultimo mese stampato" and the next progressive, as the counter stands.
    void showMark();
    void onCompanyBox(bool ticked);
    void onSheetBox(bool ticked);
    RegisterPrintOptions options() const;
    // The register whose final prints are recorded ("ia" or "iv").
    static const char* FinalRegister(Kind kind) { return kind == Kind::Purchases ? "ia" : "iv"; }
    // `handOff`: what the print system made of the register's pages
    // (print/PrintJobWatch.h); only pages it took are recorded. `kept`: a
    // job of the print is kept as a pending final print, which stays when
    // the answer is Kept (print/PendingFinalPrints.h).
    static FinalPrintFate RecordFinalPrint(Kind kind, int month, int lastProgressive, const PrintJobWatch& handOff,
                                           const std::optional<std::string>& printedRows, bool kept);
    // The record of a final print under the registrations' lock, while the
    // month's rows are those printed (`printedRows`, or their digest).
    static FinalRecord WriteFinalPrintRecord(Kind kind, int month, int lastProgressive,
                                             const std::optional<std::string>& printedRows,
                                             const std::optional<QByteArray>& printedDigest);

    Kind kind_;
    QVector<QRadioButton*> months_;
    QLineEdit* progressive_ = nullptr;  // text2
    QLineEdit* topBlank_;               // text40
    QCheckBox* sheetBox_;               // Check4
    QLineEdit* firstSheet_;             // text10
    QCheckBox* sheetYearBox_;           // Check5
    QCheckBox* companyBox_;             // Check3 (Check1 in the takings window)
    QCheckBox* previewBox_;             // Check2
    QCheckBox* finalBox_ = nullptr;     // Check1
    QCheckBox* invoiceYearBox_ = nullptr;  // Check9
    QLabel* lastMonth_ = nullptr;       // Label2
    QPushButton* ok_ = nullptr;         // command1
};

class STRIA : public VatRegisterPrintWindow {
    Q_OBJECT
public:
    explicit STRIA(QWidget* parent = nullptr);

    // "OK": prints the chosen month with the window's choices.
    void PrintPurchaseVatRegister();
};

class STRIV : public VatRegisterPrintWindow {
    Q_OBJECT
public:
    explicit STRIV(QWidget* parent = nullptr);

    // "OK": prints the chosen month with the window's choices.
    void PrintSalesVatRegister();
};

class STRIC : public VatRegisterPrintWindow {
    Q_OBJECT
public:
    explicit STRIC(QWidget* parent = nullptr);

    // "OK": prints the chosen month with the window's choices.
    void PrintTakingsVatRegister();
};
