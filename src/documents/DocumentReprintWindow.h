#pragma once
// RISTDOC "Ristampa documento" (menu key "q5"): prints again a stored
// document found by kind and number; for delivery notes, return notes and
// accompanying invoices the transport data and note line typed here are
// written back into the document before it is printed
// (DocumentReprint.h).
#include "common/EntryWidgets.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class ShipmentPanel;

class RISTDOC : public WorkWindow {
    Q_OBJECT
public:
    explicit RISTDOC(QWidget* parent = nullptr);

    // Leaving the number field: finds the document and shows its transport
    // data.
    void loadReprintDocument();
    // "OK": writes the transport data back where they are editable, then
    // prints the copies.
    void ok();

    const QString& reprintDocumentId() const { return m_id; }
    const QString& reprintKind() const { return m_kind; }
    ShipmentPanel* shipment() const { return m_shipment; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void kindClicked(int index);
    void clearReprintNumber();

    std::array<QRadioButton*, 9> m_options{};
    QLineEdit* m_number = nullptr;       // text3
    QLabel* m_accountCaption = nullptr;  // Label4
    QLabel* m_accountName = nullptr;     // Label5
    ShipmentPanel* m_shipment = nullptr;
    QComboBox* m_copies = nullptr;       // Combo2
    QCheckBox* m_preview = nullptr;      // Check1
    QString m_id;    // the document found by the last look-up
    QString m_kind;  // the kind handed to the print
};
