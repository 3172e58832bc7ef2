#pragma once
// The fixed-asset report windows: "Stampa schede beni ammortizzabili"
// (STABENE), "Stampa elenco beni ammortizzabili" (ELENBENE) and
// "Riepilogo ammortamenti" (RIEPBENE). They gather their controls' values
// and call AssetPrintOutput.h.
#include "common/EntryWidgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

class STABENE : public WorkWindow {
    Q_OBJECT
public:
    explicit STABENE(QWidget* parent = nullptr);

    // "OK": checks the first sheet number and prints; the window stays open.
    void conferma();

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scopeChosen();
    void fullHeadingClicked();
    void sheetNumbersClicked();
    void descriptionLeft();

    QRadioButton* m_single;
    QRadioButton* m_group;
    QRadioButton* m_all;
    QLineEdit* m_description;
    QLabel* m_categoryLabel;
    QLabel* m_classLabel;
    QLineEdit* m_category;
    QLineEdit* m_class;
    QCheckBox* m_fullHeading;
    QCheckBox* m_sheetNumbers;
    QLineEdit* m_firstSheet;
    QCheckBox* m_sheetWithYear;
    QCheckBox* m_rowNotes;
    QCheckBox* m_preview;
};

class ELENBENE : public WorkWindow {
    Q_OBJECT
public:
    explicit ELENBENE(QWidget* parent = nullptr);

    // "OK": prints the list; the window stays open with its filters.
    void conferma();

protected:
    void firstShown() override;

private:
    QLineEdit* m_category;
    QLineEdit* m_class;
    QCheckBox* m_withDisposed;
    QCheckBox* m_withNotes;
    QCheckBox* m_preview;
};

class RIEPBENE : public WorkWindow {
    Q_OBJECT
public:
    explicit RIEPBENE(QWidget* parent = nullptr);

    // "OK": checks the year and builds the summary into the list.
    void conferma();
    // "&Stampa": prints the list (built first when it is empty).
    void stampa();

protected:
    void firstShown() override;

private:
    void build();

    QLineEdit* m_year;
    QRadioButton* m_general;
    QRadioButton* m_byCategory;
    QRadioButton* m_byClass;
    QCheckBox* m_onlyRegistered;
    QListWidget* m_list;
};
