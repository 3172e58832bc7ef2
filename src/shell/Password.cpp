#include "shell/Password.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/CompanyRecord.h"
#include "common/RunState.h"
#include "shell/MainWindow.h"
#include "shell/PasswordWindows.h"
#include "platform/OperatorWait.h"

#include <optional>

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

QString PasswordChangedElsewhereMessage()
{
    return QStringLiteral("La password è stata cambiata su un'altra postazione dopo l'apertura di questa finestra: "
                          "la nuova password non è stata registrata. Per cambiarla digitare la password in vigore.");
}

bool StoreCompanyPassword(const QString& current, const QString& storedForm)
{
    // Only the password goes over the record stored now, so a name, an
    // address or a VAT number saved meanwhile on another workstation stays.
    // The current password the operator typed is checked against the
    // record read under the lock: a password set meanwhile on another
    // workstation is never overwritten by one who knew only the old one.
    const CompanyRecord loaded = ReadBufferDataz;
    const LoadedRecordPlace place{HandleDataz, CompanyCode.toStdString(), kCompanyArchive, kPositionRewrite, 0,
                                  QStringLiteral("l'azienda «") + QString::fromStdString(loaded.Name).trimmed() +
                                      QStringLiteral("»")};
    std::optional<CompanyRecord> refusedOver;
    CompanyRecord written;
    const LoadedRewrite outcome = loadedrecord::RewriteStoredRecordIf<CompanyRecord>(
        place,
        [&](CompanyRecord& stored) {
            const QString inForce = QString::fromStdString(stored.Password);
            const bool known = inForce.isEmpty() ? TrimBlanks(current).isEmpty() : PasswordMatches(current, inForce);
            if (!known) {
                refusedOver = stored;
                return LoadedRewrite::Refused;
            }
            stored.Password = storedForm.toStdString();
            return LoadedRewrite::Written;
        },
        &written);
    switch (outcome) {
    case LoadedRewrite::Written:
        WriteBufferDataz = written;
        ReadBufferDataz = written;
        return true;
    case LoadedRewrite::Refused:
        // The password another workstation stored is the one in force here.
        ReadBufferDataz = *refusedOver;
        ShowMessage(PasswordChangedElsewhereMessage(), MsgWarning, QStringLiteral("Attenzione"));
        return false;
    default:
        // Only a successful write changes the password in force.
        return false;
    }
}

bool RequestCompanyPassword()
{
    if (StoredCompanyPassword().isEmpty())
        return true;
    NoteWaitingStep(QStringLiteral("modal window PASS"));
    PASS window(MDIForm1::Existing());
    window.setWindowModality(Qt::ApplicationModal);
    return window.exec() == QDialog::Accepted;
}
