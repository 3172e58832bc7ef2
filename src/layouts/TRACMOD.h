#pragma once
// TRACMOD, "Stampa tracciato per modulo": prints the numbered character grid
// (layouts/TRACMODGrid.h) in the print font of the parameters, straight to
// the printer, to design a character layout for preprinted paper.
#include "common/EntryWidgets.h"

class QLineEdit;

class TRACMOD : public WorkWindow {
    Q_OBJECT
public:
    explicit TRACMOD(QWidget* parent = nullptr);

    // "OK": prints the grid and closes the window; with 0 lines it does
    // nothing.
    void PrintLayoutGrid();

private:
    QLineEdit* m_lines = nullptr;    // Text1
    QLineEdit* m_columns = nullptr;  // text2
};
