#include "print/FinalPrintDecision.h"

#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"

#include "common/Messages.h"
#include "common/StayAlive.h"
#include "platform/PrintSystem.h"
#include "platform/PrintSystemWords.h"

#include <optional>

namespace {

// When an entry left is settled.
const QString kSettledWhen =
    QStringLiteral("al prossimo ingresso nell'azienda o alla prossima apertura della sua finestra");

}  // namespace

// The print system's answers, read beside the window's thread (bounded).
PrintJobState ReadFinalPrintJobBeside(const HandedJob& job, const QString& at)
{
    PrintJobState now;
    const AliveWhileWorking alive;
    RunBeside([&] { now = ReadPrintJobAt(at, job.queue, job.id); });
    return now;
}

bool CancelFinalPrintJobBeside(const HandedJob& job, const QString& at)
{
    bool cancelled = false;
    const AliveWhileWorking alive;
    RunBeside([&] { cancelled = CancelPrintJobAt(at, job.queue, job.id); });
    return cancelled;
}

QString CapitalisedFinalPrintWhat(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The entries whose mark could not be noted, their record made: told once
// the settlement is over.
void TellFinalPrintNotDropped(const PendingFinalPrint& p, const QString& why)
{
    ShowMessage(QStringLiteral("%1 è stata registrata, ma la sua nota di stampa in sospeso non è stata tolta (%2): "
                               "sarà tolta %3.")
                    .arg(CapitalisedFinalPrintWhat(p.what), why, kSettledWhen),
                MsgWarning, QStringLiteral("Stampa"));
}

QString FinalPrintUnreadableMessage(const QString& what)
{
    return CapitalisedFinalPrintWhat(what) +
           QStringLiteral(" in sospeso non contiene dati leggibili da questo programma: non è stata registrata. "
                          "Ripetere la stampa definitiva se necessario.");
}

QString FinalPrintKeptMessage(const QString& what)
{
    return QStringLiteral("%1 non è stata registrata: sarà registrata %2.")
        .arg(CapitalisedFinalPrintWhat(what), kSettledWhen);
}

QString FinalPrintUnansweredMessage(const HandedJob& job, const QString& what)
{
    return QStringLiteral("Il sistema di stampa non ha detto se il lavoro «%1» è uscito dalla stampante «%2»: %3 "
                          "sarà registrata quando lo dirà, %4.")
        .arg(job.title, job.queue, what, kSettledWhen);
}

QString FinalPrintSettledWhen()
{
    return kSettledWhen;
}

QString CancelRefusedWhy(const PrintJobState& now)
{
    if (now.reach != PrintSystemReach::Answered)
        return QStringLiteral("il sistema di stampa non ha risposto (%1)")
            .arg(now.reasons.isEmpty() ? QStringLiteral("nessuna spiegazione") : now.reasons);
    if (!now.known)
        return QStringLiteral("il sistema di stampa non ha accettato l'annullamento");
    PrintJobJudge judge;
    const QString words = judge.judge(now).words;
    return QStringLiteral("il sistema di stampa non ha accettato l'annullamento (il lavoro risulta %1)")
        .arg(words.isEmpty() ? PrintJobStateWords(now.state) : words);
}

FinalPrintFate TellFinalPrintKept(const std::vector<HandedJob>& handed, const QString& what)
{
    ShowMessage(handed.empty() ? FinalPrintKeptMessage(what) : FinalPrintUnansweredMessage(handed.back(), what),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

std::optional<FinalPrintFate> AskAboutQueuedFinalPrint(const HandedJob& job, const QString& what)
{
    switch (AskToRecordQueuedJob(job, what)) {
    case QueuedJobAnswer::Record:
        return std::nullopt;
    case QueuedJobAnswer::NotRecorded:
        return FinalPrintFate::Settled;
    case QueuedJobAnswer::StillQueued:
        return FinalPrintFate::Kept;
    }
    return FinalPrintFate::Kept;
}

namespace {

// A job left in the queue that the print server holds (by its policy, a
// person, a time of day): told, and its entry kept. Nothing when it is not
// read held.
std::optional<FinalPrintFate> TellQueuedJobHeld(const HandedJob& job, const QString& what)
{
    const PrintJobState now = ReadFinalPrintJobBeside(job);
    if (now.reach != PrintSystemReach::Answered || !now.known || now.state != kFinalJobHeld)
        return std::nullopt;
    PrintJobJudge judge;
    const QString words = judge.judge(now).words;
    ShowMessage(QStringLiteral("Il lavoro «%1» è trattenuto su «%2»%3: nessuna sua pagina è ancora stampata. %4 sarà "
                               "registrata quando il lavoro risulterà stampato, %5.")
                    .arg(job.title, job.queue, words.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(words),
                         CapitalisedFinalPrintWhat(what), kSettledWhen),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

}  // namespace

FinalPrintFate DecideFinalPrint(const PrintJobWatch& handOff, bool kept, const QString& what,
                                const QString& unprintedQuestion, bool nothingToRecord,
                                const std::function<FinalRecord()>& record)
{
    const std::optional<HandedJob> queued = handOff.stillQueued();
    const PrintRecordStep step = RecordStepFor(handOff.outcome());
    switch (step) {
    case PrintRecordStep::Skip:
        // Pages the print system refused are no final print: told already.
        return FinalPrintFate::Settled;
    case PrintRecordStep::Ask:
        // A job the print system took and then stopped answering about (a
        // server restarted, a slow line): settled once it says.
        if (handOff.outcome() == PrintHandOff::NoAnswer && kept && !queued)
            return TellFinalPrintKept(handOff.handedJobs(), what);
        // A job still in the print system is named: NO cancels it, so that
        // no final page comes out unrecorded.
        if (queued) {
            if (const std::optional<FinalPrintFate> fate = AskAboutQueuedFinalPrint(*queued, what))
                return *fate;
            if (nothingToRecord)
                return FinalPrintFate::Settled;
            // SI on a job the print server holds: none of its pages can have
            // come out. Told so, and its entry kept: recorded once the job
            // is printed, never before.
            if (kept)
                if (const std::optional<FinalPrintFate> fate = TellQueuedJobHeld(*queued, what))
                    return *fate;
            break;
        }
        if (nothingToRecord)
            return FinalPrintFate::Settled;
        if (ShowMessage(unprintedQuestion, MsgConfirmDefaultNo, QString()) != MsgYes)
            return FinalPrintFate::Settled;  // the operator: not printed
        break;
    case PrintRecordStep::Record:
        break;
    }
    switch (record()) {
    case FinalRecord::Recorded:
        return FinalPrintFate::Settled;
    case FinalRecord::Unreadable:
        ShowMessage(FinalPrintUnreadableMessage(what), MsgWarning, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    case FinalRecord::Changed:
        // A job still queued would print pages that are no final print.
        return queued && step == PrintRecordStep::Ask ? CancelUnrecordedJob(*queued) : FinalPrintFate::Settled;
    case FinalRecord::NotRecorded:
        break;
    }
    // The lock not had (the wait given up: nothing said yet) or the write
    // failed (told): settled later while an entry is kept.
    if (!kept) {
        ShowMessage(CapitalisedFinalPrintWhat(what) + QStringLiteral(" non è stata registrata: ripetere la stampa."), MsgWarning,
                    QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    }
    ShowMessage(FinalPrintKeptMessage(what), MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

FinalPrintFate CancelUnrecordedJob(const HandedJob& job)
{
    if (CancelFinalPrintJobBeside(job))
        return FinalPrintFate::Settled;
    // Ended meanwhile (printed, cancelled, forgotten): nothing more comes
    // out of it.
    const PrintJobState now = ReadFinalPrintJobBeside(job);
    if (now.reach == PrintSystemReach::Answered && (!now.known || now.state >= kFinalJobCanceled))
        return FinalPrintFate::Settled;
    ShowMessage(QStringLiteral("Non è stato possibile annullare il lavoro «%1» su «%2»: %3. Le sue pagine non valgono "
                               "come stampa definitiva: se viene stampato, ripetere la stampa.")
                    .arg(job.title, job.queue, CancelRefusedWhy(now)),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}
