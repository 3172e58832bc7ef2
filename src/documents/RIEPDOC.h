#pragma once
// "Riepilogo documenti scarico interno/ric. fiscale" (RIEPDOC, menu key
// "q11"): the counter documents of a period (all, or those of one payment
// kind) with their count, total and average on the tab "Documenti", and the
// quantity and value sold per article on the tab "Magazzino", which prints
// them. A double click on a document opens it in the document view.
#include "common/EntryWidgets.h"
#include "documents/CounterSummary.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QTabWidget;

class RIEPDOC : public WorkWindow {
    Q_OBJECT
public:
    explicit RIEPDOC(QWidget* parent = nullptr);

    // "OK": computes both tabs.
    void conferma();
    // Double click on a document line: opens that document in the view.
    void apriDocumento(QListWidgetItem* item);
    // "&Stampa": prints the article list, straight to the printer.
    void stampa();

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearResults();

    QTabWidget* m_tabs = nullptr;         // TabPro1
    DateField* m_from = nullptr;          // text1
    DateField* m_to = nullptr;            // text2
    QRadioButton* m_all = nullptr;        // Option1
    QRadioButton* m_onlyPayment = nullptr;  // Option2
    QComboBox* m_payment = nullptr;       // combo2
    QListWidget* m_documents = nullptr;   // List1
    QListWidget* m_articles = nullptr;    // List2
    QLabel* m_total = nullptr;            // Label10
    QLabel* m_count = nullptr;            // Label11
    QLabel* m_average = nullptr;          // Label12
    QLabel* m_quantity = nullptr;         // Label13
    QLabel* m_value = nullptr;            // Label14
    CounterSummary m_summary;
};
