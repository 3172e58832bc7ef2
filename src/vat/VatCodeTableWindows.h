#pragma once
// The windows of the VAT code table: rtiva, where the 25 slots are changed,
// and vistiva, which shows them for reading (vat/VatCodeTable.h).
#include "common/EntryWidgets.h"
#include "vat/VatCodeTable.h"

#include <QLineEdit>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

// A rate of the VAT table: one decimal, at most two whole digits, 0 to 99.
// Empty it reads 0; on leaving it shows its value again ("22,0").
class VatRateField : public QLineEdit {
    Q_OBJECT
public:
    explicit VatRateField(QWidget* parent = nullptr);
    double rate() const;
    void setRate(double rate);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// rtiva, "Registrazione tabella Iva": the 25 slots as 25 rows.
class rtiva : public WorkWindow {
    Q_OBJECT
public:
    explicit rtiva(QWidget* parent = nullptr);

    // "&Registra": refuses a code typed twice, else rewrites the 25 slots
    // and closes. A write that fails or is refused leaves the window open
    // with what was typed (nothing has been stored); when the operator keeps
    // what another workstation stored meanwhile, the window shows it.
    void registra();

    VatTable rows() const;
    QLineEdit* codeField(int row) const { return m_code[row]; }
    VatRateField* rateField(int row) const { return m_rate[row]; }
    QCheckBox* markBox(int row) const { return m_mark[row]; }
    QLineEdit* descriptionField(int row) const { return m_description[row]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    // The table in the rows, as the copy loaded.
    void showTable(const VatLoadedTable& table);
    void focusRefusedCode(const QString& code);

    VatLoadedTable m_loaded;  // the slots as the window read them
    QLabel* m_walking = nullptr;  // what the save's walk of every company and year has reached

    std::array<QLineEdit*, kVatSlotCount> m_code{};
    std::array<VatRateField*, kVatSlotCount> m_rate{};
    std::array<QCheckBox*, kVatSlotCount> m_mark{};
    std::array<QLineEdit*, kVatSlotCount> m_description{};
};

// vistiva, "Tabella Iva": the 25 slots for reading, filled once at load.
class vistiva : public WorkWindow {
    Q_OBJECT
public:
    explicit vistiva(QWidget* parent = nullptr);

    QLabel* codeLabel(int row) const { return m_code[row]; }
    QLabel* rateLabel(int row) const { return m_rate[row]; }
    QLabel* markLabel(int row) const { return m_mark[row]; }
    QLabel* descriptionLabel(int row) const { return m_description[row]; }

    // The text a rate shows: plain number form with a decimal comma ("22",
    // "4,5").
    static QString RateText(double rate);

private:
    std::array<QLabel*, kVatSlotCount> m_code{};
    std::array<QLabel*, kVatSlotCount> m_rate{};
    std::array<QLabel*, kVatSlotCount> m_mark{};
    std::array<QLabel*, kVatSlotCount> m_description{};
};
