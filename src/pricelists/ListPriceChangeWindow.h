#pragma once
// "Variazione prezzo di listino" (VARLIST): the price of one article in one
// list, looked up by its code and changed under the article's lock.
#include "archive/ArticleRecord.h"
#include "common/EntryWidgets.h"

#include <optional>

class QLabel;

class VARLIST : public WorkWindow {
    Q_OBJECT
public:
    explicit VARLIST(QWidget* parent = nullptr);

    // Leaving "Codice articolo": the description and the price of the list.
    bool lookUpArticle();
    // "OK": writes the new price.
    void conferma();

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearArticle();

    QLineEdit* m_list;
    QLineEdit* m_code;
    QLabel* m_description;
    QLabel* m_price;
    AmountField* m_newPrice;
    std::optional<ArticleRecord> m_shown;  // the article as the window read it
};
