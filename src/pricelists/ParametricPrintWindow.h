#pragma once
// "Stampa parametrica di magazzino" (STAPARM): the articles with the
// columns ticked among 29, printed or put into the spreadsheet.
#include "common/EntryWidgets.h"
#include "pricelists/ParametricListing.h"

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;

class STAPARM : public WorkWindow {
    Q_OBJECT
public:
    explicit STAPARM(QWidget* parent = nullptr);

    // "OK": the spreadsheet when "Carica dati nel foglio elettronico" is
    // ticked, else the print.
    void conferma();
    StockListingRequest request() const;
    int ListingWidth() const { return m_width; }

protected:
    void firstShown() override;

private:
    void ComputeListingWidth();

    QLineEdit* m_category;
    QLineEdit* m_free1;
    QLineEdit* m_free2;
    std::map<int, QCheckBox*> m_boxes;
    QComboBox* m_list1;
    QComboBox* m_list2;
    QLabel* m_widthLabel;
    QCheckBox* m_onlyInStock;
    QCheckBox* m_preview;
    QCheckBox* m_sheet;
    int m_width = 0;
};
