#include "shell/Password.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "shell/MainWindow.h"
#include "shell/PasswordWindows.h"

namespace {

// The shift of the stored form, within the 224 characters 32..255.
constexpr int kShift = 23;
constexpr int kFirstCode = 32;
constexpr int kCodeCount = 224;

constexpr int kCompanyArchive = 3;  // "azienda"
constexpr int kPositionRewrite = 445;

QChar Shifted(QChar c, int shift)
{
    const int code = c.unicode();
    if (code < kFirstCode || code >= kFirstCode + kCodeCount)
        return c;
    const int moved = ((code - kFirstCode + shift) % kCodeCount + kCodeCount) % kCodeCount;
    return QChar(kFirstCode + moved);
}

QString TrimBlanks(const QString& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

// --- the stored form -------------------------------------------------------------

QString ScramblePassword(const QString& text)
{
    QString padded = text.left(kPasswordLength);
    padded = padded.leftJustified(kPasswordLength, QLatin1Char(' '));
    QString stored;
    stored.reserve(kPasswordLength);
    for (QChar c : padded)
        stored += Shifted(c, kShift);
    return stored;
}

QString UnscramblePassword(const QString& stored)
{
    QString text;
    text.reserve(stored.size());
    for (QChar c : stored)
        text += Shifted(c, -kShift);
    return text;
}

bool PasswordMatches(const QString& typed, const QString& stored)
{
    return TrimBlanks(typed) == TrimBlanks(UnscramblePassword(stored));
}

QString StoredCompanyPassword()
{
    return QString::fromStdString(ReadBufferDataz.Password);
}

QString StoredFormOf(const QString& newPassword)
{
    if (TrimBlanks(newPassword).isEmpty())
        return QString();
    return ScramblePassword(newPassword);
}

bool StoreCompanyPassword(const QString& storedForm)
{
    WriteBufferDataz = ReadBufferDataz;
    WriteBufferDataz.Password = storedForm.toStdString();
    // One engine call: the record is rewritten whole or not at all.
    ArchiveStatus = VmxPut(HandleDataz, CompanyCode.toStdString(), WriteBufferDataz, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, kCompanyArchive, kPositionRewrite);
    if (ArchiveStatus != VmxStat::Ok)
        return false;
    ReadBufferDataz.Password = WriteBufferDataz.Password;
    return true;
}

bool RequestCompanyPassword()
{
    if (StoredCompanyPassword().isEmpty())
        return true;
    PASS window(MDIForm1::Existing());
    window.setWindowModality(Qt::ApplicationModal);
    return window.exec() == QDialog::Accepted;
}
