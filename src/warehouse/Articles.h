#pragma once
// The warehouse articles' own data (archive `ma`): registration, change,
// deletion, and the windows that set one number of an article (minimum
// stock, last purchase price, initial stock).
//
// Every change of an existing article follows the same protocol: the
// article's record lock is taken (waiting while another workstation holds
// it), the article is read again under the lock, only the fields of the
// operation are changed, stock and availability are recomputed when a total
// moved, and the record is rewritten. A field the operation does not touch
// therefore keeps the value another workstation wrote last.
//
// Each call opens `ma` and closes it again. Writes are reported through
// ReportArchiveError (archive 14); the results say what happened so that the
// windows can keep or clear their fields.
#include "archive/ArchiveReads.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/Records.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// What the article registration and change windows type.
struct ArticleData {
    QString code;
    QString barcode;
    QString supplierCode;
    QString description;
    QString alternativeDescription;
    QString unit;
    QString vatCode;
    QString category;
    QString freeField1;
    QString freeField2;
    bool secondLine = false;
    std::array<Currency, 51> listPrices{};  // 1..50; element 0 unused
    QString imageFile;
    // Registration only.
    Currency initialQuantity;
    Currency initialValue;
    Currency minimumStock;
};

// The codes that mark document lines without an article: "*" and "**".
bool IsReservedArticleCode(const QString& code);

// Why `code`, without blanks around it, cannot be the code of a new
// article: "*" and "**" mark document lines without an article, and a code
// is registered once. The message, or nothing (an empty code too). The
// check of the code field and of the registration. Opens and closes `ma`.
std::optional<QString> NewArticleCodeRefusal(const QString& code);

// The article whose code (ArticleKey::Code, the primary key), supplier code
// or barcode is exactly `text` (ArticleByKey), or nothing; an empty text is
// not looked up. Opens and closes `ma` (a failed open is reported);
// ArchiveStatus holds the status of the read.
std::optional<ArticleRecord> FindArticle(ArticleKey key, const QString& text);

// True when an article other than `ownCode` holds the non-empty `value` in
// the barcode (key 3) or supplier-code (key 2) index; codes are compared
// without blanks around them. `ownCode` is empty for a new article.
enum class ArticleIndex { SupplierCode = 2, Barcode = 3 };
bool ArticleValueTaken(ArticleIndex index, const QString& value, const QString& ownCode);

// The record the registration writes: every field not typed empty or 0,
// the initial quantity also as stock and availability.
ArticleRecord NewArticleRecord(const ArticleData& data);

// The texts of a barcode or supplier code another article holds.
inline constexpr const char* kArticleBarcodeTaken = "Codice a barre già registrato";
inline constexpr const char* kArticleSupplierCodeTaken = "Codice fornitore già registrato";

// The field a refusal is about.
enum class ArticleField { None, Code, Barcode, SupplierCode, VatCode };

struct ArticleWrite {
    bool written = false;
    int status = 0;   // the engine's status of the failed step (reported)
    QString refusal;  // a refused price or quantity, not yet shown (nothing written)
    ArticleField refusedField = ArticleField::None;  // a code taken meanwhile: its field
    std::optional<ArticleRecord> kept;  // the operator kept what another workstation stored:
                                        // nothing written, the article as stored
};

// The checks of the numbers an article window writes, before anything is
// written: a price (list or purchase) is a number from 0 to 999.999.999,99;
// the initial stock, its value and the minimum stock a number up to
// 999.999.999,99 either side of 0. The message, or nothing.
std::optional<QString> ArticlePriceRefusal(const Currency& price, const QString& what);
std::optional<QString> ArticleQuantityRefusal(const Currency& quantity, const QString& what);

// Inserts a new article under its code without blanks around it. A code
// NewArticleCodeRefusal refuses answers its message as the refusal. The
// code, the barcode and the supplier code are checked again on the archive
// in one group with the insert: one that another workstation registered
// meanwhile is refused ("Articolo già registrato", kArticleBarcodeTaken,
// kArticleSupplierCodeTaken) naming its field. Nothing is written either way.
ArticleWrite RegisterArticle(const ArticleData& data);

// Rewrites the descriptive fields and list prices 1..50 of `code`, loaded
// by the window as `loaded`: those the window changed are written over the
// article stored now, every other field (the totals among them) keeps its
// stored value (LoadedRecordSave); a field changed both here and on another
// workstation since the load is asked about through `ask` before anything is
// written (`kept` when the operator keeps the stored article). An article
// deleted meanwhile is not written again: the operator is told, status 1.
ArticleWrite ChangeArticle(const QString& code, const ArticleRecord& loaded, const ArticleData& data,
                           const ChangedElsewhereQuestion& ask);

// The stored article `code` changed by `change` under its lock, for a value
// no window showed. A code that names no article writes nothing (status
// NotFound, not reported).
ArticleWrite ChangeStoredArticle(const QString& code, const std::function<void(ArticleRecord&)>& change);

// A change of one value of an article a window showed: `shown` is the
// article as the window read it, `change` sets the value the operator
// typed. The value is written over the article stored now through the shared
// save (LoadedRecordSave), so whatever another workstation saved meanwhile
// in other fields stays; when the other changed this value too since the
// window read it, nothing is written before the operator answers `ask`,
// which names the article and `theirs(stored)` (the field's caption and the
// other's value): "NO" keeps it (`kept` holds the stored article). An
// article deleted meanwhile is not written again: the operator is told,
// status 1.
ArticleWrite ChangeShownArticle(const QString& code, const ArticleRecord& shown,
                                const std::function<void(ArticleRecord&)>& change,
                                const std::function<QString(const ArticleRecord& stored)>& theirs,
                                const ChangedElsewhereQuestion& ask);

// Sets the minimum stock / the last purchase price of `code`. With `shown`
// (the article as the window read it) through ChangeShownArticle; without,
// under its lock on the record stored now. A code that names no article
// writes nothing (status 1, not reported).
ArticleWrite SetMinimumStock(const QString& code, const Currency& quantity, const ArticleRecord* shown = nullptr,
                             const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere);
ArticleWrite SetLastPurchasePrice(const QString& code, const Currency& price, const ArticleRecord* shown = nullptr,
                                  const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere);

// Replaces the initial quantity and value of `code` and recomputes stock
// and availability. A code that names no article writes nothing.
ArticleWrite SetInitialStock(const QString& code, const Currency& quantity, const Currency& value);

enum class ArticleDeletion { Deleted, HasQuantities, NotFound, Failed };

// True when one of the quantity totals that bar a deletion is not 0:
// initial, loaded, unloaded, stock, committed, ordered, returned by
// customers, returned to suppliers.
bool ArticleHasQuantities(const ArticleRecord& article);

// Deletes the article `code` when all its quantity totals are 0, and then
// logs "Cancellato articolo magazzino " followed by the code as typed. A
// failed delete is reported and logs nothing. The test and the deletion run
// under the article's lock, in one group: a registration moving the article
// on another workstation is waited for (its totals then refuse the
// deletion), and one that comes after finds it gone and refuses.
ArticleDeletion DeleteArticle(const QString& code);

// The VAT codes of the VAT table (`civa`, open on HandleCiva) in code order.
QStringList VatCodeChoices();

// The picture files of DataFolder & "ImmaginiArticoli" (*.bmp, *.ico, *.jpg,
// *.gif); none when the folder is missing.
QStringList ArticlePictureFiles();
// The picture file of an article: the data folder's "ImmaginiArticoli" and
// the file's name; empty when there is no name.
QString ArticlePicturePath(const QString& file);

// The unit-price decimals of the parameters: a value below 2 counts as 2,
// and is put back into the run-time copy of the parameters.
int UnitPriceDecimals();

// A unit or list price with `decimals` decimals (2 to 5), grouped with ".":
// "###,###,##0.00"... "###,###,##0.00000".
QString UnitPriceText(double price, int decimals);

// --- article list -----------------------------------------------------------

struct ArticleListRow {
    QString code;
    QString description;
    QString stock;
    QString available;
    QString price;
    QString category;
    QString freeField1;
    QString freeField2;
};

// Every article in code order (key 1) or description order (key 4); the
// price of list `priceList` (1..50) with `decimals` decimals.
std::vector<ArticleListRow> ArticleListRows(bool codeOrder, int priceList, int decimals);

// The order and price list the article list opens with ("dati2.dat" of the
// data folder): description order and list 1 when the file is missing or
// does not say otherwise.
struct ArticleListSettings {
    bool codeOrder = false;
    int priceList = 1;
};
ArticleListSettings ReadArticleListSettings();
// Writes the file anew, whole or not at all. Empty, else the reason.
QString WriteArticleListSettings(const ArticleListSettings& settings);
