// The revision of a counter document: the counter document window whose
// number field loads a registered document.
#include "documents/REVDOCDOC.h"

#include "common/Dates.h"
#include "common/Messages.h"
#include "common/WindowSupport.h"
#include "documents/DocumentRegistration.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>

REVDOCDOC::REVDOCDOC(QWidget* parent) : CounterDocumentWindow(Variant::Revision, parent)
{
    setObjectName(QStringLiteral("REVDOCDOC"));
    setWindowTitle(QStringLiteral("Revisione documento scarico interno/corrispettivo ric.fiscale"));
    m_number->setFocus();  // the field the window opens on
}

// The text is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QString& REVDOCDOC::HeldElsewhereMessage()
{
    static const QString text =
        QStringLiteral("Il documento è già in revisione in un'altra finestra o su un'altra postazione");
    return text;
}

const QString& REVDOCDOC::NothingLoadedMessage()
{
    static const QString text = QStringLiteral("Inserire il numero del documento da revisionare");
    return text;
}

void REVDOCDOC::firstShown() { m_number->setFocus(); }

// Works in the order find, hold, show: nothing in the window changes until the document is found
// and its hold obtained, so a refused number leaves the fields as they were.
void REVDOCDOC::numberLeft()
{
    const QString typed = m_number->text().trimmed();
    if (typed.isEmpty()) return;
    auto backToNumber = [this] {
        // Queued, so the focus is set only once control is back in the event loop, after any focus
        // move still under way.
        QMetaObject::invokeMethod(m_number, [this] { m_number->setFocus(); }, Qt::QueuedConnection);
    };
    // Text that is not a number converts to 0 and is looked up as such.
    const std::optional<FoundDocument> found = FindDocumentBySlot(12, typed.toInt());
    if (!found) {
        Beep();
        backToNumber();
        return;
    }
    if (!m_hold.Take(found->documentKey)) {
        Beep();
        ShowMessage(HeldElsewhereMessage(), MsgWarning, QStringLiteral("Attenzione"));
        backToNumber();
        return;
    }
    m_loadedKey = found->documentKey;
    m_loadedNumber = typed.toInt();
    const DocumentRecord& r = found->record;
    m_date->setValue(ConvertKeyToDate(QString::fromStdString(r.DateSlot12)));
    showLines(CounterLinesOfRecord(r));
    m_note->setText(QString::fromStdString(r.NoteLine));
    showPayment(QString::fromStdString(r.PaymentMethodText));
    // With the number locked, the field cannot drift from m_loadedKey and m_loadedNumber;
    // backToEmpty unlocks it.
    m_number->setEnabled(false);
    m_numberLabel->setEnabled(false);
}

// The clean-up loop runs from the last entry down, because a removal shifts the indexes of the
// entries after it.
void REVDOCDOC::showPayment(const QString& payment)
{
    // Entries added for kinds the parameters no longer list go with the next load.
    for (int i = m_payment->count() - 1; i >= 0; --i)
        if (m_payment->itemData(i).toBool()) m_payment->removeItem(i);
    const int at = m_payment->findText(payment, Qt::MatchExactly);
    if (at >= 0) {
        m_payment->setCurrentIndex(at);
    } else if (payment.isEmpty()) {
        m_payment->setCurrentIndex(-1);
    } else {
        // The true stored with the entry marks it as temporary for the clean-up loop. With three
        // regular entries, an unlisted kind goes in at index 3 and is removed by the next load.
        m_payment->addItem(payment, true);
        m_payment->setCurrentIndex(m_payment->count() - 1);
    }
}

bool REVDOCDOC::revisionToRegister(std::optional<CounterRevision>& revision)
{
    // Both a loaded key and a hold still covering it are required. Otherwise the caller gets
    // false, revision stays untouched and the number field is reopened.
    if (m_loadedKey.isEmpty() || !m_hold.Holds(m_loadedKey)) {
        Beep();
        ShowMessage(NothingLoadedMessage(), MsgWarning, QStringLiteral("Attenzione"));
        m_number->setEnabled(true);
        m_numberLabel->setEnabled(true);
        m_number->setFocus();
        return false;
    }
    CounterRevision r;
    r.documentKey = m_loadedKey;
    r.number = m_loadedNumber;
    revision = r;
    return true;
}

// Common end of a registration and of a clear-all. The hold goes together with the key and number,
// so no document stays reserved by an empty window.
void REVDOCDOC::backToEmpty()
{
    m_hold.Release();
    m_loadedKey.clear();
    m_loadedNumber = 0;
    m_number->clear();
    m_number->setEnabled(true);
    m_numberLabel->setEnabled(true);
    m_date->setValue(QString());
    m_number->setFocus();
}

void REVDOCDOC::afterRegistration() { backToEmpty(); }

void REVDOCDOC::afterClearAll() { backToEmpty(); }
