#pragma once
// "Registrazione offerta di vendita": the period and the rule of the
// company's sales offer, and the offer discount of each listed article, in
// a grid whose "Sconto" cells are typed through a cell editor laid over
// them (SalesOffer.h registers it).
#include "common/EntryWidgets.h"

#include <map>
#include <string>
#include <vector>

class DateField;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
struct OfferArticleRow;

class REGOFF : public WorkWindow {
    Q_OBJECT
public:
    explicit REGOFF(QWidget* parent = nullptr);

    // "Carica (per codice)", "Carica (per descr.)": the articles that pass
    // the filters, without discounts.
    void loadByCode();
    void loadByDescription();
    // "Carica offerta": the stored offer, with every article that passes the
    // filters and its stored discount.
    void loadStoredOffer();
    // "Seleziona tutti", "Azzera tutti".
    void selectAll();
    void clearAll();
    // "&Registra".
    void registerOffer();

    // The rows of the grid as they stand.
    std::vector<OfferArticleRow> rows() const;

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearGrid();
    void fillGrid(const std::vector<OfferArticleRow>& rows);
    void load(bool byDescription);
    bool gridKey(QKeyEvent* event);
    bool editorKey(QKeyEvent* event);
    void openEditor(const QString& text);
    void commitEditor();
    void gridClicked(int row);

    DateField* m_start;
    DateField* m_end;
    QLineEdit* m_discount;
    QRadioButton* m_rules[3];
    QLineEdit* m_category;
    QLineEdit* m_free1;
    QLineEdit* m_free2;
    QCheckBox* m_autoDiscount;
    QTableWidget* m_grid;
    // Every article's offer discount as the grid was loaded: what the
    // registration goes over.
    std::map<std::string, double> m_discountsRead;
    QLineEdit* m_editor;
};
