#pragma once
// The form that narrows the stock movements of a date range by type,
// article and customer or supplier: the date pair, the six movement types,
// the article code with its description and the account name with its
// completion and search lists. The copy of the movements into the
// spreadsheet and their print build on it and add their own fields below
// (rows from FirstFreeRow() on) and their own "OK".
#include "common/EntryWidgets.h"
#include "warehouse/MovementSheet.h"

#include <array>
#include <functional>

class NameCompletion;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;

class MovementFilterWindow : public WorkWindow {
    Q_OBJECT
public:
    // The option chosen, 0 to 5.
    int ChosenOption() const;

protected:
    MovementFilterWindow(const QString& name, const QString& title, QWidget* parent);

    // The rows of the form's grid below the common fields.
    QGridLayout* grid() const { return m_grid; }
    static constexpr int FirstFreeRow() { return 4; }
    // Lays out the "OK"/"Annulla" row under the grid; "OK" runs `confirm`.
    void finishLayout(int width, int height, std::function<void()> confirm);

    // The caption of the name field for `option`.
    virtual QString accountCaption(int option) const;

    // The dates completed (today, the first date) and checked, the account
    // name found among the kinds the option takes: the filter of the walk.
    // False, with the focus on the field to correct, when they are not.
    bool takeFilter(MovementSheetFilter& filter);

    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    QLineEdit* m_article = nullptr;
    QLineEdit* m_account = nullptr;

private:
    void optionChosen(int option);
    bool checkArticleField();
    bool checkAccountField();
    void searchAccount();

    std::array<QRadioButton*, 6> m_options{};
    QLabel* m_articleDescription = nullptr;
    QLabel* m_accountCaption = nullptr;
    QGridLayout* m_grid = nullptr;
    NameCompletion* m_completion = nullptr;
};
