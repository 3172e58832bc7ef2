#pragma once
// "Ammortamento beni ammortizzabili" (AMMBENE) and its twin "Annullamento
// ammortamento beni ammortizzabili" (ANNAMM): the year, the category and
// class filters, the preview of the rows the operation changes, and the
// registration or cancellation of the year (YearlyDepreciation.h).
#include "assets/YearlyDepreciation.h"
#include "common/EntryWidgets.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class YearlyDepreciationWindow : public WorkWindow {
    Q_OBJECT
public:
    // "&Registra": asks, runs the operation, closes the window. Refused (the
    // window stays) while another workstation is in the company, any year.
    void registra();
    // "&Visualizza": fills the preview list.
    void visualizza();

protected:
    YearlyDepreciationWindow(DepreciationDirection direction, QWidget* parent);
    void firstShown() override;

private:
    bool yearChecked(int& year);
    DepreciationSelection selection(int year) const;

    DepreciationDirection m_direction;
    QLineEdit* m_year;
    QLineEdit* m_category;
    QLineEdit* m_class;
    QListWidget* m_list;
};

class AMMBENE : public YearlyDepreciationWindow {
    Q_OBJECT
public:
    explicit AMMBENE(QWidget* parent = nullptr);
};

class ANNAMM : public YearlyDepreciationWindow {
    Q_OBJECT
public:
    explicit ANNAMM(QWidget* parent = nullptr);
};
