#pragma once
// The window of CompanyData.h.
#include "admin/CompanyData.h"
#include "common/EntryWidgets.h"
#include "common/WindowSupport.h"

class QLineEdit;

// REGDATI, "Variazione dati aziendali".
class REGDATI : public WorkWindow {
    Q_OBJECT
public:
    explicit REGDATI(QWidget* parent = nullptr);

    // "OK": checks and saves; closes the window unless the save is refused.
    void salva();
    // The entry in the fields, as the copy loaded.
    void showEntry(const CompanyRecord& entry);

    QString LoadedCompanyName;  // the name read when the window opened
    CompanyRecord m_loaded;     // the entry as the window read it

private:
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QLineEdit* m_text4 = nullptr;
};

