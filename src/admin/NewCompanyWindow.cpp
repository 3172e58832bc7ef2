/*
 * Builds the window that opens a new company's archives and runs the creation from its OK button.
 * The year is filtered while it is typed and checked again on OK; registration then finds a code
 * and claims it through a callback, and the archive set for that code and year is created while
 * the claim is held. The current company's `pc`, `pr` and `ct` handles and the registry's read
 * buffer are shared with the rest of the program, so they are put back before the window closes. A
 * refusal up to and including registration leaves the window open for another try.
 */
#include "admin/NewCompanyWindow.h"

#include "admin/ArchiveSet.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "shell/InstalledLayouts.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <optional>

// The pointers passed in are overwritten with the new fields, so they are usable only after the
// call. Rows from 4 on stay free for the caller, as the constructor below uses row 4 for the year.
void AddCompanyFields(QWidget* owner, QGridLayout* grid, QLineEdit*& name, QLineEdit*& address, QLineEdit*& city,
                      QLineEdit*& vatNumber)
{
    name = AddCaptionedField(owner, grid, 0, "Text1", QStringLiteral("Ragione sociale:"), 40);
    address = AddCaptionedField(owner, grid, 1, "text2", QStringLiteral("Indirizzo:"), 40);
    city = AddCaptionedField(owner, grid, 2, "text3", QStringLiteral("Città:"), 40);
    vatNumber = AddCaptionedField(owner, grid, 3, "text4", QStringLiteral("Partita iva:"), 16);
}

// ---------------------------------------------------------------- APRIAZ

APRIAZ::APRIAZ(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("APRIAZ"));
    setWindowTitle(QStringLiteral("Apertura archivi nuova azienda"));

    auto* grid = new QGridLayout;
    AddCompanyFields(this, grid, m_text1, m_text2, m_text3, m_text4);
    m_text5 = AddCaptionedField(this, grid, 4, "text5", QStringLiteral("Anno contabile:"), 4);
    // Covers pasted text, which does not arrive as single key presses. The pattern also accepts an
    // empty field, so the range has to be checked elsewhere.
    m_text5->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_text5));
    m_text5->installEventFilter(this);
    m_text5->setText(QString::number(QDate::currentDate().year()));

    auto* buttons = NewOkCancelRow(this, m_ok, m_cancel);
    connect(m_ok, &QPushButton::clicked, this, &APRIAZ::registraAzienda);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(460, 220);
}

bool APRIAZ::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text5) {
        if (event->type() == QEvent::KeyPress) {
            // Digits and backspace only; any other character is dropped.
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Keys without text, such as the arrows, and control characters below 0x20, such as
            // backspace and Tab, pass through: "7" is accepted, "a" (0x61) beeps and is swallowed
            // by returning true.
            if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && !text.at(0).isDigit()) {
                QApplication::beep();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            auto* focus = static_cast<QFocusEvent*>(event);
            const double year = Val(m_text5->text());
            // Switching to another window or opening a popup menu does not count as leaving the
            // field. An empty year reads as 0 and may be left; 1989 is sent back, while 1990 and
            // 2030 pass.
            if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason &&
                year != 0 && (year < 1990 || year > 2030)) {
                QApplication::beep();
                // The focus change is still under way here, so the field takes focus back on the
                // next turn of the event loop. With the field as context, the call is dropped if
                // the field is destroyed first.
                QTimer::singleShot(0, m_text5, [field = m_text5] { field->setFocus(); });
            }
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void APRIAZ::registraAzienda()
{
    const double year = Val(m_text5->text());
    // The focus check lets an empty year go, so this one also refuses 0.
    if (year == 0 || year < 1990 || year > 2030) {
        QApplication::beep();
        m_text5->setFocus();
        return;
    }
    if (m_text1->text().isEmpty()) {
        QApplication::beep();
        ShowMessage(QStringLiteral("La ragione sociale non è stata inserita"), MsgWarning, QStringLiteral("Errore"));
        m_text1->setFocus();
        return;
    }

    QString code;
    // The free code is taken alone before its entry is written: a code
    // given out once and freed may still have files (and a workstation) of
    // its own, and nobody enters the new company before its archives stand.
    std::optional<CompanyUseAlone> alone;
    auto claim = [&alone](const QString& found) {
        // Any earlier claim is released before the new one is made. The claim lives in the
        // method's own variable, so it outlasts the callback and covers the creation of the
        // archives; an early return releases it.
        alone.emplace(std::vector<CompanyUseScope>{{found, QString()}});
        return alone->granted();
    };
    switch (RegisterNewCompany(m_text1->text(), m_text2->text(), m_text3->text(), m_text4->text(), code, claim)) {
    case CompanyRegistration::Registered:
        break;
    case CompanyRegistration::Refused:
        // Reads the claim, so this result must come only after the callback has run.
        GrantedOrShown(*alone);
        return;
    case CompanyRegistration::NameTaken:
        QApplication::beep();
        ShowMessage(QStringLiteral("Archivi già creati"), MsgWarning, QStringLiteral("Errore"));
        return;
    case CompanyRegistration::RegistryFull:
        QApplication::beep();
        ShowMessage(QStringLiteral("Non si possono aprire più aziende"), MsgWarning, QStringLiteral("Zundo"));
        return;
    case CompanyRegistration::Failed:
        return;  // reported; nothing was registered
    }

    // The current company's archives stay closed while the set is created.
    const bool pcOpen = IsArchiveOpen(HandlePc);
    // The state is noted before closing so that only the archives that were open get reopened.
    const bool prOpen = IsArchiveOpen(HandlePr);
    const bool ctOpen = IsArchiveOpen(HandleCt);
    if (pcOpen) CloseArchive(HandlePc, AccountRecord::kArchiveNumber, 655);
    if (prOpen) CloseArchive(HandlePr, CounterRecord::kArchiveNumber, 656);
    if (ctOpen) CloseArchive(HandleCt, YearStatusRecord::kArchiveNumber, 657);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A new company prints with the installation's layouts until the operator
    // chooses others.
    const bool layoutsUnchosen =
        CreateArchiveSet(m_text5->text(), code) &&
        !WriteInstalledLayoutChoice(ArchiveFileNameFor(QStringLiteral("ssmod"), m_text5->text(), code), DataFolder);

    if (pcOpen) OpenArchive(HandlePc, "pc", 770);
    if (prOpen) OpenArchive(HandlePr, "pr", 771);
    if (ctOpen) OpenArchive(HandleCt, "ct", 772);

    // The registry's read buffer holds the current company again.
    std::string key = CompanyCode.toStdString(), key2, primaryKey;
    // Found by `CompanyCode`, which this method leaves on the current company: the new code stays
    // in the local `code`.
    VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferDataz);

    QApplication::restoreOverrideCursor();
    alone.reset();  // the work is done: the others may come in while the outcome is read
    // Set only when the archives were created but the layout choice could not be written; if the
    // creation fails, the write is not attempted and this warning is not shown.
    if (layoutsUnchosen) {
        QApplication::beep();
        ShowMessage(QStringLiteral("La scelta dei moduli di stampa della nuova azienda non è stata registrata."),
                    MsgWarning, QStringLiteral("Attenzione"));
    }
    close();
}
