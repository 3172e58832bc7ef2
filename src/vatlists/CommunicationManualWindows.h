#pragma once
// The four small windows that add rows by hand to the communication lists
// of ELENCO, shown modally over it: ELENCO2 (issued invoices), ELENCO3
// (received invoices), ELENCO2CC (issued credit notes) and ELENCO3CA
// (received credit notes). The customer or supplier must be an account of
// the right kind; each "&Inserisci" that passes the checks appends one row
// to the list of the window that opened it and empties the typed fields.
#include "common/EntryWidgets.h"
#include "vatlists/CommunicationManualRows.h"

#include <QPointer>

class ELENCO;
class QCheckBox;
class QComboBox;
class QLineEdit;

// What a manual window adds.
enum class ManualCommunicationList { IssuedInvoices, ReceivedInvoices, IssuedNotes, ReceivedNotes };

class CommunicationManualWindow : public WorkWindow {
    Q_OBJECT
public:
    CommunicationManualWindow(ManualCommunicationList list, ELENCO* target, QWidget* parent = nullptr);

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool customers() const;
    bool notes() const;
    void nameCheck();
    void insert();

    ManualCommunicationList m_list;
    QPointer<ELENCO> m_target;
    CommunicationAccountHolders m_holders;
    bool m_checkingName = false;
    QLineEdit* m_name = nullptr;
    DateField* m_date = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_taxable = nullptr;
    QLineEdit* m_vat = nullptr;
    QCheckBox* m_summary = nullptr;      // Check9
    QCheckBox* m_vatNotShown = nullptr;  // Check2
    QCheckBox* m_reverse = nullptr;      // Check4
    QCheckBox* m_self = nullptr;         // Check3
    QCheckBox* m_creditNote = nullptr;   // Check1
    QComboBox* m_rental = nullptr;       // Combo1
};

class ELENCO2 : public CommunicationManualWindow {
    Q_OBJECT
public:
    explicit ELENCO2(ELENCO* target, QWidget* parent = nullptr);
};
class ELENCO3 : public CommunicationManualWindow {
    Q_OBJECT
public:
    explicit ELENCO3(ELENCO* target, QWidget* parent = nullptr);
};
class ELENCO2CC : public CommunicationManualWindow {
    Q_OBJECT
public:
    explicit ELENCO2CC(ELENCO* target, QWidget* parent = nullptr);
};
class ELENCO3CA : public CommunicationManualWindow {
    Q_OBJECT
public:
    explicit ELENCO3CA(ELENCO* target, QWidget* parent = nullptr);
};

// A field of whole euros (at most nine digits, "." between the thousands,
// no sign, no decimals), and its value (0 when empty).
QLineEdit* NewWholeEuroField(QWidget* parent, const char* name);
std::int64_t WholeEuros(const QLineEdit* field);
