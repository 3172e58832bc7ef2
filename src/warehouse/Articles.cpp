/*
 * Finds, registers, changes and deletes articles, and prepares the data their windows show. Writes
 * first check the typed values, then open the archive, take the locks they need and repeat inside
 * the group the checks that another workstation could upset. Changes go through RewriteArticle,
 * which opens and closes the archive around a rewrite passed to it. ArchiveStatus, HandleMa and
 * the read and write buffers are shared by the whole program, so the order of open, status test,
 * work and close matters throughout.
 */
#include "warehouse/Articles.h"

#include "archive/DeletedMeanwhile.h"
#include "archive/LockSet.h"
#include "archive/VatCodeRecord.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "isam/vmx.h"
#include "platform/WholeFile.h"
#include "warehouse/StockMovementWrite.h"
#include "warehouse/StockTotals.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <functional>

namespace {

// Handed to the error report, and to the rewrite routines through ArticlePlace, so that each kind
// of operation is reported under its own number.
constexpr int kArticleInsertAt = 2101;
constexpr int kArticleRewriteAt = 2102;
constexpr int kArticleLockAt = 2103;
constexpr int kArticleDeleteAt = 2104;

constexpr int kMa = ArticleRecord::kArchiveNumber;

std::string ArticleText(const QString& text) { return text.toStdString(); }

// Copies only what the user types about the article and leaves stock quantities, values and totals
// alone, which lets ChangeArticle apply it over a loaded record. The code, category and free
// fields are trimmed; the other texts are stored as typed.
void FillArticleIdentity(ArticleRecord& r, const ArticleData& d)
{
    r.Code = ArticleText(d.code.trimmed());
    r.Barcode = ArticleText(d.barcode);
    r.SupplierCode = ArticleText(d.supplierCode);
    r.Description = ArticleText(d.description);
    r.AlternativeDescription = ArticleText(d.alternativeDescription);
    r.Unit = ArticleText(d.unit);
    r.VatCode = ArticleText(d.vatCode);
    r.Category = ArticleText(d.category.trimmed());
    r.FreeField1 = ArticleText(d.freeField1.trimmed());
    r.FreeField2 = ArticleText(d.freeField2.trimmed());
    r.SecondLineFlag = d.secondLine ? 1 : 0;
    r.ImageFile = ArticleText(d.imageFile);
    // List prices are numbered from 1; element 0 belongs to no list and is set to 0 so that it
    // never differs between records.
    for (size_t i = 1; i < r.ListPrices.size(); ++i) r.ListPrices[i] = d.listPrices[i].ToDouble();
    r.ListPrices[0] = 0;
}

// Reads HandleMa at the moment of the call, so it must be called after OpenMa and not kept beyond
// CloseMa. The code is trimmed for the message only; the key is used as given.
LoadedRecordPlace ArticlePlace(const QString& code)
{
    return {HandleMa, ArticleText(code), kMa, kArticleRewriteAt, kArticleLockAt,
            QStringLiteral("l'articolo «") + code.trimmed() + QStringLiteral("»")};
}

// Opens `ma`, rewrites the article through `rewrite` (a rewrite of the
// shared archive routines, on ArticlePlace) and closes. WriteBufferMa holds
// the record written.
ArticleWrite RewriteArticle(const std::function<LoadedRewrite()>& rewrite)
{
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return ArticleWrite{false, ArchiveStatus};
    const LoadedRewrite outcome = rewrite();
    // Kept before CloseMa, so that the caller gets the status of the rewrite and not that of the
    // close.
    const int status = ArchiveStatus;
    CloseMa();
    if (outcome != LoadedRewrite::Written) {
        ArchiveStatus = status;
        return ArticleWrite{false, status};
    }
    ArchiveStatus = 0;
    return ArticleWrite{true, 0};
}

}  // namespace

// Applies the change to the record as it is stored now, without comparing it with what a window
// showed. ChangeShownArticle is the counterpart that asks when the article was altered in the
// meantime.
ArticleWrite ChangeStoredArticle(const QString& code, const std::function<void(ArticleRecord&)>& change)
{
    return RewriteArticle([&] {
        LoadedRecordPlace place = ArticlePlace(code);  // on the handle RewriteArticle opened
        place.tellGone = false;  // a typed code that names no article: the window beeps
        return RewriteStoredRecord<ArticleRecord>(place, change, &WriteBufferMa);
    });
}

bool IsReservedArticleCode(const QString& code)
{
    return code == QLatin1String("*") || code == QLatin1String("**");
}

std::optional<ArticleRecord> FindArticle(ArticleKey key, const QString& text)
{
    // An empty text returns before the archive is touched, so ArchiveStatus keeps its earlier
    // value.
    if (text.isEmpty()) return std::nullopt;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return std::nullopt;
    ArchiveRead<ArticleRecord> read = ArticleByKey(HandleMa, key, text);
    CloseMa();
    // Set after the close, so that a caller who gets no article can still tell a missing one from
    // a failed read.
    ArchiveStatus = read.status;
    return std::move(read.record);
}

// Opens and closes the archive itself through FindArticle, so it must be called before the
// caller's own OpenMa. It gives an early answer; RegisterArticle looks the code up again inside
// its group.
std::optional<QString> NewArticleCodeRefusal(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (IsReservedArticleCode(trimmed)) return QStringLiteral("Il codice * o ** non può essere registrato");
    if (FindArticle(ArticleKey::Code, trimmed)) return QStringLiteral("Articolo già registrato");
    return std::nullopt;
}

namespace {

// ArticleValueTaken on the open `ma`.
bool ValueTakenOnOpenMa(ArticleIndex index, const QString& value, const QString& ownCode)
{
    // An empty value is never taken: any number of articles may go without a barcode or supplier
    // code.
    if (value.isEmpty()) return false;
    const std::string wanted = ArticleText(value);
    const QString own = ownCode.trimmed();
    std::string key = wanted, key2, primaryKey;
    ArticleRecord r;
    int operation = VmxOp::Find;
    // Every article holding the value, in the index's order.
    while (VmxGet(HandleMa, int(index), operation, key, key2, primaryKey, r) == VmxStat::Ok) {
        const std::string& held = index == ArticleIndex::Barcode ? r.Barcode : r.SupplierCode;
        // Equal values stand together in the index, so the first different one ends the search.
        if (held != wanted) break;
        // The article's own record does not count, but the walk goes on past it. If A1 and B2 both
        // hold the value, asking for A1 skips A1 and answers true at B2. With no own code, as in a
        // registration, the first holder is enough.
        if (own.isEmpty() || QString::fromStdString(r.Code).trimmed() != own) return true;
        operation = VmxOp::Next;
    }
    return false;
}

}  // namespace

// For use outside a write, since it opens and closes the archive itself; a write that already has
// it open calls ValueTakenOnOpenMa. An archive that cannot be opened answers false.
bool ArticleValueTaken(ArticleIndex index, const QString& value, const QString& ownCode)
{
    if (value.isEmpty()) return false;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return false;
    const bool taken = ValueTakenOnOpenMa(index, value, ownCode);
    CloseMa();
    return taken;
}

ArticleRecord NewArticleRecord(const ArticleData& data)
{
    ArticleRecord r;
    FillArticleIdentity(r, data);
    r.InitialQuantity = data.initialQuantity.ToDouble();
    r.InitialValue = data.initialValue.ToDouble();
    r.MinimumStock = data.minimumStock.ToDouble();
    // Must follow the initial quantity and value, so that the totals are worked out with them
    // already in the record.
    RecomputeStockTotals(r);
    return r;
}

std::optional<QString> ArticlePriceRefusal(const Currency& price, const QString& what)
{
    return AmountRefusal(price, {what, ValueSign::NotNegative});
}

// Unlike a price, a quantity may be negative; only its size is limited.
std::optional<QString> ArticleQuantityRefusal(const Currency& quantity, const QString& what)
{
    return QuantityRefusal(quantity, {what, ValueSign::Any, kAmountLimit});
}

namespace {

// Stops at the first price refused and names its list, so a negative third price is reported as
// "il prezzo del listino 3".
std::optional<QString> ListPricesRefusal(const ArticleData& data)
{
    for (std::size_t n = 1; n < data.listPrices.size(); ++n)
        if (auto r = ArticlePriceRefusal(data.listPrices[n], QStringLiteral("il prezzo del listino %1").arg(n)))
            return r;
    return std::nullopt;
}

} // namespace

// An empty code returns with nothing written and no refusal text. Otherwise the result holds
// either a refusal, with the field concerned when the check in the group found it, or the status
// of the archive.
ArticleWrite RegisterArticle(const ArticleData& data)
{
    ArticleWrite result;
    const QString code = data.code.trimmed();
    if (code.isEmpty()) return result;
    // The first refusal wins, as each later check runs only while there is none. All of them come
    // before any lock is taken.
    std::optional<QString> refused = NewArticleCodeRefusal(code);
    if (!refused) refused = ListPricesRefusal(data);
    if (!refused) refused = ArticleQuantityRefusal(data.initialQuantity, QStringLiteral("l'esistenza iniziale"));
    if (!refused) refused = AmountRefusal(data.initialValue, {QStringLiteral("il valore dell'esistenza iniziale")});
    if (!refused) refused = ArticleQuantityRefusal(data.minimumStock, QStringLiteral("la scorta minima"));
    if (refused) {
        result.refusal = *refused;
        return result;
    }
    ClearWriteBufferMa();
    // The shared buffer holds the record from here on: its VAT code is the one locked and looked
    // up again, and it is the record inserted.
    WriteBufferMa = NewArticleRecord(data);
    // Its VAT code, locked against the table's save and looked up again in
    // the group: a code emptied on another workstation is not named.
    const VatCodeLocks vatLock({WriteBufferMa.VatCode});
    // The lock object lives until the function returns, so the VAT code stays locked past the
    // commit.
    if (vatLock.status() != VmxStat::Ok) {
        result.status = ArchiveStatus = vatLock.status();
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, kArticleInsertAt);
        return result;
    }
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) {
        result.status = ArchiveStatus;
        return result;
    }
    {
        // The code, the barcode and the supplier code are checked on the
        // archive and the article inserted in one group: no other
        // workstation's article lands between the check and the insert, so
        // none of the three is ever stored twice.
        VmxGroup group{HandleMa};
        ArchiveStatus = group.Status();
        if (ArchiveStatus == VmxStat::Ok) {
            // The trimmed code is looked up, the same text the insert uses as its key.
            std::string key = ArticleText(code), key2, primaryKey;
            ArticleRecord held;
            const VmxStatus found = VmxGet(HandleMa, 0, VmxOp::Find, key, key2, primaryKey, held);
            if (found == VmxStat::Ok) {
                result.refusal = QStringLiteral("Articolo già registrato");
                result.refusedField = ArticleField::Code;
            } else if (ValueTakenOnOpenMa(ArticleIndex::Barcode, data.barcode, QString())) {
                result.refusal = QString::fromUtf8(kArticleBarcodeTaken);
                result.refusedField = ArticleField::Barcode;
            } else if (ValueTakenOnOpenMa(ArticleIndex::SupplierCode, data.supplierCode, QString())) {
                result.refusal = QString::fromUtf8(kArticleSupplierCodeTaken);
                result.refusedField = ArticleField::SupplierCode;
            } else if (VmxStatus failed = VmxStat::Ok; !VatCodeStillStored(WriteBufferMa.VatCode, failed)) {
                result.refusal = VatCodeDeletedMessage(QString::fromStdString(WriteBufferMa.VatCode), 0);
                result.refusedField = ArticleField::VatCode;
            } else {
                ArchiveStatus = VmxPut(HandleMa, ArticleText(code), WriteBufferMa, VmxMode::Insert);
                // The commit takes over ArchiveStatus, so an article counts as written only when
                // both the insert and the commit answered Ok.
                if (ArchiveStatus == VmxStat::Ok) ArchiveStatus = group.Commit();
            }
        }
        // A refusal is no archive error: it is not reported as one and leaves result.status alone.
        if (result.refusal.isEmpty()) {
            result.status = ArchiveStatus;
            result.written = ArchiveStatus == VmxStat::Ok;
            ReportArchiveError(ArchiveOp::Write, kMa, kArticleInsertAt);
        }
    }
    // The inner block has ended by now, and the group with it, before its archive is closed.
    CloseMa();
    // Cleared after a refusal too, so that a caller testing ArchiveStatus does not take it for a
    // failed archive.
    if (result.written || !result.refusal.isEmpty()) ArchiveStatus = 0;
    return result;
}

namespace {

// The fields of the article window, as the question names them; none is
// computed from another (the totals are the movements').
const LoadedRecordRules<ArticleRecord>& ArticleRecordRules()
{
    using A = ArticleRecord;
    // Built on the first call and shared by every later save, which is why a reference can be
    // handed out.
    static const LoadedRecordRules<A> rules = [] {
        LoadedRecordRules<A> r;
        r.name(&A::Barcode, QStringLiteral("Codice a barre"))
            .name(&A::SupplierCode, QStringLiteral("Codice fornitore"))
            .name(&A::Description, QStringLiteral("Descrizione"))
            .name(&A::AlternativeDescription, QStringLiteral("Descrizione alternativa/aggiuntiva"))
            .name(&A::SecondLineFlag, QStringLiteral("Seconda riga"))
            .name(&A::Unit, QStringLiteral("U.M."))
            .name(&A::VatCode, QStringLiteral("Codice Iva"))
            .name(&A::Category, QStringLiteral("Categoria"))
            .name(&A::FreeField1, QStringLiteral("Campo libero 1"))
            .name(&A::FreeField2, QStringLiteral("Campo libero 2"))
            .name(&A::ImageFile, QStringLiteral("Immagine"))
            .name(&A::ListPrices, QStringLiteral("Listino"), 0);
        return r;
    }();
    return rules;
}

}  // namespace

// Works with three versions of the article: the one the window loaded, the same one with the typed
// fields put in, and the one stored now, which the save reads. Comparing them is the work of
// LoadedRecordSave, which uses the question passed in. The outcome tells whether the record was
// written, kept, refused or failed, and is turned into an ArticleWrite at the end.
ArticleWrite ChangeArticle(const QString& code, const ArticleRecord& loaded, const ArticleData& data,
                           const ChangedElsewhereQuestion& ask)
{
    if (auto r = ListPricesRefusal(data)) return {false, 0, *r};
    ArticleData d = data;
    // The code given by the caller replaces the one in the form's data, so a change cannot move
    // the article to another key.
    d.code = code;
    // Starting from the loaded record leaves every field the window does not edit, such as the
    // stock totals, equal to what was loaded. A record filled from nothing would show them as
    // changed to 0.
    ArticleRecord mine = loaded;
    FillArticleIdentity(mine, d);
    LoadedRecordSave<ArticleRecord> save(loaded, ArticleRecordRules(), ask);
    // The barcode and the supplier code as they will be stored, checked in
    // the write's group: an article registered or changed meanwhile on
    // another workstation with the same one is seen.
    ArticleField refusedField = ArticleField::None;
    // Runs on the record about to be stored, while RewriteArticle has the archive open. The
    // article's own code goes along, so an unchanged barcode does not refuse its own article. It
    // writes refusedField by reference, to be read after the save is over.
    save.check = [&](const ArticleRecord& merged) -> std::optional<QString> {
        const QString own = code.trimmed();
        if (ValueTakenOnOpenMa(ArticleIndex::Barcode, QString::fromStdString(merged.Barcode).trimmed(), own)) {
            refusedField = ArticleField::Barcode;
            return QString::fromUtf8(kArticleBarcodeTaken);
        }
        if (ValueTakenOnOpenMa(ArticleIndex::SupplierCode, QString::fromStdString(merged.SupplierCode).trimmed(),
                               own)) {
            refusedField = ArticleField::SupplierCode;
            return QString::fromUtf8(kArticleSupplierCodeTaken);
        }
        // The VAT code it will name, still in the table (under its lock).
        VmxStatus failed = VmxStat::Ok;
        if (!VatCodeStillStored(merged.VatCode, failed)) {
            refusedField = ArticleField::VatCode;
            return VatCodeDeletedMessage(QString::fromStdString(merged.VatCode), 0);
        }
        return std::nullopt;
    };
    // If the archive does not open, the rewrite is never called and this value stays, so neither
    // the kept nor the refused branch below applies.
    LoadedRewrite outcome = LoadedRewrite::Failed;
    ArticleWrite write = RewriteArticle([&] {
        outcome = save.run(
            [&] {
                // The article, then the code the window stores (locked
                // against the table's save), in the one order of the locks
                // (archive/LockSet.h), for this attempt only (never while
                // the question is asked). The save's own lock on the
                // article is then granted at once.
                LockSet article;
                article.add(HandleMa, LockRank::Article, ArticleText(code));
                if (const VmxStatus s = article.take(); s != VmxStat::Ok) {
                    ArchiveStatus = s;
                    ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kArticleLockAt);
                    return LoadedRewrite::Failed;
                }
                // In the same set: a back-off lets go of the article too.
                const VatCodeLocks vatLock({mine.VatCode}, article);
                if (vatLock.status() != VmxStat::Ok) {
                    ArchiveStatus = vatLock.status();
                    // The article's lock is let go before the error is reported, so other
                    // workstations need not wait for it meanwhile.
                    article.release();
                    ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, kArticleInsertAt);
                    return LoadedRewrite::Failed;
                }
                return save.rewrite(ArticlePlace(code), mine);
            },
            &mine);
        // The shared buffer takes the record only once it is stored; after any other outcome it
        // keeps its earlier content.
        if (outcome == LoadedRewrite::Written) WriteBufferMa = mine;
        return outcome;
    });
    // Kept is not a write: written stays false, and the record goes back to the caller in
    // write.kept.
    if (outcome == LoadedRewrite::Kept) write.kept = mine;
    if (outcome == LoadedRewrite::Refused) {
        write.refusal = save.refusal();
        write.refusedField = refusedField;
        // A refused change counts as no archive error, so the status RewriteArticle returned is
        // cleared in both places.
        write.status = ArchiveStatus = 0;
    }
    return write;
}

// Changes one value of an article that a window has on show. The change is made on a copy of the
// shown record, and the save gets both, so it can tell the user's change from one stored
// meanwhile. Unlike ChangeArticle it sets no check and takes no locks of its own, since barcode,
// supplier code and VAT code are not what its callers change.
ArticleWrite ChangeShownArticle(const QString& code, const ArticleRecord& shown,
                                const std::function<void(ArticleRecord&)>& change,
                                const std::function<QString(const ArticleRecord& stored)>& theirs,
                                const ChangedElsewhereQuestion& ask)
{
    ArticleRecord mine = shown;
    change(mine);
    // Every field is named (so that a clash is never told as "altri dati"):
    // the question's line is the changed value's own.
    LoadedRecordSave<ArticleRecord> save(shown, ArticleRecordRules(), ask);
    // Replaces the list of differing fields with the one line the caller makes from the stored
    // record.
    save.describeClash = [&](const ArticleRecord& stored, const ArticleRecord&, QStringList& fields) {
        fields = QStringList{theirs(stored)};
    };
    LoadedRewrite outcome = LoadedRewrite::Failed;
    ArticleWrite write = RewriteArticle([&] {
        outcome = save.rewrite(ArticlePlace(code), mine);
        if (outcome == LoadedRewrite::Written) WriteBufferMa = mine;
        return outcome;
    });
    if (outcome == LoadedRewrite::Kept) write.kept = mine;
    return write;
}

ArticleWrite SetMinimumStock(const QString& code, const Currency& quantity, const ArticleRecord* shown,
                             const ChangedElsewhereQuestion& ask)
{
    if (auto r = ArticleQuantityRefusal(quantity, QStringLiteral("la scorta minima"))) return {false, 0, *r};
    const auto change = [&](ArticleRecord& r) { r.MinimumStock = quantity.ToDouble(); };
    // Without a shown record there is nothing to compare, so the new value goes straight onto the
    // stored article and no question is asked.
    if (!shown) return ChangeStoredArticle(code, change);
    return ChangeShownArticle(
        code, *shown, change,
        [](const ArticleRecord& stored) {
            return QStringLiteral("Scorta minima: ") + FormatAmount(stored.MinimumStock);
        },
        ask);
}

// Follows the same two paths as SetMinimumStock, but refuses a negative value. The price in the
// question is shown with the decimals set for unit prices.
ArticleWrite SetLastPurchasePrice(const QString& code, const Currency& price, const ArticleRecord* shown,
                                  const ChangedElsewhereQuestion& ask)
{
    if (auto r = ArticlePriceRefusal(price, QStringLiteral("il prezzo di acquisto"))) return {false, 0, *r};
    const auto change = [&](ArticleRecord& r) { r.LastPurchasePrice = price.ToDouble(); };
    if (!shown) return ChangeStoredArticle(code, change);
    return ChangeShownArticle(
        code, *shown, change,
        [](const ArticleRecord& stored) {
            return QStringLiteral("Prezzo ult. acquisto: ") +
                   UnitPriceText(stored.LastPurchasePrice, UnitPriceDecimals()).trimmed();
        },
        ask);
}

// Has no shown record to compare with, so it always works on the article as stored. The totals are
// recomputed inside the same change, so the new initial stock is never stored beside totals worked
// out from the old one.
ArticleWrite SetInitialStock(const QString& code, const Currency& quantity, const Currency& value)
{
    if (auto r = ArticleQuantityRefusal(quantity, QStringLiteral("l'esistenza iniziale"))) return {false, 0, *r};
    if (auto r = AmountRefusal(value, {QStringLiteral("il valore dell'esistenza iniziale")})) return {false, 0, *r};
    return ChangeStoredArticle(code, [&](ArticleRecord& r) {
        r.InitialQuantity = quantity.ToDouble();
        r.InitialValue = value.ToDouble();
        RecomputeStockTotals(r);
    });
}

// Looks at each quantity and not just the stock: an article with 10 loaded and 10 unloaded has a
// stock of 0 but still counts as having quantities. Values alone do not count.
bool ArticleHasQuantities(const ArticleRecord& a)
{
    return a.InitialQuantity != 0 || a.LoadQuantity != 0 || a.UnloadQuantity != 0 || a.StockQuantity != 0 ||
           a.CommittedQuantity != 0 || a.OrderedQuantity != 0 || a.CustomerReturnQuantity != 0 ||
           a.SupplierReturnQuantity != 0;
}

ArticleDeletion DeleteArticle(const QString& code)
{
    if (code.isEmpty()) return ArticleDeletion::NotFound;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return ArticleDeletion::Failed;
    // Stays as it is when the lookup below finds no article.
    ArticleDeletion result = ArticleDeletion::NotFound;
    {
        // The article's lock, which every registration moving it holds from
        // its check that the article is there to its commit: a registration
        // under way is waited for, and its totals are then seen; one that
        // comes after finds the article gone and refuses. The test and the
        // deletion in one group, so that nothing lands between them.
        ArticleLocks lock({TrimmedArticleCode(ArticleText(code))});
        if (lock.status() != VmxStat::Ok) {
            result = ArticleDeletion::Failed;
        } else {
            // Declared after the lock and therefore ended before it, so the article is still
            // locked when the group closes.
            VmxGroup group{HandleMa};
            std::string key = ArticleText(code), key2, primaryKey;
            ArticleRecord r;
            if (group.Status() != VmxStat::Ok) {
                ArchiveStatus = group.Status();
                ReportArchiveError(ArchiveOp::Delete, kMa, kArticleDeleteAt);
                result = ArticleDeletion::Failed;
            } else if (VmxGet(HandleMa, 0, VmxOp::Find, key, key2, primaryKey, r) == VmxStat::Ok) {
                // The shared read buffer gets the article found, even when its quantities then
                // prevent the deletion.
                ReadBufferMa = r;
                if (ArticleHasQuantities(r)) {
                    result = ArticleDeletion::HasQuantities;
                } else {
                    ArchiveStatus = VmxDelete(HandleMa, ArticleText(code));
                    if (ArchiveStatus == VmxStat::Ok) ArchiveStatus = group.Commit();
                    if (ArchiveStatus == VmxStat::Ok) {
                        result = ArticleDeletion::Deleted;
                    } else {
                        // The deletion did not happen: say so, and log no deletion.
                        result = ArticleDeletion::Failed;
                        ReportArchiveError(ArchiveOp::Delete, kMa, kArticleDeleteAt);
                    }
                }
            }
        }
    }
    CloseMa();
    if (result == ArticleDeletion::Deleted) {
        // Logged only after the commit has succeeded and the archive is closed.
        LogMessage = QStringLiteral("Cancellato articolo magazzino ") + code;
        AppendToLog();
    }
    return result;
}

QStringList VatCodeChoices()
{
    QStringList codes;
    // Goes back to the start of the index so that the first Next gives the first code. The table's
    // handle must already be open, as nothing here opens or closes it.
    if (VmxBOF(HandleCiva, 1) != VmxStat::Ok) return codes;
    std::string key, key2, primaryKey;
    VatCodeRecord r;
    // The walk ends at the first read that does not answer 0.
    // Slots of the table that hold no code are not choices.
    while (VmxGet(HandleCiva, 1, VmxOp::Next, key, key2, primaryKey, r) == VmxStat::Ok)
        if (!r.Code.empty()) codes << QString::fromStdString(key);
    return codes;
}

// Gives bare file names, sorted without regard to case; ArticlePicturePath puts the folder in
// front. A missing folder gives an empty list.
QStringList ArticlePictureFiles()
{
    const QDir folder(DataFolder + QStringLiteral("ImmaginiArticoli"));
    if (!folder.exists()) return {};
    return folder.entryList({QStringLiteral("*.bmp"), QStringLiteral("*.ico"), QStringLiteral("*.jpg"),
                             QStringLiteral("*.gif")},
                            QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString ArticlePicturePath(const QString& file)
{
    // Without this test, an article with no picture would get the path of the folder itself.
    if (file.isEmpty()) return QString();
    return DataFolder + QStringLiteral("ImmaginiArticoli/") + file;
}

int UnitPriceDecimals()
{
    // The lower limit is written back into the shared parameters, while the upper one affects only
    // the result: a stored 0 becomes 2 in the buffer, but a stored 7 stays there and 5 is
    // returned.
    if (ReadBufferParam.UnitPriceDecimals < 2) ReadBufferParam.UnitPriceDecimals = 2;
    return ReadBufferParam.UnitPriceDecimals > 5 ? 5 : ReadBufferParam.UnitPriceDecimals;
}

QString UnitPriceText(double price, int decimals)
{
    if (decimals < 2) decimals = 2;
    if (decimals > 5) decimals = 5;
    // The mask gets one zero for each decimal: 3 decimals give "###,###,##0.000".
    return Format(price, QStringLiteral("###,###,##0.") + QString(decimals, QLatin1Char('0')));
}

std::vector<ArticleListRow> ArticleListRows(bool codeOrder, int priceList, int decimals)
{
    std::vector<ArticleListRow> rows;
    // A list number outside 1 to 50 falls back to list 1, which also keeps the index into
    // ListPrices within range.
    if (priceList < 1 || priceList > 50) priceList = 1;
    if (decimals < 2) decimals = 2;
    if (decimals > 5) decimals = 5;
    const QString priceMask = QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'));
    const QString quantityMask = QStringLiteral("#,##0.00");
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return rows;
    std::string key, key2, primaryKey;
    ArticleRecord r;
    const int index = codeOrder ? 1 : 4;
    // The walk ends at the first read that does not answer Ok, and the rows gathered up to then
    // are returned.
    while (VmxGet(HandleMa, index, VmxOp::Next, key, key2, primaryKey, r) == VmxStat::Ok) {
        rows.push_back({QString::fromStdString(r.Code), QString::fromStdString(r.Description),
                        Format(r.StockQuantity, quantityMask), Format(r.AvailableQuantity, quantityMask),
                        Format(r.ListPrices[size_t(priceList)], priceMask), QString::fromStdString(r.Category),
                        QString::fromStdString(r.FreeField1), QString::fromStdString(r.FreeField2)});
    }
    CloseMa();
    return rows;
}

ArticleListSettings ReadArticleListSettings()
{
    ArticleListSettings settings;
    // A file that cannot be read leaves the default settings, as does each line below that holds
    // no usable value.
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(DataFolder + QStringLiteral("dati2.dat"));
    if (!bytes) return settings;
    // The lines end in "\r\n"; splitting at "\n" leaves the "\r", which trimmed() removes. So
    // "1\r\n3\r\n" gives code order and price list 3. A missing line reads as empty.
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
    const QString order = lines.value(0).trimmed();
    if (order == QLatin1String("1")) settings.codeOrder = true;
    const QString list = lines.value(1).trimmed();
    bool ok = false;
    const int n = list.toInt(&ok);
    if (ok && n >= 1 && n <= 50) settings.priceList = n;
    return settings;
}

// Writes the two lines that ReadArticleListSettings expects, in the same order: first "1" for code
// order or "2" for the other, then the price list.
QString WriteArticleListSettings(const ArticleListSettings& settings)
{
    const QByteArray text = QByteArray(settings.codeOrder ? "1" : "2") + "\r\n" +
                            QByteArray::number(settings.priceList) + "\r\n";
    return SaveWholeFile(DataFolder + QStringLiteral("dati2.dat"), text);
}
