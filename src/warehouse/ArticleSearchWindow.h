#pragma once
// The article search window ricercam7 (F7 in an article-code field, see
// ArticlePickers.h): the operator types a piece of text, ticks the fields to
// search and the columns to show, and chooses one row; the window hands the
// article code back (choice(); "" when closed without a choice). The
// switches and price lists persist in "ricm.dat" and "ricm2.dat".
#include "warehouse/ArticleSearch.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

class ricercam7 : public QDialog {
    Q_OBJECT
public:
    explicit ricercam7(QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    // The search of the typed text with the switches now set.
    void runSearch();
    // Hands back the code of the current row ("" when none) and closes.
    void chooseCurrentRow();
    // The code handed back: "" unless the window closed on a chosen row.
    const QString& choice() const { return m_choice; }
    // The switches and price lists now set.
    ArticleSearchSettings settings() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void applyColumn(int index);
    void applyPriceListHeading(int which);

    QLineEdit* m_text;
    std::array<QCheckBox*, 6> m_fields{};
    std::array<QCheckBox*, 13> m_columns{};
    std::array<QComboBox*, 3> m_lists{};
    QTreeWidget* m_list;
    bool m_shownOnce = false;
    bool m_searchedByEnter = false;
    QString m_choice;
};
