/*
 * Turns the outcome of a restore into the Italian text the operator reads. One entry takes a
 * restore that stopped short (RestoreStop), the other the settling of an interrupted one
 * (RestoreSettling); both build the text from fixed sentences chosen by the flags and the empty or
 * filled lists of their argument. The helpers supply fragments whose leading blank or lower-case
 * start fits the place they are inserted, so wording and joining must change together. Nothing is
 * read from disk or changed here, and the text is only as true as the fields the caller filled in.
 */
#include "archive/RestoreMessages.h"

#include "archive/RestoreJournal.h"

namespace {

// " dell'azienda «…» (AB)", " delle aziende «…» (AB), «…» (AC)", or "" when
// the journal names no company.
QString CompaniesOf(const RestoreScope& scope)
{
    // The result starts with a blank because it is glued straight onto "degli archivi"; with no
    // company that phrase stands alone and still reads as a sentence. One company takes the
    // singular "dell'azienda", two or more the plural with commas.
    QStringList named;
    for (const CompanyUseScope& company : scope.companies) named << CompanyNameWithCode(company.code);
    if (named.isEmpty()) return QString();
    if (named.size() == 1) return QStringLiteral(" dell'azienda ") + named.first();
    return QStringLiteral(" delle aziende ") + named.join(QStringLiteral(", "));
}

// "a, b, c": every one, so that the operator knows each file.
QString Listed(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

// The files of the backup an undo left in the data folder, named.
QString StayedText(const QStringList& stayed)
{
    // Starts in lower case because the Undone text puts it after a colon; RestoreStopMessage
    // raises the first letter itself.
    return QStringLiteral("gli archivi di prima del ripristino sono di nuovo al loro posto, ma questi file sono "
                          "rimasti nella cartella dei dati come sono nel backup, senza un archivio di prima da "
                          "rimettere al loro posto: %1. Controllarli prima di lavorare negli archivi.")
        .arg(Listed(stayed));
}

}  // namespace

QString RestoreKeptMessage(const QString& kept)
{
    // The sentence carries no leading blank: a caller that appends it to other text adds its own.
    if (kept.isEmpty()) return QString();
    return QStringLiteral("I file che il ripristino ha lasciato (gli archivi sostituiti e quelli estratti dal "
                          "backup) sono stati spostati nella cartella %1: possono essere eliminati quando non "
                          "servono più.")
        .arg(kept);
}

// Built in three steps: the reason, one sentence on where the archives stand now, and the folder
// of leftovers if there is one.
QString RestoreStopMessage(const RestoreStop& stop)
{
    QString text = stop.reason;
    // Closes the reason as a sentence without doubling its full stop: "Disco pieno" gets ". " and
    // "Disco pieno." only a blank. An empty reason adds nothing, so the text begins with the state
    // of the archives.
    if (!text.isEmpty()) text += text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ");
    // The order matters: undoing and oldBack count only while the journal stands, and the stayed
    // files are told only once it does not. With standing false and nothing stayed, the last
    // branch says that the archives are those from before the restore.
    if (stop.standing && stop.undoing && stop.oldBack)
        text += QStringLiteral("Gli archivi di prima del ripristino sono di nuovo al loro posto; il ripristino sarà "
                               "chiuso alla prossima scelta dell'azienda.");
    else if (stop.standing && stop.undoing)
        text += QStringLiteral("Gli archivi di prima del ripristino non sono ancora tutti al loro posto: lo saranno "
                               "alla prossima scelta dell'azienda.");
    else if (stop.standing)
        text += QStringLiteral("Il ripristino sarà ripreso alla prossima scelta dell'azienda: sarà completato se i "
                               "file del backup potranno essere messi al loro posto, altrimenti gli archivi di prima "
                               "saranno rimessi al loro posto.");
    else if (!stop.stayed.isEmpty()) {
        // Here the fragment opens a sentence, so "gli archivi" becomes "Gli archivi".
        const QString stayed = StayedText(stop.stayed);
        text += stayed.left(1).toUpper() + stayed.mid(1);
    } else
        text += QStringLiteral("Gli archivi sono quelli di prima del ripristino.");
    if (!stop.kept.isEmpty()) text += QLatin1Char(' ') + RestoreKeptMessage(stop.kept);
    return text;
}

// The fragments shared by several outcomes are prepared first, then each case returns its own
// complete text.
QString RestoreSettlingMessage(const RestoreSettling& settling)
{
    using Outcome = RestoreSettling::Outcome;
    const QString archives = QStringLiteral("degli archivi") + CompaniesOf(settling.scope);
    // Chooses plural wording. A scope with neither installation nor companies counts as singular.
    const bool several = settling.scope.installation || settling.scope.companies.size() > 1;
    // A clause without capital or full stop, since the texts place it after a semicolon as their
    // last words.
    const QString where = settling.scope.installation
        ? QStringLiteral("fino ad allora non si può lavorare in nessuna azienda")
        : several ? QStringLiteral("fino ad allora non si può lavorare in nessun anno di quelle aziende")
                  : QStringLiteral("fino ad allora non si può lavorare in nessun anno dell'azienda");
    // Begins with a blank and is added after arg has run, so that a percent sign in the folder
    // path is never taken for a placeholder.
    const QString keptText = settling.kept.isEmpty()
        ? QString()
        : QStringLiteral(" I file che il ripristino ha lasciato sono stati spostati nella cartella %1: possono "
                         "essere eliminati quando non servono più.")
              .arg(settling.kept);
    switch (settling.outcome) {
    case Outcome::None: return QString();
    case Outcome::Completed:
        return QStringLiteral("Un ripristino %1 era stato interrotto prima del termine: ora il ripristino è stato "
                              "completato.")
                   .arg(archives) +
               keptText;
    case Outcome::Abandoned:
        return QStringLiteral("Trovato un ripristino %1 interrotto mentre estraeva o controllava il file di "
                              "backup: i file estratti sono stati rimossi, gli archivi sono quelli di prima del "
                              "ripristino.")
            .arg(archives);
    case Outcome::Undone:
        // Both values go into one arg call, which replaces them in a single pass: a file name
        // containing "%1" or "%2" stays as it is. Two chained calls would substitute inside the
        // names.
        if (!settling.stayed.isEmpty())
            return QStringLiteral("Un ripristino %1 non riuscito era stato interrotto prima del termine: %2")
                       .arg(archives, StayedText(settling.stayed)) +
                   keptText;
        return QStringLiteral("Un ripristino %1 non riuscito era stato interrotto prima del termine: ora gli "
                              "archivi sono di nuovo quelli di prima del ripristino.")
                   .arg(archives) +
               keptText;
    // The text grows by one sentence for each list that is not empty. The closing sentence names
    // the kept folder without testing it, so this outcome relies on kept being filled in.
    case Outcome::SetAside: {
        QString text = settling.unreadable
            ? QStringLiteral("Un ripristino %1 è stato interrotto prima del termine, ma il file che lo descriveva "
                             "non può essere letto o è danneggiato: nessun file è stato eliminato.")
                  .arg(archives)
            : QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e il file che lo descriveva "
                             "non c'è più: nessun file è stato eliminato.")
                  .arg(archives);
        if (!settling.returned.isEmpty())
            text += QStringLiteral(" Gli archivi di prima del ripristino che non erano più nella cartella dei dati "
                                   "sono stati rimessi al loro posto (%1).")
                        .arg(Listed(settling.returned));
        // "/vecchi" is the last part of RestoreAsideFolder, looked for under the folder's new
        // place; renaming it there means renaming it here. The path in kept is expected without a
        // final slash.
        if (!settling.fromBackup.isEmpty())
            text += QStringLiteral(" Questi archivi sono già quelli del backup: %1; gli archivi di prima che "
                                   "sostituiscono sono nella cartella %2.")
                        .arg(Listed(settling.fromBackup), settling.kept + QStringLiteral("/vecchi"));
        if (!settling.keptOld.isEmpty())
            text += QStringLiteral(" Gli archivi di prima del ripristino messi da parte sono nella cartella %1: %2.")
                        .arg(settling.kept + QStringLiteral("/vecchi"), Listed(settling.keptOld));
        // Without the journal the files the restore had brought in where
        // none stood are not known: nothing is said of them but to look.
        text += QStringLiteral(" Tutto ciò che il ripristino aveva lasciato è ora nella cartella %1. Controllare "
                               "gli archivi, poi effettuare di nuovo il ripristino se serve; quella cartella può "
                               "essere eliminata quando non serve più.")
                    .arg(settling.kept);
        return text;
    }
    // For the whole installation the program itself must be closed elsewhere; otherwise only the
    // companies concerned. With two companies %2 and %3 become "le aziende non saranno" and "le
    // aziende", with one "l'azienda non sarà" and "l'azienda".
    case Outcome::Waiting:
        if (settling.scope.installation)
            return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e sarà completato appena "
                                  "il programma non sarà più in uso su altre postazioni: chiudere il programma su "
                                  "tutte le altre postazioni e scegliere di nuovo l'azienda; %2.")
                .arg(archives, where);
        return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e sarà completato appena %2 "
                              "più in uso su altre postazioni: chiudere %3 su tutte le altre postazioni e "
                              "scegliere di nuovo l'azienda; %4.")
            .arg(archives,
                 several ? QStringLiteral("le aziende non saranno") : QStringLiteral("l'azienda non sarà"),
                 several ? QStringLiteral("le aziende") : QStringLiteral("l'azienda"), where);
    case Outcome::Busy:
        return QStringLiteral("Su un'altra postazione è in corso un ripristino %1: riprovare al suo termine.")
            .arg(archives);
    // Tested from the narrowest case to the widest, as each later test would also accept the
    // earlier ones: a denial with a known user must come before a plain denial, and that before a
    // plain refusal. The refused text must be a full sentence with its stop, because the next
    // words start with a capital.
    case Outcome::Failed:
        // A refusal with no company and no installation concerns the work folder alone, so no
        // interrupted restore is mentioned and only restoring is said to be blocked.
        if (!settling.refused.isEmpty() && settling.scope.companies.empty() && !settling.scope.installation)
            return QStringLiteral("La cartella di lavoro dei ripristini non può essere usata: %1 Rimuoverlo dalla "
                                  "cartella dei dati; fino ad allora non si può effettuare un ripristino.")
                .arg(settling.refused);
        if (!settling.refused.isEmpty() && settling.denied && !settling.whoCan.isEmpty())
            return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e questo utente non può "
                                  "completarlo: %2 Il ripristino è rimasto com'era. Lo può completare l'utente «%3» "
                                  "(che ha avviato il ripristino) o chi ha il permesso di scrivere in quella "
                                  "cartella, scegliendo di nuovo l'azienda; %4.")
                .arg(archives, settling.refused, settling.whoCan, where);
        if (!settling.refused.isEmpty() && settling.denied)
            return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e questo utente non può "
                                  "completarlo: %2 Lo può completare chi ha il permesso di scrivere in quella cartella "
                                  "(l'utente che ha avviato il ripristino), scegliendo di nuovo l'azienda; %3.")
                .arg(archives, settling.refused, where);
        if (!settling.refused.isEmpty())
            return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e non può essere completato: "
                                  "%2 Rimuoverlo dalla cartella dei dati, poi scegliere di nuovo l'azienda; %3.")
                .arg(archives, settling.refused, where);
        // Reached only when nothing was refused. It names the journal by its path and leaves out
        // companies and the clause on where work is blocked. Unlike SetAside, it says that no file
        // was moved.
        if (settling.unreadable)
            return QStringLiteral("Un ripristino degli archivi è stato interrotto prima del termine, ma il file "
                                  "\"%1\" che lo descrive non può essere letto o è danneggiato: nessun file è stato "
                                  "spostato e il ripristino non può essere completato. Controllare quel file e gli "
                                  "archivi ed effettuare di nuovo il ripristino.")
                .arg(RestoreJournalPath());
        return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e non può essere completato: "
                              "un file della cartella dei dati non può essere spostato. Controllare i permessi e lo "
                              "spazio libero della cartella dei dati, poi scegliere di nuovo l'azienda; %2.")
            .arg(archives, where);
    }
    // The switch has no default, so a compiler that checks enum switches can report an outcome
    // added without a case. Until it has one, such an outcome ends here with an empty text, which
    // callers read as nothing to tell.
    return QString();
}
