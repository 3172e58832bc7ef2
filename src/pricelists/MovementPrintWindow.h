#pragma once
// "Stampa movimenti di magazzino" (STAMOVM): the stock movements of a date
// range, narrowed by type, article and customer or supplier, printed with
// their totals.
#include "common/EntryWidgets.h"

#include <array>

class NameCompletion;
class QCheckBox;
class QLabel;
class QRadioButton;

class STAMOVM : public WorkWindow {
    Q_OBJECT
public:
    explicit STAMOVM(QWidget* parent = nullptr);

    // "OK": prints.
    void conferma();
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
    QCheckBox* m_preview = nullptr;
    NameCompletion* m_completion = nullptr;
};
