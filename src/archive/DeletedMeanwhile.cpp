/*
 * Checks that the articles, accounts, bank accounts, VAT codes and payment conditions a
 * registration names are still stored, and words the Italian refusal when one is not. The list
 * checks share FirstNotFound, except the VAT one, which walks its list itself because it also
 * compares the rate and the deductibility. They stop at the first problem and return it in a
 * MasterDataCheck, as a refusal or as a failed read. The two StillStored functions instead open
 * the archive themselves and answer with a bool and a status.
 */
#include "archive/DeletedMeanwhile.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString WithoutOuterBlanks(const std::string& text)
{
    // Removes whitespace of any kind at both ends, tabs included, and keeps inner blanks. A text
    // of blanks alone becomes empty, which the lookups skip.
    return QString::fromStdString(text).trimmed();
}

// The first of `named` that `read` does not find: `keyOf` gives what is
// looked up (empty: skipped), `read` its status (Ok: found), `message` the
// refusal naming it. A failed read other than "not found" stops the walk.
template <class T, class Key, class Read, class Message>
MasterDataCheck FirstNotFound(const std::vector<T>& named, Key keyOf, Read read, Message message)
{
    // At most one of `missing` and `status` gets set. A caller that tests only `missing` would
    // take a failed read for a record that is there, so ok() tests both.
    MasterDataCheck check;
    for (std::size_t i = 0; i < named.size(); ++i) {
        const QString key = keyOf(named[i]);
        // Skipped entries still count in the index: for "", "A1", "B2" with B2 gone, the index is
        // 2, its place in the caller's own list.
        if (key.isEmpty()) continue;
        const VmxStatus status = read(key);
        if (status == VmxStat::Ok) continue;
        if (status != VmxStat::NotFound)
            check.status = status;
        else
            check.missing = MissingMasterRecord{i, message(named[i], key)};
        return check;
    }
    return check;
}

// Ok when `read` found its record, its status otherwise.
template <class R>
VmxStatus FoundStatus(const ArchiveRead<R>& read)
{
    // A read can end with status Ok and still have no record. That case becomes NotFound, so the
    // callers see a missing record and not a success.
    return read.found() ? VmxStat::Ok : read.status == VmxStat::Ok ? VmxStat::NotFound : read.status;
}

}  // namespace

QString ArticleDeletedMessage(const QString& code)
{
    return QStringLiteral("L'articolo %1 è stato cancellato su un'altra postazione").arg(code.trimmed());
}

QString AccountDeletedMessage(const QString& name, const std::string& kind, int line)
{
    const QString who = kind == "c"   ? QStringLiteral("Il cliente")
                        : kind == "f" ? QStringLiteral("Il fornitore")
                        : kind == "m" ? QStringLiteral("Il mastro")
                                      : QStringLiteral("Il conto");
    const QString row = line > 0 ? QStringLiteral(" della riga %1").arg(line) : QString();
    // Each part is filled in before the parts are joined, so a name that itself contains "%1" is
    // not replaced by the line number.
    return who + QStringLiteral(" «%1»").arg(name.trimmed()) + row +
           QStringLiteral(" è stato cancellato su un'altra postazione");
}

MasterDataCheck FirstArticleDeleted(VmxHandle ma, const std::vector<std::string>& codes)
{
    // The message shows the trimmed code, the same text that was looked up.
    return FirstNotFound(
        codes, WithoutOuterBlanks,
        [&](const QString& code) { return FoundStatus(ArticleByKey(ma, ArticleKey::Code, code)); },
        [](const std::string&, const QString& code) { return ArticleDeletedMessage(code); });
}

MasterDataCheck FirstAccountDeleted(VmxHandle pc, const std::vector<NamedAccount>& accounts)
{
    // The code is looked up as it stands, without trimming. The message uses the name the
    // registration had read, since the record that held it is gone, and no line is passed, so the
    // row part is left out.
    return FirstNotFound(
        accounts, [](const NamedAccount& a) { return a.code; },
        [&](const QString& code) { return FoundStatus(AccountByCode(pc, code)); },
        [](const NamedAccount& a, const QString&) { return AccountDeletedMessage(a.name, a.kind); });
}

// ------------------------------------------------------ bank accounts

QString BankAccountDeletedMessage(const QString& name, const QString& code)
{
    // A name is set in quotation marks, while a code standing in for it is not: «Banca Rossi», but
    // plain 12.
    const QString named = name.trimmed().isEmpty() ? code.trimmed() : QStringLiteral("«%1»").arg(name.trimmed());
    return QStringLiteral("Il conto corrente %1 è stato cancellato su un'altra postazione").arg(named);
}

MasterDataCheck FirstBankAccountDeleted(VmxHandle cc, const std::vector<NamedBankAccount>& accounts)
{
    return FirstNotFound(
        accounts, [](const NamedBankAccount& a) { return a.code.trimmed(); },
        [&](const QString& code) { return FoundStatus(BankAccountByCode(cc, code)); },
        [](const NamedBankAccount& a, const QString& code) { return BankAccountDeletedMessage(a.name, code); });
}

// ------------------------------------------------------ VAT codes

QString VatCodeDeletedMessage(const QString& code, int line)
{
    QString text = QStringLiteral("Il codice IVA «%1»").arg(code.trimmed());
    if (line > 0) text += QStringLiteral(" della riga %1").arg(line);
    return text + QStringLiteral(" è stato cancellato su un'altra postazione");
}

namespace {

// A rate as the VAT table shows it: "7", "7,5".
QString RateText(double rate)
{
    // Two decimals are always written first, so the pattern strips zeros only after the point: 7
    // goes "7.00" to "7", 7.5 goes "7.50" to "7,5", and 10 goes "10.00" to "10" with its own zero
    // kept. QString::number writes a point in any locale, hence the final replacement by a comma.
    return QString::number(std::round(rate * 100.0) / 100.0, 'f', 2)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")))
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

// The advice that ends the refusal; `value` names what changed, with its
// article ("l'aliquota").
QString AdviceText(VatChangeAdvice advice, const QString& value)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when one is added. The empty text at the end is reached only by a value outside the
    // enumeration.
    switch (advice) {
    case VatChangeAdvice::Recomputed:
        return QStringLiteral("Il documento è stato ricalcolato con %1 attuale: controllarlo e registrarlo di nuovo.")
            .arg(value);
    case VatChangeAdvice::ConfirmRowCode:
        return QStringLiteral("Confermare il codice IVA della riga per ricalcolarne l'IVA, poi registrare di nuovo.");
    case VatChangeAdvice::PressOkAgain:
        return QStringLiteral("La fattura sarà calcolata con %1 attuale: premere di nuovo OK.").arg(value);
    case VatChangeAdvice::ReviseSource:
        return QStringLiteral("Registrare di nuovo il documento d'origine da Documenti, Revisione.");
    }
    return QString();
}

// `value` names what changed with its article, as the advice says it
// ("l'aliquota"); the refusal opens with it.
QString ChangedMessage(const QString& value, const QString& code, const QString& from, const QString& to, int line,
                       VatChangeAdvice advice)
{
    // "l'aliquota" opens the sentence as "L'aliquota", while the advice uses it unchanged in
    // mid-sentence. The fixed words "è stata cambiata" are feminine, so `value` must name a
    // feminine noun.
    const QString what = value.left(1).toUpper() + value.mid(1);
    // The four texts go into one arg call, which replaces all the places in a single pass; a code
    // containing "%3" is therefore shown as typed. Chained calls would replace inside it.
    QString text = QStringLiteral("%1 del codice IVA «%2» è stata cambiata su un'altra postazione (da %3 a %4)")
                       .arg(what, code.trimmed(), from, to);
    if (line > 0) text += QStringLiteral(": riga %1").arg(line);
    return text + QStringLiteral(". ") + AdviceText(advice, value);
}

QString DeductionText(bool nonDeductible)
{
    return nonDeductible ? QStringLiteral("indetraibile") : QStringLiteral("detraibile");
}

}  // namespace

QString VatRateChangedMessage(const QString& code, double computedRate, double storedRate, int line,
                              VatChangeAdvice advice)
{
    // The computed rate comes first because the text reads "da … a …": from what the document was
    // worked out with to what the table holds now.
    return ChangedMessage(QStringLiteral("l'aliquota"), code, RateText(computedRate), RateText(storedRate), line,
                          advice);
}

QString VatDeductionChangedMessage(const QString& code, bool computedNonDeductible, bool storedNonDeductible,
                                   int line, VatChangeAdvice advice)
{
    return ChangedMessage(QStringLiteral("la detraibilità"), code, DeductionText(computedNonDeductible),
                          DeductionText(storedNonDeductible), line, advice);
}

MasterDataCheck FirstVatCodeDeleted(VmxHandle civa, const std::vector<NamedVatCode>& codes, VatChangeAdvice advice)
{
    MasterDataCheck check;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const NamedVatCode& named = codes[i];
        const QString code = WithoutOuterBlanks(named.code);
        if (code.isEmpty()) continue;
        const ArchiveRead<VatCodeRecord> read = VatCodeByCode(civa, code);
        // Existence is settled first, since the comparisons below read the record. As in
        // FirstNotFound, a failed read goes to `status` and only a code really not found becomes a
        // refusal.
        if (!read.found()) {
            const VmxStatus status = FoundStatus(read);
            if (status != VmxStat::NotFound)
                check.status = status;
            else
                check.missing = MissingMasterRecord{i, VatCodeDeletedMessage(code, named.line)};
            return check;
        }
        // Rates are kept to the hundredth; a difference below that is the
        // same rate written through another type.
        if (named.rate && std::abs(*named.rate - read.record->Rate) >= 0.005) {
            // `missing` also carries a code that exists but has changed; only the message tells
            // the two apart. A line computed at 22 passes against a stored 22.004 and is refused
            // against 22.01. When rate and deduction have both changed, the rate alone is named,
            // because the walk ends here.
            check.missing = MissingMasterRecord{
                i, VatRateChangedMessage(code, *named.rate, read.record->Rate, named.line, advice)};
            return check;
        }
        // The stored number is reduced to yes or no before it is compared: anything above 0 is
        // non-deductible, 0 or less is deductible. A line that carries no deduction skips the
        // comparison.
        const bool nonDeductible = read.record->NonDeductible > 0;
        if (named.nonDeductible && *named.nonDeductible != nonDeductible) {
            check.missing = MissingMasterRecord{
                i, VatDeductionChangedMessage(code, *named.nonDeductible, nonDeductible, named.line, advice)};
            return check;
        }
    }
    return check;
}

// ---------------------------------------------- payment conditions

QString PaymentConditionDeletedMessage(const QString& condition, const QString& accountName,
                                       const std::string& kind)
{
    QString text = QStringLiteral("La condizione di pagamento «%1»").arg(condition.trimmed());
    // Without an account name the sentence names the condition alone, and `kind` has no effect.
    // With one, "f" and "ag" both read as a supplier, and any kind other than these and "c" as a
    // plain account.
    if (!accountName.trimmed().isEmpty()) {
        const QString of = kind == "c"                     ? QStringLiteral(" del cliente")
                           : kind == "f" || kind == "ag" ? QStringLiteral(" del fornitore")
                                                           : QStringLiteral(" del conto");
        text += of + QStringLiteral(" «%1»").arg(accountName.trimmed());
    }
    return text + QStringLiteral(" è stata cancellata su un'altra postazione");
}

namespace {

// Whether `read` finds its record in the archive `suffix`, opened on a
// handle of its own (true when the archive is missing: nothing to keep
// out); a failed open or read other than "not found" sets `failed`.
bool FoundOnOwnHandle(const char* suffix, const std::function<VmxStatus(VmxHandle)>& read, VmxStatus& failed)
{
    VmxHandle h = 0;
    const VmxStatus opened =
        VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(suffix))), 0, 3, h, ArchivePassword);
    // True does not prove the record was found: it is also returned when the open or the read
    // failed. `failed` is written only in those cases, so the caller must set it to Ok beforehand
    // and look at it before relying on the answer.
    if (opened != VmxStat::Ok) {
        if (opened != VmxStat::FileMissing) failed = opened;
        return true;
    }
    const VmxStatus status = read(h);
    // Closed before the status is looked at, so every return after a successful open leaves no
    // handle behind.
    VmxClose(h);
    if (status == VmxStat::NotFound) return false;
    if (status != VmxStat::Ok) failed = status;
    return true;
}

}  // namespace

bool PaymentConditionStillStored(const QString& description, VmxStatus& failed)
{
    // An empty description is answered without opening the archive. The text is not trimmed here,
    // so one made of blanks is looked up like any other.
    if (description.isEmpty()) return true;
    return FoundOnOwnHandle(
        PaymentConditionRecord::kSuffix,
        [&](VmxHandle cpag) { return FoundStatus(PaymentConditionByDescription(cpag, description)); }, failed);
}

bool VatCodeStillStored(const std::string& code, VmxStatus& failed)
{
    // Trimmed before the test, so a code of blanks counts as empty and is answered true with
    // nothing opened and `failed` untouched.
    const QString trimmed = WithoutOuterBlanks(code);
    if (trimmed.isEmpty()) return true;
    return FoundOnOwnHandle(
        VatCodeRecord::kSuffix, [&](VmxHandle civa) { return FoundStatus(VatCodeByCode(civa, trimmed)); }, failed);
}
