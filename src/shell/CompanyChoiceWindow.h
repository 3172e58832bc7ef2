#pragma once
// SCELTA, "Scelte iniziali": the choice of the company (by its name) and of
// the working year. Always shown modally: by the start-up and by the menu
// entry "a1" (which first closes `pc`, `pr` and `ct`). Confirming opens `pr`,
// `ct` and `pc` of that company and year, sets CompanyCode, WorkingYear,
// DateMask and RevenueAccount, shows the year and the company in the main
// window, asks the company's password when it has one, writes the program
// version into the counter "versione" and may show the start-up notices.
// Closing the window from its title bar ends the program at once.
//
// Controls: Label1 "Azienda", Combo1 (company names), Label2 "Anno di
// lavoro", Combo2 (years), command1 "OK". The company used last comes
// preselected with its name selected, so that typing replaces it.
#include <QString>

#include "common/EntryWidgets.h"
#include "shell/CompanyChoice.h"

class QComboBox;
class QLabel;
class QPushButton;

class SCELTA : public WorkWindow {
    Q_OBJECT
public:
    explicit SCELTA(QWidget* parent = nullptr);
    ~SCELTA() override;

    // True once "OK" has opened a company and a year.
    bool choiceMade() const { return m_choiceMade; }

    // The handling of a company choice: fills the year list.
    void companyChosen();
    // "OK".
    void confirm();
    // Closes the window as the program does (no end of the program).
    void closeByProgram();

signals:
    // The window closed; `chosen` when a company and a year were opened.
    void closed(bool chosen);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_label1 = nullptr;
    QComboBox* m_combo1 = nullptr;
    QLabel* m_label2 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QPushButton* m_command1 = nullptr;
    bool m_choiceMade = false;
    bool m_closingByProgram = false;
};

// Shows SCELTA modally over the main window and waits until it closes.
// True when a company and a year were opened.
bool ShowCompanyChoice();

// Closes an open SCELTA without a choice, as the operator's close does (the
// program ends). Nothing when none is open.
void CloseCompanyChoiceWithoutChoice();

// Answers a SCELTA standing on the screen with what it offers (the company
// used last, else the first, and its year), as an operator's "OK" does; for
// the developer aids and the benchmarks that run the whole program.
// Nothing when none is shown.
void TakeOfferedCompany();

// Registers the menu entry "a1": closes `pc`, `pr` and `ct` (positions 106,
// 107, 108), then shows SCELTA modally; guarded.
void RegisterStartupWindows();
