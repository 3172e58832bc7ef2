/*
 * Shows the current company's registry entry in four fields and saves what the operator changes in
 * it. The constructor reads the entry into the shared ReadBufferDataz, and showEntry fills the
 * fields from it and keeps a copy. On OK, salva passes that copy and the typed texts to
 * SaveCompanyData, whose outcome decides whether the window closes, stays as typed or is filled
 * again from the stored entry.
 */
#include "common/VbFunctions.h"
#include "admin/CompanyDataWindow.h"

#include "admin/NewCompanyWindow.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kCompanyDataWindowReadPosition = 446;


}  // namespace

// ---------------------------------------------------------------- REGDATI

REGDATI::REGDATI(QWidget* parent) : WorkWindow(parent)
{
    setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("REGDATI"));
    setWindowTitle(QStringLiteral("Variazione dati aziendali"));

    auto* grid = new QGridLayout;
    AddCompanyFields(this, grid, m_text1, m_text2, m_text3, m_text4);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    connect(ok, &QPushButton::clicked, this, &REGDATI::salva);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(460, 190);

    // The current company's entry, read once.
    std::string key = Std(CompanyCode), key2, primaryKey;
    ArchiveStatus = VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferDataz);
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kCompanyDataWindowReadPosition);
    // After a failed read the window still opens, with blank fields and m_loaded at its defaults.
    if (ArchiveStatus == VmxStat::Ok) showEntry(ReadBufferDataz);
}

void REGDATI::showEntry(const CompanyRecord& e)
{
    m_text1->setText(QString::fromStdString(e.Name));
    m_text2->setText(QString::fromStdString(e.Address));
    m_text3->setText(QString::fromStdString(e.City));
    m_text4->setText(QString::fromStdString(e.VatNumber));
    LoadedCompanyName = QString::fromStdString(e.Name);
    // The base of the next save. After a Kept outcome it becomes the entry as stored, so a second
    // OK compares the fields with that one and no longer with the entry read at opening.
    m_loaded = e;
}

void REGDATI::salva()
{
    // A name of spaces counts as missing. The trimming serves this test alone: the name goes on to
    // the save as typed.
    if (m_text1->text().trimmed().isEmpty()) {
        QApplication::beep();
        ShowMessage(QStringLiteral("La ragione sociale non è stata inserita"), MsgWarning, QStringLiteral("Errore"));
        m_text1->setFocus();
        return;
    }
    const QString name = m_text1->text();
    CompanyRecord kept;
    switch (SaveCompanyData(m_loaded, name, m_text2->text(), m_text3->text(), m_text4->text(),
                            AskOverwriteChangedElsewhere, &kept)) {
    case CompanyDataChange::Saved:
        break;
    case CompanyDataChange::Kept:
        // What the other workstation stored, shown for the operator to see.
        showEntry(kept);
        return;
    case CompanyDataChange::NameTaken:
        QApplication::beep();
        ShowMessage(QStringLiteral("Ragione sociale già registrata"), MsgWarning, QStringLiteral("Errore"));
        return;
    case CompanyDataChange::Failed:
        return;  // reported; the window keeps what was typed
    }
    // Reached after a successful save; the main window is looked up and may not exist.
    if (MDIForm1* main = MDIForm1::Existing()) main->ShowCompanyName(name);
    close();
}
