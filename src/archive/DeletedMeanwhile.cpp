#include "archive/DeletedMeanwhile.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"

#include <algorithm>

namespace {

QString WithoutOuterBlanks(const std::string& text)
{
    return QString::fromStdString(text).trimmed();
}

}  // namespace

QString ArticleDeletedMessage(const QString& code)
{
    return QStringLiteral("L'articolo %1 è stato cancellato su un'altra postazione").arg(code.trimmed());
}

QString AccountDeletedMessage(const QString& name, const std::string& kind)
{
    const QString who = kind == "c"   ? QStringLiteral("Il cliente")
                        : kind == "f" ? QStringLiteral("Il fornitore")
                                      : QStringLiteral("Il conto");
    return who + QStringLiteral(" «%1» è stato cancellato su un'altra postazione").arg(name.trimmed());
}

MasterDataCheck FirstArticleDeleted(VmxHandle ma, const std::vector<std::string>& codes)
{
    MasterDataCheck check;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const QString code = WithoutOuterBlanks(codes[i]);
        if (code.isEmpty()) continue;
        const ArchiveRead<ArticleRecord> read = ArticleByKey(ma, ArticleKey::Code, code);
        if (read.found()) continue;
        if (read.status != VmxStat::NotFound) {
            check.status = read.status;
        } else {
            check.missing = MissingMasterRecord{i, ArticleDeletedMessage(code)};
        }
        return check;
    }
    return check;
}

MasterDataCheck FirstAccountDeleted(VmxHandle pc, const std::vector<NamedAccount>& accounts)
{
    MasterDataCheck check;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const NamedAccount& a = accounts[i];
        if (a.code.isEmpty()) continue;
        const ArchiveRead<AccountRecord> read = AccountByCode(pc, a.code);
        if (read.found()) continue;
        if (read.status != VmxStat::NotFound) {
            check.status = read.status;
        } else {
            check.missing = MissingMasterRecord{i, AccountDeletedMessage(a.name, a.kind)};
        }
        return check;
    }
    return check;
}

// ------------------------------------------------------ VAT codes

QString VatCodeDeletedMessage(const QString& code, int line)
{
    QString text = QStringLiteral("Il codice IVA «%1»").arg(code.trimmed());
    if (line > 0) text += QStringLiteral(" della riga %1").arg(line);
    return text + QStringLiteral(" è stato cancellato su un'altra postazione");
}

MasterDataCheck FirstVatCodeDeleted(VmxHandle civa, const std::vector<NamedVatCode>& codes)
{
    MasterDataCheck check;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const QString code = WithoutOuterBlanks(codes[i].code);
        if (code.isEmpty()) continue;
        const ArchiveRead<VatCodeRecord> read = VatCodeByCode(civa, code);
        if (read.found()) continue;
        if (read.status != VmxStat::NotFound) {
            check.status = read.status;
        } else {
            check.missing = MissingMasterRecord{i, VatCodeDeletedMessage(code, codes[i].line)};
        }
        return check;
    }
    return check;
}

std::string VatCodeLockKey(const std::string& code)
{
    return "codice " + QString::fromStdString(code).trimmed().toUpper().toStdString();
}

std::vector<std::string> DistinctVatCodes(const std::vector<std::string>& codes)
{
    std::vector<std::string> out;
    for (const std::string& c : codes) {
        const std::string code = QString::fromStdString(c).trimmed().toUpper().toStdString();
        if (code.empty()) continue;
        if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
    }
    std::sort(out.begin(), out.end());
    return out;
}

VatCodeLocks::VatCodeLocks(const std::vector<std::string>& codes)
{
    const std::vector<std::string> distinct = DistinctVatCodes(codes);
    if (distinct.empty()) return;
    m_status = VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(VatCodeRecord::kSuffix))), 0, 3, m_civa,
                       ArchivePassword);
    if (m_status != VmxStat::Ok) {
        // No table at all: nothing to keep out, nothing to look up.
        if (m_status == VmxStat::FileMissing) m_status = VmxStat::Ok;
        m_civa = 0;
        return;
    }
    for (const std::string& code : distinct) {
        const std::string key = VatCodeLockKey(code);
        m_status = VmxLockWait(m_civa, key);
        if (m_status != VmxStat::Ok) return;
        m_keys.push_back(key);
    }
}

VatCodeLocks::~VatCodeLocks()
{
    if (m_civa == 0) return;
    for (auto it = m_keys.rbegin(); it != m_keys.rend(); ++it) VmxUnlock(m_civa, *it);
    VmxClose(m_civa);
}

// ---------------------------------------------- payment conditions

QString PaymentConditionDeletedMessage(const QString& condition, const QString& accountName,
                                       const std::string& kind)
{
    QString text = QStringLiteral("La condizione di pagamento «%1»").arg(condition.trimmed());
    if (!accountName.trimmed().isEmpty()) {
        const QString of = kind == "c"                     ? QStringLiteral(" del cliente")
                           : kind == "f" || kind == "ag" ? QStringLiteral(" del fornitore")
                                                           : QStringLiteral(" del conto");
        text += of + QStringLiteral(" «%1»").arg(accountName.trimmed());
    }
    return text + QStringLiteral(" è stata cancellata su un'altra postazione");
}

std::string PaymentConditionLockKey(const QString& description)
{
    return "condizione " + description.toStdString();
}

PaymentConditionLock::PaymentConditionLock(const QString& description) : m_description(description)
{
    if (description.isEmpty()) return;
    m_status = VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(PaymentConditionRecord::kSuffix))), 0, 3,
                       m_cpag, ArchivePassword);
    if (m_status != VmxStat::Ok) {
        // No table at all: nothing to keep out (the due dates' own read of
        // the condition reports it).
        if (m_status == VmxStat::FileMissing) m_status = VmxStat::Ok;
        m_cpag = 0;
        return;
    }
    m_status = VmxLockWait(m_cpag, PaymentConditionLockKey(description));
    if (m_status == VmxStat::Ok) m_key = PaymentConditionLockKey(description);
}

PaymentConditionLock::~PaymentConditionLock()
{
    if (m_cpag == 0) return;
    if (!m_key.empty()) VmxUnlock(m_cpag, m_key);
    VmxClose(m_cpag);
}

bool PaymentConditionLock::stillThere(VmxStatus& failed) const
{
    if (m_description.isEmpty() || m_cpag == 0) return true;
    const ArchiveRead<PaymentConditionRecord> read = PaymentConditionByDescription(m_cpag, m_description);
    if (read.found()) return true;
    if (read.status != VmxStat::NotFound) {
        failed = read.status;
        return true;
    }
    return false;
}

bool PaymentConditionStillStored(const QString& description, VmxStatus& failed)
{
    if (description.isEmpty()) return true;
    VmxHandle cpag = 0;
    const VmxStatus opened = VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(PaymentConditionRecord::kSuffix))),
                                     0, 3, cpag, ArchivePassword);
    if (opened != VmxStat::Ok) {
        if (opened != VmxStat::FileMissing) failed = opened;
        return true;
    }
    const ArchiveRead<PaymentConditionRecord> read = PaymentConditionByDescription(cpag, description);
    VmxClose(cpag);
    if (read.found()) return true;
    if (read.status != VmxStat::NotFound) {
        failed = read.status;
        return true;
    }
    return false;
}

bool VatCodeStillStored(const std::string& code, VmxStatus& failed)
{
    if (WithoutOuterBlanks(code).isEmpty()) return true;
    VmxHandle civa = 0;
    const VmxStatus opened =
        VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(VatCodeRecord::kSuffix))), 0, 3, civa, ArchivePassword);
    if (opened != VmxStat::Ok) {
        if (opened != VmxStat::FileMissing) failed = opened;
        return true;
    }
    const MasterDataCheck check = FirstVatCodeDeleted(civa, {NamedVatCode{code, 0}});
    VmxClose(civa);
    if (check.status != VmxStat::Ok) failed = check.status;
    return !check.missing;
}
