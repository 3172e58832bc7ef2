#pragma once
// "Inserimento movimenti di magazzino nel foglio elettronico" (STAMOVM2):
// the stock movements of a date range, narrowed by type, article, customer
// or supplier, category and free fields, copied into the spreadsheet.
#include "common/EntryWidgets.h"

#include <array>

class NameCompletion;
class QLabel;
class QRadioButton;

class STAMOVM2 : public WorkWindow {
    Q_OBJECT
public:
    explicit STAMOVM2(QWidget* parent = nullptr);

    // "OK": fills the sheet.
    void FillSheet();
    // The option chosen, 0 to 5.
    int ChosenOption() const;

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void optionChosen(int option);
    bool checkArticleField();
    bool checkAccountField();
    void searchAccount();

    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    std::array<QRadioButton*, 6> m_options{};
    QLineEdit* m_article = nullptr;
    QLabel* m_articleDescription = nullptr;
    QLabel* m_accountCaption = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_free1 = nullptr;
    QLineEdit* m_free2 = nullptr;
    NameCompletion* m_completion = nullptr;
};
