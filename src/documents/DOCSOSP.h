#pragma once
// DOCSOSP "Documenti sospesi" (menu key "q8"): the pending offers, order
// confirmations, delivery notes and supplier orders (PendingDocuments.h),
// each shown in the document view on Enter or a double click, and chosen
// ones taken off these lists.
#include "common/EntryWidgets.h"

#include <array>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class DOCSOSP : public WorkWindow {
    Q_OBJECT
public:
    explicit DOCSOSP(QWidget* parent = nullptr);

    // Shows the document of the current line in the document view.
    void docsosp_visual();
    // Takes the selected documents off the lists, after the question.
    void HideSelectedDocuments();

    QListWidget* documentList() const { return m_list; }
    QRadioButton* option(int index) const;  // 1, 2, 4 or 6

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    // Empties the list and fills it with the list of the option chosen.
    void FillList(int index, bool busy);
    int chosenIndex() const;

    std::array<QRadioButton*, 4> m_options{};  // Option1 (1, 2, 4, 6)
    QListWidget* m_list = nullptr;   // List1
    QPushButton* m_hide = nullptr;   // command1
    QLabel* m_heading = nullptr;     // Label1
    QLabel* m_total = nullptr;       // Label2
};
