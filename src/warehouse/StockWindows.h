#pragma once
// The stock movement windows: entry (REGMOVM), list (VISMOVM), deletion
// (ANNMOVM), the rebuild of the article totals (RICMAG) and the stock at a
// date (SITMAG).
#include "common/EntryWidgets.h"

#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
struct ListedStockMovement;

// The date, the six type options and the movement list shared by the
// movement list and the movement deletion: entering the date empties the
// list, leaving it fills the list again (fillFromDate).
class StockDateListWindow : public WorkWindow {
    Q_OBJECT
protected:
    // The date row captioned `dateCaption`, the heading and the list, in a
    // vertical layout that the window may add to.
    StockDateListWindow(const QString& dateCaption, QWidget* parent);
    QVBoxLayout* columnLayout() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void fillFromDate() = 0;
    int chosenOption() const;

    DateField* m_date = nullptr;
    QRadioButton* m_options[6] = {};
    QListWidget* m_list = nullptr;
};

// VISMOVM, "Movimenti di magazzino": the movements from a date on.
class VISMOVM : public StockDateListWindow {
    Q_OBJECT
public:
    explicit VISMOVM(QWidget* parent = nullptr);
    // Checks the date (today when left untouched) and fills the list.
    void fillStockMovementList();

protected:
    void firstShown() override;
    void fillFromDate() override { fillStockMovementList(); }
};

// ANNMOVM, "Annullamento movimenti di magazzino": the movements of one date,
// deleted with their effect on the article totals.
class ANNMOVM : public StockDateListWindow {
    Q_OBJECT
public:
    explicit ANNMOVM(QWidget* parent = nullptr);
    void fillDateList();
    // "&Elimina".
    void deleteSelectedStockMovements();

protected:
    void firstShown() override;
    void fillFromDate() override { fillDateList(); }
};

// SITMAG, "Stampa magazzino ad una determinata data".
class SITMAG : public WorkWindow {
    Q_OBJECT
public:
    explicit SITMAG(QWidget* parent = nullptr);
    // "OK".
    void printStockAtDate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    DateField* m_date = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_free1 = nullptr;
    QLineEdit* m_free2 = nullptr;
    QCheckBox* m_preview = nullptr;
    QProgressBar* m_progress = nullptr;
};

// RICMAG, "Ricostruzione progressivi del piano dei magazzino".
class RICMAG : public WorkWindow {
    Q_OBJECT
public:
    explicit RICMAG(QWidget* parent = nullptr);
    // "OK": the rebuild, then the window closes. Refused (the window stays)
    // while another workstation is in the company's working year.
    void rebuild();

protected:
    void firstShown() override;

private:
    QProgressBar* m_progress = nullptr;
};
