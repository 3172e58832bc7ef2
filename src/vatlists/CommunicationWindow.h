#pragma once
// The invoice communication window ELENCO ("Comunicazione Operazioni IVA
// Spesometro (del 2013)", menu key "e12"): the taxpayer's, declarant's and
// intermediary's data (tab 1), the VAT codes that steer the loads (tab 2),
// the seven lists (tabs 3 to 9) with their loads, manual rows and entry
// panels, the communication file's tab (10) and the guide (11); "Apri" and
// "Salva" restore and save everything kept.
//
// The window keeps the lists' rows as CommunicationData and shows them; the
// data, fields included, is communicationData().
#include "common/EntryWidgets.h"
#include "vatlists/CommunicationLists.h"
#include "vatlists/CommunicationLoads.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class AmountField;
class DateField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

class ELENCO : public WorkWindow {
    Q_OBJECT
public:
    explicit ELENCO(QWidget* parent = nullptr);

    // Everything the window holds of the communication: the fields of tabs 1
    // and 2 as they stand and the rows of the seven lists.
    CommunicationData communicationData() const;
    // The VAT codes the code boxes of tab 2 offer, in their order.
    const std::vector<QString>& offeredVatCodes() const { return m_codes; }

    // Rows appended by the manual windows (each shown at once).
    void appendFeRow(const CommunicationFeRow& row);
    void appendFrRow(const CommunicationFrRow& row);
    void appendNeRow(const CommunicationNeRow& row);
    void appendNrRow(const CommunicationNrRow& row);

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTaxpayerTab(QWidget* tab);
    void buildCodesTab(QWidget* tab);
    QWidget* buildListTab(QTreeWidget*& list, const char* listName);
    void buildDfTab(QWidget* tab);
    void buildForeignTab(QWidget* tab, bool purchases);
    void buildFileTab(QWidget* tab);
    void buildGuideTab(QWidget* tab);

    void loadDefaults();
    void checkYear();
    void switchPerson();
    void switchReplacement();
    void switchDeclarant();
    void refreshFileLabel();
    void browse();

    CommunicationForm gatherForm() const;
    CommunicationVatCodes gatherCodes() const;
    void showForm(const CommunicationForm& form);
    void showCodes(const CommunicationVatCodes& codes);
    void showLists();

    // The settings of a load from the registers: the rows already held
    // (`holdsRows`) replaced only once confirmed, the codes checked against
    // the excluded ones; none when the load does not go on.
    std::optional<CommunicationLoadSettings> loadSettings(bool holdsRows);
    void loadIssued(bool invoices);
    void loadReceived(bool invoices);
    void deleteRow(int list);
    void openManual(int list);
    void setRental();
    void insertDf();
    void insertForeign(bool purchases);
    void dfNameLookup();
    void save();
    void restore();
    // Shows the data restored or saved: the form, the codes and the lists.
    void showData(const CommunicationData& data);

    QTabWidget* m_tabs = nullptr;
    CommunicationData m_data;  // the lists' rows (form and codes live in the controls)
    std::vector<QString> m_codes;
    // The saved data as this window restored or last saved them (as it
    // shows them): what its next save goes over.
    std::optional<CommunicationData> m_saved;

    // Tab 1.
    QRadioButton *m_ordinary = nullptr, *m_replacing = nullptr, *m_legal = nullptr, *m_natural = nullptr;
    QLineEdit *m_protocol = nullptr, *m_document = nullptr;
    QLineEdit *m_taxCode = nullptr, *m_vatNumber = nullptr, *m_companyName = nullptr, *m_activity = nullptr,
              *m_phone = nullptr, *m_email = nullptr;
    QLineEdit *m_surname = nullptr, *m_firstName = nullptr, *m_birthPlace = nullptr, *m_birthProvince = nullptr;
    DateField* m_birthDate = nullptr;
    QComboBox* m_sex = nullptr;
    QLineEdit* m_year = nullptr;
    QLineEdit *m_intermediary = nullptr, *m_caf = nullptr;
    QComboBox* m_commitment = nullptr;
    DateField* m_commitmentDate = nullptr;
    QCheckBox* m_declarantPresent = nullptr;
    QLineEdit *m_decTaxCode = nullptr, *m_decName = nullptr, *m_decSurname = nullptr, *m_decFirstName = nullptr,
              *m_decBirthPlace = nullptr, *m_decBirthProvince = nullptr;
    DateField *m_decStart = nullptr, *m_decEnd = nullptr, *m_decBirthDate = nullptr;
    QComboBox *m_decRole = nullptr, *m_decSex = nullptr;

    // Tab 2.
    std::array<QComboBox*, 12> m_excluded{};
    QComboBox *m_notShown1 = nullptr, *m_notShown2 = nullptr, *m_reverse1 = nullptr, *m_reverse2 = nullptr;

    // Tabs 3 to 9.
    QTreeWidget *m_fe = nullptr, *m_fr = nullptr, *m_ne = nullptr, *m_nr = nullptr, *m_df = nullptr,
                *m_fn = nullptr, *m_se = nullptr;
    QLineEdit *m_dfName = nullptr, *m_dfTaxCode = nullptr;
    DateField* m_dfDate = nullptr;
    QLineEdit* m_dfAmount = nullptr;
    QComboBox* m_dfRental = nullptr;
    struct ForeignPanel {
        QLineEdit *companyName = nullptr, *address = nullptr, *city = nullptr, *stateCode = nullptr,
                  *surname = nullptr, *firstName = nullptr, *birthPlace = nullptr, *birthProvince = nullptr,
                  *domicile = nullptr, *vatId = nullptr, *number = nullptr;
        DateField *birthDate = nullptr, *date = nullptr;
        QLineEdit *taxable = nullptr, *vat = nullptr;
        QComboBox* rental = nullptr;
    };
    ForeignPanel m_fnPanel, m_sePanel;

    // Tab 10.
    QLabel* m_fileLabel = nullptr;   // Label5
    QLabel* m_printPath = nullptr;   // Label999
    QString m_lastBrowsed;
};
