#include "admin/NewCompany.h"

#include "admin/ArchiveSet.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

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

namespace {

constexpr int kRegistryWritePosition = 654;


// One walk of the registry in code order; `accept` decides on an entry.
template <class Accept>
QString WalkRegistry(int& count, Accept accept)
{
    ArchiveStatus = VmxBOF(HandleDataz, 0);
    if (ArchiveStatus != VmxStat::Ok) return QString();
    for (;;) {
        std::string key, key2, code;
        CompanyRecord entry;
        ArchiveStatus = VmxGet(HandleDataz, 0, VmxOp::Next, key, key2, code, entry);
        if (ArchiveStatus != VmxStat::Ok) return QString();
        ++count;
        if (accept(entry)) return QString::fromStdString(code);
    }
}

}  // namespace

QString FindFreeCompanyCode(int& count)
{
    count = 0;
    // A code never given out...
    QString code = WalkRegistry(count, [](const CompanyRecord& e) { return e.Name.empty() && e.EverUsed == 0; });
    if (!code.isEmpty() || (ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound))
        return code;
    // ...else one given out once and freed.
    code = WalkRegistry(count, [](const CompanyRecord& e) { return e.Name.empty(); });
    return code;
}

bool WithRegistryLock(int position, const std::function<void()>& body)
{
    ArchiveStatus = VmxLockWait(HandleDataz, CompanyRegistryLockKey);
    ReportArchiveError(ArchiveOp::Write, CompanyRecord::kArchiveNumber, position);
    if (ArchiveStatus != VmxStat::Ok) return false;
    body();
    const int status = ArchiveStatus;
    VmxUnlock(HandleDataz, CompanyRegistryLockKey);
    ArchiveStatus = status;
    return true;
}

bool CompanyNameRegistered(const QString& name)
{
    std::string key = Std(name), key2, primaryKey;
    CompanyRecord found;
    return VmxGet(HandleDataz, 1, VmxOp::Find, key, key2, primaryKey, found) == VmxStat::Ok;
}

bool RewriteCompanyEntry(const QString& code, CompanyRecord& entry, const QString& name, const QString& address,
                         const QString& city, const QString& vatNumber, int position)
{
    entry.Name = Std(name);
    entry.Address = Std(address);
    entry.City = Std(city);
    entry.VatNumber = Std(vatNumber);
    WriteBufferDataz = entry;
    ArchiveStatus = VmxPut(HandleDataz, Std(code), WriteBufferDataz, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, CompanyRecord::kArchiveNumber, position);
    return ArchiveStatus == VmxStat::Ok;
}

void AddCompanyFields(QWidget* owner, QGridLayout* grid, QLineEdit*& name, QLineEdit*& address, QLineEdit*& city,
                      QLineEdit*& vatNumber)
{
    name = AddCaptionedField(owner, grid, 0, "Text1", QStringLiteral("Ragione sociale:"), 40);
    address = AddCaptionedField(owner, grid, 1, "text2", QStringLiteral("Indirizzo:"), 40);
    city = AddCaptionedField(owner, grid, 2, "text3", QStringLiteral("Città:"), 40);
    vatNumber = AddCaptionedField(owner, grid, 3, "text4", QStringLiteral("Partita iva:"), 16);
}

CompanyRegistration RegisterNewCompany(const QString& name, const QString& address, const QString& city,
                                       const QString& vatNumber, QString& code)
{
    code.clear();
    CompanyRegistration outcome = CompanyRegistration::Registered;
    const bool locked = WithRegistryLock(kRegistryWritePosition, [&] {
        if (CompanyNameRegistered(name)) {
            outcome = CompanyRegistration::NameTaken;
            return;
        }
        int count = 0;
        const QString freeCode = FindFreeCompanyCode(count);
        if (ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound) {
            ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kRegistryWritePosition);
            outcome = CompanyRegistration::Failed;
        } else if (freeCode.isEmpty() || count == CompanyRegistryLimit) {
            outcome = CompanyRegistration::RegistryFull;
        } else {
            CompanyRecord entry;
            entry.EverUsed = 1;
            entry.InUse = 1;
            if (RewriteCompanyEntry(freeCode, entry, name, address, city, vatNumber, kRegistryWritePosition))
                code = freeCode;
            else
                outcome = CompanyRegistration::Failed;
        }
    });
    return locked ? outcome : CompanyRegistration::Failed;
}

// ---------------------------------------------------------------- APRIAZ

APRIAZ::APRIAZ(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("APRIAZ"));
    setWindowTitle(QStringLiteral("Apertura archivi nuova azienda"));

    auto* grid = new QGridLayout;
    AddCompanyFields(this, grid, m_text1, m_text2, m_text3, m_text4);
    m_text5 = AddCaptionedField(this, grid, 4, "text5", QStringLiteral("Anno contabile:"), 4);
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
            if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && !text.at(0).isDigit()) {
                QApplication::beep();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            auto* focus = static_cast<QFocusEvent*>(event);
            const double year = Val(m_text5->text());
            if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason &&
                year != 0 && (year < 1990 || year > 2030)) {
                QApplication::beep();
                QTimer::singleShot(0, m_text5, [field = m_text5] { field->setFocus(); });
            }
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void APRIAZ::registraAzienda()
{
    const double year = Val(m_text5->text());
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
    switch (RegisterNewCompany(m_text1->text(), m_text2->text(), m_text3->text(), m_text4->text(), code)) {
    case CompanyRegistration::Registered:
        break;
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
    const bool prOpen = IsArchiveOpen(HandlePr);
    const bool ctOpen = IsArchiveOpen(HandleCt);
    if (pcOpen) CloseArchive(HandlePc, AccountRecord::kArchiveNumber, 655);
    if (prOpen) CloseArchive(HandlePr, CounterRecord::kArchiveNumber, 656);
    if (ctOpen) CloseArchive(HandleCt, YearStatusRecord::kArchiveNumber, 657);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    CreateArchiveSet(m_text5->text(), code);

    if (pcOpen) OpenArchive(HandlePc, "pc", 770);
    if (prOpen) OpenArchive(HandlePr, "pr", 771);
    if (ctOpen) OpenArchive(HandleCt, "ct", 772);

    // The registry's read buffer holds the current company again.
    std::string key = CompanyCode.toStdString(), key2, primaryKey;
    VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferDataz);

    QApplication::restoreOverrideCursor();
    close();
}
