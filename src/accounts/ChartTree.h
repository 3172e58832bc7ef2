#pragma once
// LISTAPC "Struttura piano dei conti": the chart as a tree, "Piano dei
// conti" with "Ricavi" and "Costi", their ledgers and under each ledger its
// ordinary accounts, children in alphabetical order. Clicking a node puts
// its text into the clipboard.
#include "common/EntryWidgets.h"

class QTreeWidget;
class QTreeWidgetItem;

class LISTAPC : public WorkWindow {
    Q_OBJECT
public:
    explicit LISTAPC(QWidget* parent = nullptr);
    QTreeWidget* tree() const { return m_tree; }
    // The node of `key` ("piano", "ricavi", "costi", "x" & ledger code,
    // "x" & ledger-and-code), or nullptr.
    QTreeWidgetItem* node(const QString& key) const;
    // A click on a node: its text into the clipboard.
    void nodeClicked(QTreeWidgetItem* item);

private:
    void build();
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, bool sorted);
    QTreeWidget* m_tree;
};
