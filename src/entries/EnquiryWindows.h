#pragma once
// The enquiry windows over the VAT registers:
//   ANN      "Revisione/annullamento registrazioni": lists a register from a
//            date and opens the revision window of the registration chosen;
//   VISREG   "Visualizzazione registrazioni": the whole register of the year;
//   RIEP1    "Riepilogo costi e ricavi": the amounts of the revenue and cost
//            ledgers on screen;
//   riep2    "Stampa riepilogo generale": the same for a range of dates,
//            printed;
//   STASCHE  "Scheda contabile": the printed ledger card of one account.
// The computations are in EnquiryListing.h and EnquiryLedgers.h.
#include "common/EntryWidgets.h"
#include "entries/EnquiryListing.h"

#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// Prints pages of text lines on the print window: straight to the printer,
// or into the preview shown modally.
void PrintEnquiryPages(const std::vector<QStringList>& pages, bool preview);

class ANN : public WorkWindow {
    Q_OBJECT
public:
    explicit ANN(QWidget* parent = nullptr);

    VatRegisterChoice chosenRegister() const;
    // Lists the chosen register from the date field (clears the list first).
    void fillRegistrationList();
    // "&Varia".
    void reviseSelected();

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void chooseRegister(VatRegisterChoice reg);
    void dateLeft();

    DateField* m_date;
    QRadioButton* m_options[3];
    QListWidget* m_list;
    QLabel* m_heading;
    std::vector<ListingEntry> m_entries;
};

class VISREG : public WorkWindow {
    Q_OBJECT
public:
    explicit VISREG(QWidget* parent = nullptr);
    void loadRegisterEntries(VatRegisterChoice reg);

private:
    QRadioButton* m_options[3];
    QListWidget* m_list;
    QLabel* m_heading;
};

class RIEP1 : public WorkWindow {
    Q_OBJECT
public:
    explicit RIEP1(QWidget* parent = nullptr);

protected:
    // Esc closes the window.

private:
    void loadCostRevenueTotals();
    QListWidget* m_revenues;
    QListWidget* m_costs;
    QLabel* m_revenueTotal;
    QLabel* m_costTotal;
    QLabel* m_difference;
};

class riep2 : public WorkWindow {
    Q_OBJECT
public:
    explicit riep2(QWidget* parent = nullptr);
    // "OK".
    void printSummary();

private:
    DateField* m_from;
    DateField* m_to;
    QCheckBox* m_preview;
};

class STASCHE : public WorkWindow {
    Q_OBJECT
public:
    explicit STASCHE(QWidget* parent = nullptr);
    // The print button.
    void printLedgerCard();

private:
    QLineEdit* m_account;
    DateField* m_from;
    DateField* m_to;
    QCheckBox* m_preview;
};
