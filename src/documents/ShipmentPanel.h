#pragma once
// The transport fields of the follow-up and reprint windows, built once:
// "Mittente" / "Vettore" / "Destinat." (Option12-14), "Porto franco" /
// "Porto ass." (Option15-16), the reason text10, carrier name and address
// text11 and text12 (switched off unless "Vettore" is selected), the goods
// appearance, packages text13, net and gross weight text14 and text15, the
// transport date text16 (date mask and today's date on entry; on leaving a
// date of the working year, or nothing) and time text17 (time mask while
// used), and the note line Riganote.
#include "documents/ShipmentFields.h"

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

class ShipmentPanel : public QWidget {
    Q_OBJECT
public:
    // `carrierAddressCaption`: the caption of text12.
    ShipmentPanel(QWidget* parent, const QString& reasonCaption, const QString& carrierAddressCaption);

    ShipmentFields values() const;

    // Switches every field, option and caption on or off; switched on, the
    // carrier fields stay off unless "Vettore" is selected.
    void setSectionEnabled(bool on);
    // The section is on (tested on the "Mittente" option).
    bool sectionEnabled() const;

    // Selects the option of a stored value (1 to 3, 1 to 2); any other
    // value leaves the group as it is. The carrier fields follow.
    void selectTransportBy(int value);
    void selectCarriage(int value);

    QLineEdit* reason = nullptr;          // text10
    QLineEdit* carrierName = nullptr;     // text11
    QLineEdit* carrierAddress = nullptr;  // text12
    QLineEdit* appearance = nullptr;      // aspetto
    QLineEdit* packages = nullptr;        // text13
    QLineEdit* netWeight = nullptr;       // text14
    QLineEdit* grossWeight = nullptr;     // text15
    QLineEdit* startDate = nullptr;       // text16
    QLineEdit* startTime = nullptr;       // text17
    QLineEdit* note = nullptr;            // Riganote
    std::array<QRadioButton*, 3> transportBy{};  // Option12, Option13, Option14
    std::array<QRadioButton*, 2> carriage{};     // Option15, Option16

    // The date shown, "" when the field is empty or shows the bare mask.
    QString dateText() const;
    // Shows a stored date (yyyymmdd) as "dd/mm/yyyy", or empties the field.
    void setStoredDate(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCarrierFields();
    std::array<QLabel*, 2> m_carrierCaptions{};
    QList<QWidget*> m_captions;
};
