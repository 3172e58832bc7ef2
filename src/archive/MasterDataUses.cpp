/*
 * Looks through the archives of every company and year in the data folder for records that name a
 * VAT code or a payment condition, and words the refusals shown when one is found. The folder
 * listing gives the archives, and one templated walk opens each in turn, reads it record by record
 * and hands the records to a visitor. The visitor stops the walk by answering true, while trouble
 * stops it through the check object, which is where callers read the outcome. VAT codes are sought
 * through five kinds of archive in a single request, payment conditions through the accounts
 * alone. Finding no user proves something is unused only if the status is Ok and no company was
 * held alone.
 */
#include "archive/MasterDataUses.h"

#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "archive/ArticleRecord.h"
#include "archive/DocumentRecord.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/TakingsVatRecord.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One company and year of the data folder holding an archive of `suffix`.
struct YearArchive {
    QString year;
    QString company;
    // Begins with DataFolder, so it can go as it stands to EngineName and into the check's archive
    // field.
    QString fileName;  // without the engine's extension
    bool current() const { return year == WorkingYear && company == CompanyCode; }
};

// The archives of `suffix` of every company and year, the one in use first.
std::vector<YearArchive> ArchivesOfEveryYear(const QString& suffix)
{
    std::vector<YearArchive> out;
    // Four digits, then one or two characters for the company, then the suffix. With suffix "ma",
    // "2026ABma.ISD" gives year 2026 and company AB; "2026Ama.ISD" gives company A, because the
    // match backs off one character to leave room for the suffix.
    const QRegularExpression name(QStringLiteral("^(\\d{4})([^.]{1,2})") + QRegularExpression::escape(suffix) +
                                  QStringLiteral("\\.ISD$"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QStringList files = QDir(DataFolder).entryList(QDir::Files, QDir::Name);
    for (const QString& f : files) {
        const QRegularExpressionMatch m = name.match(f);
        if (!m.hasMatch()) continue;
        // The last four characters are ".ISD". DataFolder is joined with no separator, so it has
        // to end with one already.
        YearArchive a{m.captured(1), m.captured(2), DataFolder + f.left(f.size() - 4)};
        // Putting the archive in use at the front makes a user in the operator's own company and
        // year the first one reported; the others keep the name order of the listing.
        if (a.current()) out.insert(out.begin(), a);
        else out.push_back(a);
    }
    return out;
}

QString Where(const YearArchive& a)
{
    // No words for the company and year in use. Otherwise the text starts with a space, since
    // callers append it directly to the user's words.
    if (a.current()) return QString();
    return QStringLiteral(" (azienda %1, anno %2)").arg(a.company, a.year);
}

// Walks every record of `R` in every company and year until `visit`, told
// the words placing the archive (Where), answers true; false when it did
// or when an archive could not be read (check.status and check.archive set).
template <class R>
bool WalkEveryYearUntil(const std::function<bool(const R&, const QString& where)>& visit, MasterDataUseCheck& check,
                        WalkCount* count = nullptr)
{
    for (const YearArchive& a : ArchivesOfEveryYear(QString::fromLatin1(R::kSuffix))) {
        // Counted before the archive is entered, so the number includes the one being read and
        // stays below the total when the walk stops early.
        if (count) ++count->done;
        // Entered as a workstation would: not while another's operation
        // holds it alone, and kept from being taken alone while read.
        const CompanyLook look(a.company, a.year);
        // Tested before VmxOpen, so nothing of a held company is opened. The look lives to the end
        // of this loop pass, so it outlasts the handle closed below.
        if (look.heldAlone()) {
            check.heldAlone = CompanyUseScope{a.company.toUpper(), a.year};
            return false;
        }
        VmxHandle h = 0;
        VmxStatus s = VmxOpen(EngineName(a.fileName), 0, 3, h, ArchivePassword);
        // One unreadable archive ends the whole walk: going on could answer that nothing uses the
        // code while its user sits in the archive skipped.
        if (s != VmxStat::Ok) {
            check.status = s;
            check.archive = a.fileName;
            return false;
        }
        R record;
        std::string key, key2, primary;
        s = VmxBOF(h, 0);
        while (s == VmxStat::Ok && (s = VmxGet(h, 0, VmxOp::Next, key, key2, primary, record)) == VmxStat::Ok) {
            // The handle is closed on this early way out too. The check's status stays Ok, which
            // is how a visitor's stop differs from a failure, both answering false.
            if (visit(record, Where(a))) {
                VmxClose(h);
                return false;
            }
        }
        VmxClose(h);
        // The loop runs out only on a status other than Ok, and NotFound is the ordinary end of
        // the archive, or an empty one. Anything else is a failed read.
        if (s != VmxStat::NotFound && s != VmxStat::Ok) {
            check.status = s;
            check.archive = a.fileName;
            return false;
        }
    }
    return true;
}

// The first record of `R` in every company and year that `names` answers
// words for: check.user.
template <class R>
bool WalkEveryYear(const std::function<std::optional<QString>(const R&)>& names, MasterDataUseCheck& check)
{
    return WalkEveryYearUntil<R>(
        [&](const R& record, const QString& where) {
            const std::optional<QString> who = names(record);
            // Any answer from `names` counts as a user, even an empty text; only nullopt lets the
            // walk go on.
            if (who) check.user = MasterDataUser{*who + where};
            return who.has_value();
        },
        check);
}

bool SameCode(const std::string& stored, const QString& code)
{
    // Only the stored side is trimmed here, so `code` must arrive trimmed: a stored " w1 " matches
    // "W1". An empty stored code matches nothing.
    return !stored.empty() && QString::fromStdString(stored).trimmed().compare(code, Qt::CaseInsensitive) == 0;
}

QString DateOfKey(const std::string& key)
{
    // Turns "20240310" into "10/03/2024". A shorter key is shown as stored, because substr throws
    // when its start lies past the end.
    if (key.size() < 8) return QString::fromStdString(key);
    return QString::fromStdString(key.substr(6, 2) + "/" + key.substr(4, 2) + "/" + key.substr(0, 4));
}

// The document's number and date as the operator knows them: the latest
// document of the chain.
QString DocumentWords(const DocumentRecord& r)
{
    // Numbers, dates and kinds are parallel arrays: index s stands for slot s + 1 in all three, so
    // a change to one needs the same change in the others.
    const std::string* numbers[] = {&r.NumberSlot1, &r.NumberSlot2, &r.NumberSlot3,  &r.NumberSlot4,
                                    &r.NumberSlot5, &r.NumberSlot6, &r.NumberSlot7,  &r.NumberSlot8,
                                    &r.NumberSlot9, &r.NumberSlot10, &r.NumberSlot11, &r.NumberSlot12};
    const std::string* dates[] = {&r.DateSlot1, &r.DateSlot2, &r.DateSlot3,  &r.DateSlot4,
                                  &r.DateSlot5, &r.DateSlot6, &r.DateSlot7,  &r.DateSlot8,
                                  &r.DateSlot9, &r.DateSlot10, &r.DateSlot11, &r.DateSlot12};
    // The highest filled slot wins: with numbers in slots 2 and 6, index 5 is met first and the
    // words are "dalla fattura n. …".
    for (int s = 11; s >= 0; --s) {
        if (numbers[s]->empty()) continue;
        bool digits = false;
        const int n = QString::fromStdString(*numbers[s]).toInt(&digits);
        // Going through an int drops leading zeros, "000123" becoming "123"; a number such as
        // "12/A", or one too large for an int, is shown as stored.
        const QString number = digits ? QString::number(n) : QString::fromStdString(*numbers[s]);
        // Each slot numbers its own kinds: the same number may stand in two
        // (an invoice n. 3 and a counter receipt n. 3), so the kind is said.
        static const char* const kinds[] = {
            "dall'offerta n. %1 del %2",          "dalla conferma d'ordine n. %1 del %2",
            "dal documento n. %1 del %2",         "dal DDT n. %1 del %2",
            "dal documento n. %1 del %2",         "dalla fattura n. %1 del %2",
            "dalla bolla di reso n. %1 del %2",   "dal documento n. %1 del %2",
            "dalla nota di credito n. %1 del %2", "dall'ordine al fornitore n. %1 del %2",
            "dalla bolla di carico n. %1 del %2", "dal documento scarico interno/corrispettivo n. %1 del %2"};
        return QString::fromUtf8(kinds[s]).arg(number, DateOfKey(*dates[s]));
    }
    return QStringLiteral("da un documento");
}

QString NumberWords(const std::string& number)
{
    // Same treatment as in DocumentWords: "000045" reads "45", and what does not convert stays as
    // stored.
    bool digits = false;
    const int n = QString::fromStdString(number).toInt(&digits);
    return digits ? QString::number(n) : QString::fromStdString(number);
}

}  // namespace

VatCodeUses VatCodeUsers(const std::vector<VatCodeAsked>& asked, WalkCount* count)
{
    VatCodeUses uses;
    // The codes still without a user, trimmed and each held once. It shrinks as users are found,
    // and the walks end when it is empty.
    std::vector<VatCodeAsked> open;
    for (const VatCodeAsked& a : asked) {
        const QString code = a.code.trimmed();
        if (code.isEmpty()) continue;
        const auto same = [&](const VatCodeAsked& o) { return o.code.compare(code, Qt::CaseInsensitive) == 0; };
        // A code asked twice is kept once with the wider question: "22" without articles and " 22
        // " with them become one entry that looks at articles too.
        if (auto it = std::find_if(open.begin(), open.end(), same); it != open.end())
            it->articlesToo = it->articlesToo || a.articlesToo;
        else
            open.push_back(VatCodeAsked{code, a.articlesToo});
    }
    MasterDataUseCheck check;
    if (count && !open.empty()) {
        int total = 0;
        // These five suffixes must be the ones walked below, since each walk adds one to `done`
        // for every archive it enters.
        for (const char* suffix : {ArticleRecord::kSuffix, DocumentRecord::kSuffix, SalesVatRecord::kSuffix,
                                   PurchaseVatRecord::kSuffix, TakingsVatRecord::kSuffix})
            total += static_cast<int>(ArchivesOfEveryYear(QString::fromLatin1(suffix)).size());
        count->total = total;
    }
    // Each record is looked at for every code not yet found in use; the
    // walk stops once each has its user.
    const auto found = [&](const std::string& stored, bool article, const std::function<QString()>& words,
                           const QString& where) {
        // One record can settle only the codes equal to its own, so the loop passes over the rest.
        // erase returns the next element, hence no increment on that path.
        for (auto it = open.begin(); it != open.end();) {
            // An article does not count for a code asked without articles; that code stays open
            // for the documents and registers.
            if ((article && !it->articlesToo) || !SameCode(stored, it->code)) {
                ++it;
                continue;
            }
            // The key is in capitals because userOf looks it up that way. The words are built only
            // here, on a match, not for every record read.
            uses.users.emplace(it->code.toUpper(), MasterDataUser{words() + where});
            it = open.erase(it);
        }
        // With "22" and "10" open, a record naming "22" leaves "10", so this answers false and the
        // walk goes on.
        return open.empty();
    };
    // Each walk answers true only when it reached its end, so the next kind of archive is read
    // only while some code is open and nothing has failed.
    const bool walked =
        open.empty() ||
        (WalkEveryYearUntil<ArticleRecord>(
             [&](const ArticleRecord& a, const QString& where) {
                 return found(a.VatCode, true,
                              [&] { return QStringLiteral("dall'articolo ") + QString::fromStdString(a.Code).trimmed(); },
                              where);
             },
             check, count) &&
         WalkEveryYearUntil<DocumentRecord>(
             [&](const DocumentRecord& r, const QString& where) {
                 const auto words = [&] { return DocumentWords(r); };
                 // Lines are looked at from index 1, and one without an article code is passed
                 // over even if it carries a VAT code.
                 for (int e = 1; e < DocumentRecord::kLineCount; ++e)
                     if (!r.LineCodes[e].empty() && found(r.LineVatCodes[e], false, words, where)) return true;
                 // A summary slot counts only with a taxable amount or VAT other than zero; a code
                 // left beside two zeros is not a use.
                 for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s)
                     if ((r.VatSummaryTaxable[s] != 0 || r.VatSummaryVat[s] != 0) &&
                         found(r.VatSummaryCodes[s], false, words, where))
                         return true;
                 return false;
             },
             check, count) &&
         WalkEveryYearUntil<SalesVatRecord>(
             [&](const SalesVatRecord& r, const QString& where) {
                 return found(r.VatCode, false,
                              [&] {
                                  return QStringLiteral("dalla fattura n. %1 del %2 del registro IVA vendite")
                                      .arg(NumberWords(r.InvoiceNumber), QString::fromStdString(r.RegistrationDate));
                              },
                              where);
             },
             check, count) &&
         WalkEveryYearUntil<PurchaseVatRecord>(
             [&](const PurchaseVatRecord& r, const QString& where) {
                 return found(r.VatCode, false,
                              [&] {
                                  return QStringLiteral(
                                             "dalla registrazione di protocollo %1 del %2 del registro IVA acquisti")
                                      .arg(NumberWords(r.Protocol), QString::fromStdString(r.RegistrationDate));
                              },
                              where);
             },
             check, count) &&
         WalkEveryYearUntil<TakingsVatRecord>(
             [&](const TakingsVatRecord& r, const QString& where) {
                 return found(r.VatCode, false,
                              [&] {
                                  // The takings row gives its date as a key, so it is turned round
                                  // by DateOfKey; the sales and purchase rows print theirs as
                                  // stored.
                                  return QStringLiteral("dai corrispettivi del %1 del registro IVA corrispettivi")
                                      .arg(DateOfKey(r.RegistrationDateKey));
                              },
                              where);
             },
             check, count));
    (void)walked;
    // The outcome comes from the check because a false walk may just mean that every code found
    // its user. Users found before a failure are kept in the answer.
    uses.status = check.status;
    uses.archive = check.archive;
    uses.heldAlone = check.heldAlone;
    return uses;
}

std::optional<MasterDataUser> VatCodeUses::userOf(const QString& code) const
{
    // Trimmed and put in capitals like the stored keys, so " w1" finds "W1". A missing entry says
    // nothing about use if the walk stopped on a status or a held company.
    const auto it = users.find(code.trimmed().toUpper());
    if (it == users.end()) return std::nullopt;
    return it->second;
}

MasterDataUseCheck PaymentConditionUser(const QString& description)
{
    MasterDataUseCheck check;
    // An empty description names no condition, so the answer is Ok with no user and no archive is
    // opened.
    if (description.isEmpty()) return check;
    const std::string wanted = description.toStdString();
    WalkEveryYear<AccountRecord>(
        [&](const AccountRecord& a) -> std::optional<QString> {
            // Compared exactly, letter case and spaces included, unlike the VAT codes.
            if (a.PaymentCondition != wanted) return std::nullopt;
            // The kind only chooses the wording: an account of any kind that names the condition
            // counts as its user.
            const QString who = a.AccountKind == "c"                             ? QStringLiteral("dal cliente")
                                : a.AccountKind == "f" || a.AccountKind == "ag" ? QStringLiteral("dal fornitore")
                                                                                 : QStringLiteral("dal conto");
            return who + QStringLiteral(" «%1»").arg(QString::fromStdString(a.AccountName).trimmed());
        },
        check);
    return check;
}

QString VatCodeInUseMessage(const QString& code, const MasterDataUser& user)
{
    // `who` already carries its preposition and, if needed, the company and year, so it fits
    // straight after "è usato".
    return QStringLiteral("Il codice IVA «%1» è usato %2: non può essere cancellato.").arg(code.trimmed(), user.who);
}

QString VatCodeRateInUseMessage(const QString& code, const MasterDataUser& user)
{
    return QStringLiteral("Il codice IVA «%1» è usato %2: per un'aliquota nuova registrare un codice nuovo.")
        .arg(code.trimmed(), user.who);
}

QString PaymentConditionInUseMessage(const QString& description, const MasterDataUser& user)
{
    // Both texts go in through one arg call, so a "%2" typed inside a description is not taken for
    // the second placeholder.
    return QStringLiteral("La condizione di pagamento «%1» è usata %2: non può essere cancellata.")
        .arg(description.trimmed(), user.who);
}

QString PaymentConditionHeldAloneMessage(const QString& description, const CompanyUseScope& scope)
{
    QString held = CompanyHeldAloneText(scope);
    // The text lands in the middle of a sentence, after a colon, so its first letter is lowered.
    // The test keeps an empty text from being indexed.
    if (!held.isEmpty()) held[0] = held[0].toLower();
    return QStringLiteral("La condizione di pagamento «%1» non è stata cancellata: %2: riprovare al suo termine.")
        .arg(description.trimmed(), held);
}
