#pragma once
// ELDOC "Elenco documenti emessi" (menu key "q5a"): the issued documents of
// one kind, all of them or those of a period, with their totals and
// transport data (ELDOCList.h), and their copy into the spreadsheet.
#include "common/EntryWidgets.h"
#include "documents/ELDOCList.h"

#include <array>
#include <vector>

class QPushButton;
class QRadioButton;
class QTableWidget;

class ELDOC : public WorkWindow {
    Q_OBJECT
public:
    explicit ELDOC(QWidget* parent = nullptr);

    // "OK": checks the period when one is chosen, then lists.
    void ListDocuments();
    // "&Copia nel foglio el.": the list into the spreadsheet.
    void CopyDocumentListToSheet();

    QTableWidget* grid() const { return m_grid; }
    QRadioButton* kindOption(int index) const { return m_kinds[size_t(index)]; }

protected:
    void firstShown() override;

private:
    // Writes the headings and empties the rows.
    void InitIssuedDocumentGrid();
    const IssuedDocumentKind& chosenKind() const;

    std::array<QRadioButton*, 9> m_kinds{};
    QRadioButton* m_all = nullptr;     // Option13
    QRadioButton* m_period = nullptr;  // Option14
    DateField* m_from = nullptr;       // text2
    DateField* m_to = nullptr;         // text3
    QTableWidget* m_grid = nullptr;    // Grid1
    std::vector<IssuedDocumentRow> m_rows;
    QString m_fromKey;  // PeriodFromKey
    QString m_toKey;    // PeriodToKey
};
