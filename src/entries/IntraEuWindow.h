#pragma once
// The intra-EU and the reverse-charge purchase window: one window under two
// captions ("MCINTRA", "MCREVERSE"). Five purchase lines and the line of the
// integrated invoice, whose taxable amount and VAT are the sums of the
// purchase lines.
#include "common/EntryWidgets.h"
#include "entries/IntraEuRegistration.h"

#include <array>

class QLineEdit;
class QPushButton;

class MCINTRA : public WorkWindow {
    Q_OBJECT
public:
    // "MCINTRA" or "MCREVERSE", with its caption.
    MCINTRA(const QString& windowName, const QString& caption, QWidget* parent = nullptr);

    static MCINTRA* IntraEu();
    static MCINTRA* ReverseCharge();

    // "&Registra": true when the purchase was registered.
    bool registerPurchase();
    // Recomputes the total and the line of the integrated invoice.
    void sumRowsToTotal();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kLines = kIntraEuPurchaseLines + 1;  // the sales line last

    void registrationDateLeft();
    void protocolEntered();
    void protocolLeft();
    void documentDateLeft();
    void salesNumberLeft();
    void vatCodeLeft(int line);
    IntraEuEntry shownEntry() const;
    void focusRefusal(const IntraEuRefusal& refusal);
    void clearAfterRegistration();
    // Puts the focus back into a field after a refusal, keeping its text.
    void returnTo(QWidget* field);

    DateField* m_registrationDate = nullptr;
    QLineEdit* m_protocol = nullptr;
    QLineEdit* m_supplierInvoice = nullptr;
    DateField* m_documentDate = nullptr;
    QLineEdit* m_supplier = nullptr;
    AmountField* m_total = nullptr;
    std::array<QLineEdit*, kIntraEuPurchaseLines> m_accounts{};
    std::array<AmountField*, kLines> m_taxables{};
    std::array<QLineEdit*, kLines> m_codes{};
    std::array<AmountField*, kLines> m_vats{};
    QLineEdit* m_salesNumber = nullptr;
    QLineEdit* m_customer = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_cancel = nullptr;
    // The code and rate each line's VAT was last worked out with (the sales
    // line's: the code's as it was left), compared with the table at the
    // registration.
    std::array<std::optional<EntryComputedRate>, kLines> m_computedWith{};
    bool m_closing = false;
    QWidget* m_keepOnReturn = nullptr;  // a field the focus is sent back to
    QString m_protocolCounter;          // "prot1": the purchase register whose printed month is checked
};
