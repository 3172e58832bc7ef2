// A pending final print's entry (<year><company>SD-….DAT), as the
// settlement reads it from the shared data folder, and the words its owners
// keep in it (a register's month, a settlement's options): whatever the
// bytes, every field read is of the shape and range the program writes,
// and nothing is cast out of range or asked for without a bound.
#include "fuzz_support.h"
#include "platform/WholeFile.h"
#include "print/PendingFinalPrints.h"
#include "vat/RegisterPrintCore.h"
#include "vat/SettlementRun.h"

#include <QDateTime>

namespace {

bool Shown(const QString& text)
{
    return ShownFileName(text.toUtf8()) == text && !text.contains(u'\n');
}

void CheckWords(const QString& data)
{
    if (const std::optional<RegisterPendingWords> words = ParseRegisterPendingWords(data)) {
        if (words->month < 1 || words->month > 12 || words->lastProgressive < 0 || words->lastProgressive > 9999999)
            std::abort();
        if (words->digest != "-" && words->digest.size() != 64) std::abort();
    }
    (void)IsPendingFinalSettlementData(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzing::Bytes(data, size);
    CheckWords(QString::fromUtf8(bytes));
    const std::optional<PendingFinalPrint> p = ParsePendingFinalPrint(bytes, QStringLiteral("fuzz"));
    if (!p) return 0;
    if (!p->job.mark.isEmpty() && !IsFinalPrintMark(p->job.mark)) std::abort();
    for (const QString& shown : {p->kind, p->job.queue, p->job.title, p->job.server, p->user, p->workstation, p->what})
        if (!Shown(shown)) std::abort();
    if (p->job.id < 0 || (p->job.id == 0 && !p->sending)) std::abort();
    for (const qint64 at : {p->job.sentAt, p->seen})
        if (at < 0 || at > 253402300799LL) std::abort();
    // The times are told as dates.
    (void)QDateTime::fromSecsSinceEpoch(p->job.sentAt).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    CheckWords(p->data);
    return 0;
}
