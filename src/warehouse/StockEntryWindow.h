#pragma once
// REGMOVM, "Registrazione movimenti di magazzino": stock movements entered
// by hand, one article at a time; each registration writes the movement and
// its article's totals together (warehouse/StockMovementWrite.h).
#include "archive/AccountRecord.h"
#include "common/EntryWidgets.h"

#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

class REGMOVM : public WorkWindow {
    Q_OBJECT
public:
    explicit REGMOVM(QWidget* parent = nullptr);

    // "&Registra": the checks, then the movement and its totals.
    void registerStockMovement();
    int chosenType() const;  // index of StockEntryTypeAt

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseType(int index);
    void accountLeft();
    void dateLeft();
    void articleLeft();
    void computeValue();
    void returnTo(QWidget* field);

    QRadioButton* m_types[5] = {};
    QRadioButton* m_lookups[3] = {};
    QLabel* m_accountLabel = nullptr;
    QLineEdit* m_account = nullptr;
    DateField* m_date = nullptr;
    QLineEdit* m_document = nullptr;
    QLineEdit* m_article = nullptr;
    QLabel* m_description = nullptr;
    AmountField* m_quantity = nullptr;
    AmountField* m_price = nullptr;
    QLineEdit* m_discounts[3] = {};
    AmountField* m_value = nullptr;
    std::optional<AccountRecord> m_foundAccount;  // the account last found in the account field
    QString m_foundCode;
    // The code the article field last filled the description and price from:
    // left with it again, the field changes nothing (a price typed stays).
    QString m_articleTaken;
    // The focus is being taken back to a field whose value was refused: it
    // comes back as it was, not as a field entered afresh.
    bool m_returning = false;
};
