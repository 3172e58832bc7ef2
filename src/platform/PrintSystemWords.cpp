/*
 * Turns the print system's numeric job states and reason keywords into short Italian phrases and
 * joins them into one line of status text. PrintReasonText does the joining: it sends each keyword
 * through PrintReasonWords, which takes off the severity suffix and looks up the rest in one
 * constant table, then adds the messages that say something new. PrintReasonSeverityOf reads the
 * suffix that the lookup discards, so a caller who wants the severity must ask with the raw
 * keyword, not with the translated words. The table, built on first use, is the one thing shared
 * between calls, and a keyword without an entry comes back as it was received.
 */
#include "platform/PrintSystemWords.h"

#include <QHash>

namespace {

// Matched with their case as written. PrintReasonSeverityOf spells out the same three suffixes, so
// a new severity has to be added in both places.
const QLatin1String kSeverities[] = {QLatin1String("-error"), QLatin1String("-warning"), QLatin1String("-report")};

// Takes off one suffix at most: "media-jam-error" has 15 characters, "-error" 6, and the 9 on the
// left give "media-jam". A keyword without a suffix comes back whole.
QString WithoutSeverity(const QString& keyword)
{
    for (QLatin1String suffix : kSeverities)
        if (keyword.endsWith(suffix))
            return keyword.left(keyword.size() - suffix.size());
    return keyword;
}

// The table is a function-local static, so it is built once, on the first call, and the reference
// stays valid from then on. PrintReasonWords relies on this when it compares an iterator from one
// call with the end from another. Different keywords may share one phrase, as "job-queued" and
// "job-queued-for-marker" do; PrintReasonText tells such a phrase once.
const QHash<QString, QString>& Words()
{
    static const QHash<QString, QString> words = {
        // The job's reasons.
        {QStringLiteral("aborted-by-system"), QStringLiteral("interrotto dal sistema di stampa")},
        {QStringLiteral("job-aborted-by-system"), QStringLiteral("interrotto dal sistema di stampa")},
        {QStringLiteral("job-canceled-by-user"), QStringLiteral("annullato dall'utente")},
        {QStringLiteral("job-canceled-by-operator"), QStringLiteral("annullato dall'amministratore della stampante")},
        {QStringLiteral("job-canceled-at-device"), QStringLiteral("annullato sulla stampante")},
        {QStringLiteral("canceled-at-device"), QStringLiteral("annullato sulla stampante")},
        {QStringLiteral("job-completed-with-errors"), QStringLiteral("terminato con errori")},
        {QStringLiteral("job-completed-with-warnings"), QStringLiteral("terminato con avvisi")},
        {QStringLiteral("job-completed-successfully"), QStringLiteral("terminato")},
        {QStringLiteral("job-hold-until-specified"), QStringLiteral("trattenuto fino a un'ora stabilita")},
        {QStringLiteral("job-incoming"), QStringLiteral("documento non ancora ricevuto")},
        {QStringLiteral("job-data-insufficient"), QStringLiteral("documento incompleto")},
        {QStringLiteral("job-printing"), QStringLiteral("in stampa")},
        {QStringLiteral("job-queued"), QStringLiteral("in coda")},
        {QStringLiteral("job-queued-for-marker"), QStringLiteral("in coda")},
        {QStringLiteral("job-transforming"), QStringLiteral("in preparazione")},
        {QStringLiteral("job-stopped"), QStringLiteral("lavoro fermato")},
        {QStringLiteral("job-restartable"), QStringLiteral("il lavoro può essere ripreso")},
        {QStringLiteral("processing-to-stop-point"), QStringLiteral("in arresto")},
        {QStringLiteral("printer-stopped"), QStringLiteral("stampante ferma")},
        {QStringLiteral("printer-stopped-partly"), QStringLiteral("stampante ferma in parte")},
        {QStringLiteral("document-format-error"), QStringLiteral("formato del documento non valido")},
        {QStringLiteral("unsupported-document-format"), QStringLiteral("formato del documento non accettato")},
        {QStringLiteral("unsupported-compression"), QStringLiteral("compressione del documento non accettata")},
        {QStringLiteral("compression-error"), QStringLiteral("errore di compressione del documento")},
        {QStringLiteral("document-access-error"), QStringLiteral("documento non leggibile")},
        {QStringLiteral("submission-interrupted"), QStringLiteral("invio interrotto")},
        {QStringLiteral("resources-are-not-ready"), QStringLiteral("risorse della stampante non pronte")},
        {QStringLiteral("queued-in-device"), QStringLiteral("in coda nella stampante")},
        {QStringLiteral("cups-held-for-authentication"), QStringLiteral("in attesa di una password")},
        {QStringLiteral("account-authorization-failed"), QStringLiteral("autorizzazione rifiutata")},
        {QStringLiteral("job-password-wait"), QStringLiteral("in attesa di una password")},
        // The printer's reasons (without their severity).
        {QStringLiteral("paused"), QStringLiteral("sospesa")},
        {QStringLiteral("shutdown"), QStringLiteral("spenta")},
        {QStringLiteral("offline"), QStringLiteral("non in linea")},
        {QStringLiteral("timed-out"), QStringLiteral("la stampante non risponde")},
        {QStringLiteral("connecting-to-device"), QStringLiteral("collegamento alla stampante in corso")},
        {QStringLiteral("media-empty"), QStringLiteral("la stampante chiede carta")},
        {QStringLiteral("media-needed"), QStringLiteral("la stampante attende un foglio")},
        {QStringLiteral("media-jam"), QStringLiteral("carta inceppata")},
        {QStringLiteral("media-low"), QStringLiteral("carta quasi esaurita")},
        {QStringLiteral("toner-empty"), QStringLiteral("toner esaurito")},
        {QStringLiteral("toner-low"), QStringLiteral("toner quasi esaurito")},
        {QStringLiteral("marker-supply-empty"), QStringLiteral("inchiostro esaurito")},
        {QStringLiteral("marker-supply-low"), QStringLiteral("inchiostro quasi esaurito")},
        {QStringLiteral("marker-waste-full"), QStringLiteral("contenitore di scarto pieno")},
        {QStringLiteral("door-open"), QStringLiteral("sportello aperto")},
        {QStringLiteral("cover-open"), QStringLiteral("coperchio aperto")},
        {QStringLiteral("input-tray-missing"), QStringLiteral("manca il cassetto della carta")},
        {QStringLiteral("output-tray-missing"), QStringLiteral("manca il vassoio di uscita")},
        {QStringLiteral("output-area-full"), QStringLiteral("vassoio di uscita pieno")},
        {QStringLiteral("spool-area-full"), QStringLiteral("spazio per i lavori esaurito")},
        {QStringLiteral("fuser-over-temp"), QStringLiteral("fusore surriscaldato")},
        {QStringLiteral("interlock-open"), QStringLiteral("sportello di sicurezza aperto")},
        {QStringLiteral("moving-to-paused"), QStringLiteral("in sospensione")},
        {QStringLiteral("stopped-partly"), QStringLiteral("ferma in parte")},
        {QStringLiteral("stopping"), QStringLiteral("in arresto")},
        {QStringLiteral("other"), QStringLiteral("altro problema")},
        {QStringLiteral("cups-missing-filter"), QStringLiteral("manca il programma che prepara il documento")},
        {QStringLiteral("cups-insecure-filter"), QStringLiteral("programma che prepara il documento non sicuro")},
    };
    return words;
}

}  // namespace

QString PrintJobStateWords(int state)
{
    switch (state) {
    case 3: return QStringLiteral("in coda");
    case 4: return QStringLiteral("trattenuto dalla stampante");
    case 5: return QStringLiteral("in stampa");
    case 6: return QStringLiteral("fermato");
    case 7: return QStringLiteral("annullato");
    case 8: return QStringLiteral("interrotto dalla stampante");
    case 9: return QStringLiteral("stampato");
    // A state outside 3 to 9 still gives a phrase with its number, so 12 reads "in uno stato
    // sconosciuto (12)".
    default: return QStringLiteral("in uno stato sconosciuto (%1)").arg(state);
    }
}

// The lookup uses the keyword without its suffix, but the fallback returns the trimmed keyword
// with the suffix still on: an unknown "foo-bar-warning" is searched as "foo-bar" and returned as
// "foo-bar-warning".
QString PrintReasonWords(const QString& keyword)
{
    const QString word = keyword.trimmed();
    // The empty result is the sign for "no reason", which PrintReasonText leaves out of its list.
    if (word.isEmpty() || word == QLatin1String("none"))
        return QString();
    const auto found = Words().constFind(WithoutSeverity(word));
    return found != Words().constEnd() ? *found : word;
}

// With lead "fermato", keywords "media-jam-error" and "media-jam-warning" and the message "Paper
// jam.", both keywords become "carta inceppata", told once, and the result is "fermato: carta
// inceppata; Paper jam."
QString PrintReasonText(const QString& lead, const QStringList& keywords, const QStringList& messages)
{
    QStringList words;
    for (const QString& keyword : keywords) {
        const QString w = PrintReasonWords(keyword);
        // Repeats are judged on the translated words, since two keywords may translate alike. A
        // reason equal to the lead is dropped too: lead "in stampa" with "job-printing" stays "in
        // stampa".
        if (!w.isEmpty() && !words.contains(w) && w != lead)
            words << w;
    }
    // A message is told once: the job's copy of the printer's message and
    // the printer's own differ at most in case and a closing stop.
    QStringList told, toldAs;
    for (const QString& message : messages) {
        const QString m = message.trimmed();
        QString as = m.toCaseFolded();
        // The folded copy serves for comparison alone; the text shown keeps its case and its stop.
        // "Paper jam." and "PAPER JAM" both fold to "paper jam". A message made of nothing but
        // stops and spaces ends up empty and is left out.
        while (as.endsWith(QLatin1Char('.')) || as.endsWith(QLatin1Char(' ')))
            as.chop(1);
        // An unknown keyword stands in the words as the system wrote it, so a message may repeat
        // it exactly. Both forms of the message are compared, with and without the closing stop.
        if (!as.isEmpty() && !toldAs.contains(as) && !words.contains(m, Qt::CaseInsensitive) &&
            !words.contains(as, Qt::CaseInsensitive)) {
            told << m;
            toldAs << as;
        }
    }
    QString text = lead;
    QStringList parts;
    if (!words.isEmpty())
        parts << words.join(QStringLiteral(", "));
    if (!told.isEmpty())
        parts << told.join(QStringLiteral("; "));
    const QString rest = parts.join(QStringLiteral("; "));
    // The colon is written only between a lead and something that follows it: an empty lead starts
    // directly with the reasons, and a lead with nothing to add is returned bare.
    if (!rest.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + rest;
    return text;
}

// Judges by the ending alone and does not consult the table, so unknown keywords get a severity as
// well: "media-low-report" gives Report, while "paused", "none" and an empty string give Unmarked.
PrintReasonSeverity PrintReasonSeverityOf(const QString& keyword)
{
    const QString word = keyword.trimmed();
    if (word.endsWith(QLatin1String("-error")))
        return PrintReasonSeverity::Error;
    if (word.endsWith(QLatin1String("-warning")))
        return PrintReasonSeverity::Warning;
    if (word.endsWith(QLatin1String("-report")))
        return PrintReasonSeverity::Report;
    return PrintReasonSeverity::Unmarked;
}
