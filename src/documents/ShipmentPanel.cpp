/*
 * Builds the block of shipment inputs and turns it into a ShipmentFields through values(). The
 * option buttons stand in the order of their codes, so a code is the position plus one, both when
 * reading and when selecting. The carrier fields follow the "Vettore" option through
 * updateCarrierFields(), which in turn respects the on/off state set by setSectionEnabled(). The
 * date and time fields wear their input mask only from the moment they are entered, and lose it
 * again when left blank, so an unused field looks empty.
 */
#include "documents/ShipmentPanel.h"

#include "common/Dates.h"
#include "common/EntryWidgets.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// In a Qt input mask "9" asks for a digit and ";_" sets the character shown for a blank. The two
// bare texts are what displayText() gives for an unfilled mask, so each must change along with its
// mask.
const QString kShipmentDateMask = QStringLiteral("99/99/9999;_");
const QString kShipmentBareDate = QStringLiteral("__/__/____");
const QString kShipmentTimeMask = QStringLiteral("99.99;_");
const QString kShipmentBareTime = QStringLiteral("__.__");

// A maxLength of 0 keeps the default limit of the widget; the date and time fields use it because
// their mask sets the length.
QLineEdit* ShipmentEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit* ShipmentNumberEdit(QWidget* parent, const char* name, bool decimals)
{
    auto* edit = ShipmentEdit(parent, name, 12);
    // With decimals: up to nine digits or dots, then an optional comma with up to three digits, so
    // "1.234,5" passes and "12,3456" does not. The limit of 12 characters applies as well. Without
    // decimals: at most five digits. Both patterns accept an empty field.
    const QString pattern = decimals ? QStringLiteral("^[0-9.]{0,9}(,[0-9]{0,3})?$") : QStringLiteral("^[0-9]{0,5}$");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    SetNumericField(edit);
    return edit;
}

}  // namespace

ShipmentPanel::ShipmentPanel(QWidget* parent, const QString& reasonCaption, const QString& carrierAddressCaption)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DatiSpedizione"));
    reason = ShipmentEdit(this, "text10", 30);
    carrierName = ShipmentEdit(this, "text11", 40);
    carrierAddress = ShipmentEdit(this, "text12", 40);
    appearance = ShipmentEdit(this, "aspetto", 30);
    packages = ShipmentNumberEdit(this, "text13", false);
    netWeight = ShipmentNumberEdit(this, "text14", true);
    grossWeight = ShipmentNumberEdit(this, "text15", true);
    startDate = ShipmentEdit(this, "text16", 0);
    startTime = ShipmentEdit(this, "text17", 0);
    note = ShipmentEdit(this, "Riganote", 70);

    // The order is part of the data: position 0, 1, 2 becomes code 1, 2, 3 in values(), and
    // position 1 is tested as "Vettore" in updateCarrierFields(). Reordering the captions would
    // change what gets stored.
    static const char* const byNames[3] = {"Option12", "Option13", "Option14"};
    static const char* const byCaptions[3] = {"Mittente", "Vettore", "Destinat."};
    auto* byGroup = new QButtonGroup(this);
    auto* byRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        transportBy[size_t(i)] = new QRadioButton(QLatin1String(byCaptions[i]), this);
        transportBy[size_t(i)]->setObjectName(QLatin1String(byNames[i]));
        byGroup->addButton(transportBy[size_t(i)]);
        byRow->addWidget(transportBy[size_t(i)]);
        // The toggled signal also fires when code checks a button, as selectTransportBy() does, so
        // the carrier fields follow in that case too.
        connect(transportBy[size_t(i)], &QRadioButton::toggled, this, [this] { updateCarrierFields(); });
    }
    auto* carriageGroup = new QButtonGroup(this);
    static const char* const carriageNames[2] = {"Option15", "Option16"};
    static const char* const carriageCaptions[2] = {"Porto franco", "Porto ass."};
    for (int i = 0; i < 2; ++i) {
        carriage[size_t(i)] = new QRadioButton(QLatin1String(carriageCaptions[i]), this);
        carriage[size_t(i)]->setObjectName(QLatin1String(carriageNames[i]));
        carriageGroup->addButton(carriage[size_t(i)]);
        byRow->addWidget(carriage[size_t(i)]);
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(byRow, 0, 0, 1, 6);
    // Puts each caption into m_captions as well, so that setSectionEnabled() can grey it together
    // with its field.
    const auto caption = [this](const QString& text, const char* name, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setBuddy(buddy);
        m_captions << label;
        return label;
    };
    grid->addWidget(caption(reasonCaption, "Label8", reason), 1, 0);
    grid->addWidget(reason, 1, 1, 1, 5);
    m_carrierCaptions[0] = caption(QStringLiteral("Nominativo vettore"), "Label10", carrierName);
    grid->addWidget(m_carrierCaptions[0], 2, 0);
    grid->addWidget(carrierName, 2, 1, 1, 5);
    m_carrierCaptions[1] = caption(carrierAddressCaption, "Label11", carrierAddress);
    grid->addWidget(m_carrierCaptions[1], 3, 0);
    grid->addWidget(carrierAddress, 3, 1, 1, 5);
    grid->addWidget(caption(QStringLiteral("Aspetto esteriore"), "Label12", appearance), 4, 0);
    grid->addWidget(appearance, 4, 1, 1, 5);
    grid->addWidget(caption(QStringLiteral("N.colli"), "Label13", packages), 5, 0);
    grid->addWidget(packages, 5, 1);
    grid->addWidget(caption(QStringLiteral("Peso netto"), "Label14", netWeight), 5, 2);
    grid->addWidget(netWeight, 5, 3);
    grid->addWidget(caption(QStringLiteral("Peso lordo"), "Label15", grossWeight), 5, 4);
    grid->addWidget(grossWeight, 5, 5);
    grid->addWidget(caption(QStringLiteral("Data"), "Label16", startDate), 6, 0);
    grid->addWidget(startDate, 6, 1);
    grid->addWidget(caption(QStringLiteral("Ora"), "Label17", startTime), 6, 2);
    grid->addWidget(startTime, 6, 3);
    grid->addWidget(caption(QStringLiteral("Riga di note"), "Label18", note), 7, 0);
    grid->addWidget(note, 7, 1, 1, 5);

    startDate->installEventFilter(this);
    startTime->installEventFilter(this);
    SetNumericField(startDate);
    SetNumericField(startTime);
    // Must stay after the grid is built: checking the button runs updateCarrierFields() at once,
    // and that uses the carrier fields and their captions.
    transportBy[1]->setChecked(true);
    carriage[0]->setChecked(true);
    updateCarrierFields();
}

// Reads the widgets without changing them. A group with no button checked gives 0, which
// StoreShipmentFields takes as "keep the value of the record".
ShipmentFields ShipmentPanel::values() const
{
    ShipmentFields f;
    f.transportBy = 0;
    for (int i = 0; i < 3; ++i)
        if (transportBy[size_t(i)]->isChecked()) f.transportBy = i + 1;
    f.carriage = 0;
    for (int i = 0; i < 2; ++i)
        if (carriage[size_t(i)]->isChecked()) f.carriage = i + 1;
    f.reason = reason->text();
    f.carrierName = carrierName->text();
    f.carrierAddress = carrierAddress->text();
    f.appearance = appearance->text();
    f.packages = packages->text();
    f.netWeight = netWeight->text();
    f.grossWeight = grossWeight->text();
    f.startDate = dateText();
    // displayText() is compared because it includes the blanks of the mask, which text() leaves
    // out. Only an entirely blank time becomes an empty string.
    const QString time = startTime->displayText();
    f.startTime = time == kShipmentBareTime ? QString() : time;
    f.note = note->text();
    return f;
}

void ShipmentPanel::setSectionEnabled(bool on)
{
    for (QLineEdit* edit : {reason, carrierName, carrierAddress, appearance, packages, netWeight, grossWeight,
                            startDate, startTime, note})
        edit->setEnabled(on);
    for (QRadioButton* option : transportBy) option->setEnabled(on);
    for (QRadioButton* option : carriage) option->setEnabled(on);
    for (QWidget* label : m_captions) label->setEnabled(on);
    // Comes last, because the lines above have enabled the carrier fields whatever the option, and
    // because updateCarrierFields() does nothing until the option buttons are enabled.
    if (on) updateCarrierFields();
}

bool ShipmentPanel::sectionEnabled() const
{
    // The first option button stands for the whole section, since setSectionEnabled() switches
    // everything together. Qt also reports it as disabled while a parent widget is disabled.
    return transportBy[0]->isEnabled();
}

// A value outside 1 to 3, such as 0 for none, leaves the current choice as it is.
void ShipmentPanel::selectTransportBy(int value)
{
    if (value >= 1 && value <= 3) transportBy[size_t(value - 1)]->setChecked(true);
}

void ShipmentPanel::selectCarriage(int value)
{
    if (value >= 1 && value <= 2) carriage[size_t(value - 1)]->setChecked(true);
}

QString ShipmentPanel::dateText() const
{
    const QString shown = startDate->displayText();
    return shown == kShipmentBareDate ? QString() : shown;
}

// Shows a stored yyyymmdd key as a date. An empty or zero key empties the field. The mask is taken
// off in both cases, so that an empty field shows no underscores; it returns when the field is
// entered.
void ShipmentPanel::setStoredDate(const QString& key)
{
    if (Val(key) == 0) {
        startDate->setInputMask(QString());
        startDate->clear();
        return;
    }
    startDate->setInputMask(QString());
    startDate->setText(ConvertKeyToDate(key));
}

void ShipmentPanel::updateCarrierFields()
{
    // Only while the section is on: switched off, everything stays off.
    if (!sectionEnabled()) return;
    // The carrier texts are only greyed, not cleared, so going back to "Vettore" finds them again.
    // StoreShipmentFields is what leaves them out for the other choices.
    const bool byCarrier = transportBy[1]->isChecked();
    carrierName->setEnabled(byCarrier);
    carrierAddress->setEnabled(byCarrier);
    for (QLabel* label : m_carrierCaptions) label->setEnabled(byCarrier);
}

bool ShipmentPanel::eventFilter(QObject* watched, QEvent* event)
{
    const bool in = IsFocusEnteredByMove(event);
    const bool out = IsFocusLeftByMove(event);
    if (watched == startDate && in) {
        // Entering the field puts in today's date, whatever it held before, and selects it so that
        // typing replaces it.
        startDate->setInputMask(kShipmentDateMask);
        startDate->setText(Today);
        startDate->selectAll();
    } else if (watched == startDate && out) {
        const QString shown = startDate->displayText();
        if (!shown.isEmpty() && shown != kShipmentBareDate) {
            // The focus change is still being delivered at this point, so the return to the field
            // waits for the next turn of the event loop. Passing startDate as the context drops
            // the call if the field is destroyed first.
            if (!CheckDateInYear(shown))
                QTimer::singleShot(0, startDate, [field = startDate] { field->setFocus(Qt::OtherFocusReason); });
        } else {
            startDate->setInputMask(QString());
            startDate->clear();
        }
    } else if (watched == startTime && in) {
        // Unlike the date, a time already present is kept: it is put back through the new mask, so
        // 10.30 stays 10.30. A field that still has its mask is left alone.
        if (startTime->inputMask().isEmpty()) {
            const QString kept = startTime->text();
            startTime->setInputMask(kShipmentTimeMask);
            startTime->setText(kept);
        }
    } else if (watched == startTime && out) {
        const QString shown = startTime->displayText();
        if (shown.isEmpty() || shown == kShipmentBareTime) {
            startTime->setInputMask(QString());
            startTime->clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}
