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
struct ListedStockMovement;

// VISMOVM, "Movimenti di magazzino": the movements from a date on.
class VISMOVM : public WorkWindow {
    Q_OBJECT
public:
    explicit VISMOVM(QWidget* parent = nullptr);
    // Checks the date (today when left untouched) and fills the list.
    void fillStockMovementList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    int chosenOption() const;
    DateField* m_date = nullptr;
    QRadioButton* m_options[6] = {};
    QListWidget* m_list = nullptr;
};

// ANNMOVM, "Annullamento movimenti di magazzino": the movements of one date,
// deleted with their effect on the article totals.
class ANNMOVM : public WorkWindow {
    Q_OBJECT
public:
    explicit ANNMOVM(QWidget* parent = nullptr);
    void fillDateList();
    // "&Elimina".
    void deleteSelectedStockMovements();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    int chosenOption() const;
    DateField* m_date = nullptr;
    QRadioButton* m_options[6] = {};
    QListWidget* m_list = nullptr;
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
    // "OK": the rebuild, then the window closes.
    void rebuild();

protected:
    void firstShown() override;

private:
    QProgressBar* m_progress = nullptr;
};
