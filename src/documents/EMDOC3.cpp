/*
 * Builds a modal picker for one VAT code and wraps it in a single call that returns the choice as
 * text. The constructor fills the list from the VAT table and wires the buttons; "OK" copies the
 * selected text into the dialog's result before accepting. The wrapper runs the dialog and reads
 * that result only if it was accepted, so callers need to test just for an empty string.
 */
#include "documents/EMDOC3.h"

#include "accounts/SearchLists.h"
#include "archive/Archives.h"
#include "archive/Records.h"
#include "common/WindowKit.h"
#include "documents/DocumentLineTools.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EMDOC3::EMDOC3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EMDOC3"));
    setWindowTitle(QStringLiteral("Inserimento manuale codice Iva"));
    auto* layout = new QVBoxLayout(this);
    auto* notice = new QLabel(QStringLiteral(
        "ATTENZIONE: i codici iva degli articoli inseriti nel documento saranno sostituiti con quello di seguito "
        "selezionato. Se vengono aggiunti nuovi articoli questa operazione deve essere ripetuta."), this);
    notice->setObjectName(QStringLiteral("Label1"));
    notice->setWordWrap(true);
    layout->addWidget(notice);
    m_codes = new QComboBox(this);
    m_codes->setObjectName(QStringLiteral("Combo1"));
    m_codes->setFont(ListFont());
    // Qt makes the first item added to an empty combo current, so the selection can be cleared
    // only after this loop.
    for (const VatCodeRecord& code : DeductibleVatCodes()) m_codes->addItem(QString::fromStdString(code.Code));
    // No code is proposed: the operator chooses one.
    m_codes->setCurrentIndex(-1);
    auto* caption = new QLabel(QStringLiteral("Codice Iva"), this);
    caption->setObjectName(QStringLiteral("Label8"));
    caption->setBuddy(m_codes);
    layout->addWidget(caption);
    layout->addWidget(m_codes);
    // Created without a parent: addLayout below gives it to the outer layout, which then owns it.
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command2"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command1"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // With nothing selected the text is empty, so "OK" still accepts but hands back "", which
        // replaceVatCode treats like a cancel.
        m_chosen = m_codes->currentText();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_chosen.clear();
        reject();
    });
    WidenToCaption(this);
}

QString ChooseReplacementVatCode(QWidget* parent)
{
    EMDOC3 window(parent);
    // Only "OK" hands a code back: the close box and Esc leave it empty, so
    // that nothing is replaced.
    if (ExecModal(window) != QDialog::Accepted) return QString();
    return window.chosenCode();
}
