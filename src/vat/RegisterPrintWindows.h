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
#include "vat/RegisterPrintCore.h"

#include <QVector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class VatRegisterPrintWindow : public WorkWindow {
    Q_OBJECT
public:
    enum class Kind { Purchases, Sales, Takings };

    // "OK": runs the print with the window's choices.
    void PrintRegister();

    QRadioButton* monthOption(int month) const { return months_.value(month - 1); }

protected:
    VatRegisterPrintWindow(Kind kind, QWidget* parent);

private:
    void load();
    void onCompanyBox(bool ticked);
    void onSheetBox(bool ticked);
    RegisterPrintOptions options() const;
    void recordFinalPrint(int month, int lastProgressive, bool delivered);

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
};

class STRIA : public VatRegisterPrintWindow {
    Q_OBJECT
public:
    explicit STRIA(QWidget* parent = nullptr) : VatRegisterPrintWindow(Kind::Purchases, parent) {}
};

class STRIV : public VatRegisterPrintWindow {
    Q_OBJECT
public:
    explicit STRIV(QWidget* parent = nullptr) : VatRegisterPrintWindow(Kind::Sales, parent) {}
};

class STRIC : public VatRegisterPrintWindow {
    Q_OBJECT
public:
    explicit STRIC(QWidget* parent = nullptr) : VatRegisterPrintWindow(Kind::Takings, parent) {}
};
