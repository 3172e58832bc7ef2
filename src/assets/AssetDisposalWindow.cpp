/*
 * Takes an asset's description, a disposal date and a note, hands them to DisposeOfAsset and turns
 * its outcome into a beep, a message or a move of the focus. The event filter looks up the
 * description and completes the date as the operator leaves those fields, while registra does the
 * disposal. The fields are emptied only after a disposal that was stored.
 */
#include "assets/AssetDisposalWindow.h"

#include "archive/Archives.h"
#include "assets/AssetDisposal.h"
#include "assets/AssetSearchList.h"
#include "assets/FixedAssetArchive.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace asset_disposal_window {
namespace {

// The type is tested first, because the cast to QFocusEvent is valid only for a focus event.
bool FieldEntered(QEvent* event)
{
    return event->type() == QEvent::FocusIn && IsFocusMove(static_cast<QFocusEvent*>(event));
}

bool FieldLeft(QEvent* event)
{
    return event->type() == QEvent::FocusOut && IsFocusMove(static_cast<QFocusEvent*>(event));
}

}  // namespace
}  // namespace asset_disposal_window

DIMISBENE::DIMISBENE(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("DIMISBENE"));
    setWindowTitle(QStringLiteral("Dismissione bene ammortizzabile"));
    setPlacement(WindowTop::Fraction(8));

    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("text17"));
    // The same limit as the description in the entry windows, so a description typed in full there
    // fits here.
    m_description->setMaxLength(30);
    InstallAssetSearchKey(m_description);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text4"));
    m_notes = new QLineEdit(this);
    m_notes->setObjectName(QStringLiteral("text10"));

    auto* registerButton = new QPushButton(QStringLiteral("&Registra"), this);
    registerButton->setObjectName(QStringLiteral("command1"));
    auto* cancelButton = new QPushButton(QStringLiteral("&Annulla"), this);
    cancelButton->setObjectName(QStringLiteral("Command2"));
    setCancelButton(cancelButton);

    auto* grid = new QGridLayout;
    auto addField = [this, grid](int row, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    addField(0, QStringLiteral("Bene ammortizzabile"), m_description);
    addField(1, QStringLiteral("Data"), m_date);
    addField(2, QStringLiteral("Note"), m_notes);
    m_date->setMaximumWidth(110);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(registerButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 170);

    m_description->installEventFilter(this);
    m_date->installEventFilter(this);
    connect(registerButton, &QPushButton::clicked, this, &DIMISBENE::registra);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

void DIMISBENE::firstShown()
{
    FocusOpeningField(this, m_description);
}

// Entering the date field replaces its text with DateMask, so a date is typed afresh each time.
// The event goes on to the base class in each case.
bool DIMISBENE::eventFilter(QObject* watched, QEvent* event)
{
    using namespace asset_disposal_window;
    if (watched == m_description && FieldLeft(event)) {
        descriptionLeft();
    } else if (watched == m_date) {
        if (FieldEntered(event))
            m_date->setValue(DateMask);
        else if (FieldLeft(event))
            dateLeft();
    }
    return WorkWindow::eventFilter(watched, event);
}

void DIMISBENE::descriptionLeft()
{
    // The record found is not kept: registra has the asset looked up again from the text in the
    // field.
    AssetNamedInField(m_description);
}

void DIMISBENE::dateLeft()
{
    if (DateField::IsUntouched(m_date->value())) m_date->setValue(Today);
    if (!CheckDate(m_date->value())) m_date->setFocus();
}

void DIMISBENE::registra()
{
    const QString description = m_description->text();
    if (description.isEmpty()) return;
    const QString date = m_date->value();
    // Checked again although dateLeft did so, since dateLeft only moves the focus back and does
    // not itself stop a save.
    if (!CheckDate(date)) {
        m_date->setFocus();
        return;
    }
    // The question is asked from inside DisposeOfAsset, after its first checks, so it does not
    // appear for an asset that is missing, already disposed of or bought later. Any answer but 6
    // returns false and comes back as Declined.
    const DisposalOutcome outcome = DisposeOfAsset(description, date, m_notes->text(), [] {
        return ShowMessage(QStringLiteral("Il bene ammortizzabile sarà dismesso definitivamente e non potrà essere "
                                          "annullata l'operazione. Confermare?"),
                           292, QString()) == 6;
    });
    // Every DisposalResult has its case and there is no default, so a compiler that checks
    // switches can point out a value added later.
    switch (outcome.result) {
    case DisposalResult::DateRefused:
        Beep();
        ShowMessage(outcome.refusal, 48, QStringLiteral("Errore"));
        m_date->setFocus();
        return;
    case DisposalResult::NotFound:
        Beep();
        m_description->setFocus();
        return;
    case DisposalResult::AlreadyDisposed:
        Beep();
        ShowMessage(QStringLiteral("   Il bene ammortizzabile risulta già dismesso"), 48, QString());
        return;
    case DisposalResult::BeforePurchase:
        Beep();
        ShowMessage(QStringLiteral("La data inserita è precedente alla data di acquisto."), 48, QString());
        return;
    case DisposalResult::Refused:
        ShowMessage(outcome.refusal, 48, ValueRefusalTitle());
        return;
    case DisposalResult::Declined:
    case DisposalResult::WriteFailed:
        // Nothing was written: the operator's fields stay for another try.
        return;
    case DisposalResult::Done: break;
    }
    // Only Done gets here. With the description empty, another click on the button returns at
    // once.
    m_description->clear();
    m_date->setValue(QString());
    m_notes->clear();
    m_description->setFocus();
}
