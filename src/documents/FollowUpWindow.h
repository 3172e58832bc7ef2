#pragma once
// PREDOC "Emissione documento da precedente documento" (menu key "q2"):
// issues the next document of a chain from the one before it (a delivery
// note or an accompanying invoice from an offer or an order confirmation, a
// deferred invoice from a delivery note, a goods receipt from a supplier
// order), registers it through RegisterFollowUp (DocumentRegistration.h)
// and prints it.
//
// The options of the two groups are named after their group and index:
// "Option1_1", "Option1_2", "Option1_5", "Option1_6" (source) and
// "Option2_4" to "Option2_7" (follow-up).
#include "common/EntryWidgets.h"
#include "documents/ShipmentFields.h"
#include "print/PrintHooks.h"

#include <QString>
#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ShipmentPanel;
struct StoredDocument;

class PREDOC : public WorkWindow {
    Q_OBJECT
public:
    explicit PREDOC(QWidget* parent = nullptr);

    // Clicking a source option (1, 2, 5, 6) or a follow-up option (4 to 7).
    void chooseSource(int index);
    void chooseFollowUp(int index);
    // Leaving the source number: loads the source document.
    void loadSource();
    // Entering and leaving the new number: the proposal and the check.
    void proposeNumber();
    void checkNumber();
    // "&Registra" and "&Stampa".
    void registra();
    void stampa();
    // The number of the document registered last (0 before a registration).
    double printedNumber() const { return m_printedNumber; }

    QRadioButton* sourceOption(int index) const;
    QRadioButton* followUpOption(int index) const;
    ShipmentPanel* shipment() const { return m_shipment; }
    const QString& sourceDocumentId() const { return m_sourceId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int selectedSource() const;
    int selectedFollowUp() const;  // 0 when none is enabled and selected
    void sourceNumberEntered();
    void setPrintOffered(bool offered);
    // The source document as stored now: the chain holding the typed number
    // in the slot of the source kind, with its id; nothing when none.
    std::optional<StoredDocument> ReadSourceDocument() const;

    std::array<QRadioButton*, 4> m_sources{};    // indices 1, 2, 5, 6
    std::array<QRadioButton*, 4> m_followUps{};  // indices 4 .. 7
    QLineEdit* m_sourceNumber = nullptr;  // Text1
    QLabel* m_sourceDate = nullptr;       // Label4
    QLabel* m_accountCaption = nullptr;   // Label6
    QLabel* m_accountName = nullptr;      // Label7
    QLineEdit* m_number = nullptr;        // text2
    QLabel* m_numberCaption = nullptr;    // Label2
    DateField* m_date = nullptr;          // text3
    QLabel* m_dateCaption = nullptr;      // Label3
    ShipmentPanel* m_shipment = nullptr;
    QPushButton* m_register = nullptr;    // command1
    QPushButton* m_print = nullptr;       // command2
    QComboBox* m_copies = nullptr;        // Combo1
    QLabel* m_copiesCaption = nullptr;    // Label9

    int m_sourceSlot = 0;        // the number slot of the loaded source kind
    QString m_sourceId;          // id of the source read last
    QString m_family;            // "bv", "fv", "bc" once the number field was entered
    bool m_numberRefused = false;
    QString m_printKind;         // "bv", "fv", "fa", "bc"
    QString m_printedId;         // the chain registered last
    // The job of its print the operator stopped waiting for, still in the
    // print system then, and the chain it printed.
    std::optional<HandedJob> m_leftJob;
    QString m_leftJobId;
    double m_printedNumber = 0;  // its number, for the image offered after the print
    ShipmentFields m_printFields;  // the transport values of that registration
};
