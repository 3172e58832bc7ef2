#pragma once
// The parametric lists of customers (sps "Stampa parametrica clienti") and
// suppliers (spsforn "Stampa parametrica fornitori"): every customer or
// supplier of the chart, in name order, with the columns ticked.
#include "accounts/ParametricLists.h"
#include "common/EntryWidgets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <string>

class QCheckBox;
class QLabel;
struct AccountRecord;

class ParametricListWindow : public WorkWindow {
    Q_OBJECT
public:
    QCheckBox* columnBox(int element) const;
    QList<int> ticked() const;
    // "OK": refused with "Non è stato selezionato nessun dato da stampare"
    // when nothing is ticked; false then.
    bool print();

protected:
    ParametricListWindow(const char* windowName, const char* title, const char* kind, QWidget* parent);

private:
    void updateWidth();
    const char* m_kind;
    QList<QCheckBox*> m_boxes;
    QCheckBox* m_preview;
    QLabel* m_width;
};

class sps : public ParametricListWindow {
    Q_OBJECT
public:
    explicit sps(QWidget* parent = nullptr);
};

class spsforn : public ParametricListWindow {
    Q_OBJECT
public:
    explicit spsforn(QWidget* parent = nullptr);
};
