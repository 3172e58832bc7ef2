#pragma once
// The parametric lists of customers (sps "Stampa parametrica clienti") and
// suppliers (spsforn "Stampa parametrica fornitori"): every customer or
// supplier of the chart, in name order, with the columns ticked.
#include "common/EntryWidgets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <string>

class QCheckBox;
class QLabel;
struct AccountRecord;

// One printable column; `element` is the index of its box "Check2".
struct ParametricColumn {
    int element;
    const char* caption;   // the box
    const char* heading;   // the heading line ("" for none)
    int width;
    const std::string AccountRecord::* field;  // the value printed
};

// The columns in print order (the e-mail, element 13, before the payment
// condition, element 10).
const QList<ParametricColumn>& ParametricColumns();

// The value of a column for a record.
QString ParametricValue(const AccountRecord& record, int element);

// The width of a line with the ticked elements.
int ParametricWidth(const QList<int>& ticked);
QString ParametricHeadingLine(const QList<int>& ticked);
QString ParametricRow(const AccountRecord& record, const QList<int>& ticked);
// The title line of page `page` for a list titled `title` ("STAMPA
// CLIENTI"), on a page `width` characters wide.
QString ParametricTitle(const QString& title, const QString& date, int width, int page);

// Prints the list of `kind` ("c" or "f") with the ticked elements.
void PrintParametricList(const char* kind, const QList<int>& ticked, bool preview);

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
