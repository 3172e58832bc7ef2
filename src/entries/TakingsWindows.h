#pragma once
// The takings window ("mcco") and its revision ("mcco2"), opened by the
// registration selector with the registration id in SearchText.
#include "common/EntryWidgets.h"
#include "entries/TakingsRegistration.h"

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class mcco : public WorkWindow {
    Q_OBJECT
public:
    explicit mcco(QWidget* parent = nullptr);

    // "&Registra": true when the takings were written.
    bool registerTakings();

protected:
    mcco(bool revision, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void dateLeft();
    void amountLeft(int line);
    void vatCodeLeft(int line);
    void makeVatEditable(int line);
    TakingsEntry shownEntry() const;
    void showLine(int line, const TakingsLine& shown);
    void focusRefusal(const TakingsRefusal& refusal);

    bool m_revision = false;
    std::string m_revisedId;  // the registration shown by the revision
    bool m_loadedFound = false;
    DateField* m_date = nullptr;
    QLineEdit* m_description = nullptr;
    std::array<QLineEdit*, kTakingsLines> m_accounts{};
    std::array<AmountField*, kTakingsLines> m_amounts{};
    std::array<QLineEdit*, kTakingsLines> m_codes{};
    std::array<AmountField*, kTakingsLines> m_vats{};
    // The taxable amount and code a split left on each line: leaving the
    // code again without changing the amount does not split it a second time.
    std::array<std::optional<std::pair<Currency, QString>>, kTakingsLines> m_lastSplit{};
    QCheckBox* m_inclusive = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_close = nullptr;
    bool m_closing = false;
};

// The revision: shows the registration without changing the register;
// "&Registra" replaces it, "&Elimina" deletes it after a confirmation; any
// other close leaves it as it was.
class mcco2 : public mcco {
    Q_OBJECT
public:
    explicit mcco2(QWidget* parent = nullptr);

    bool deleteRegistration();
};
