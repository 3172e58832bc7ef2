// The print system's states and keywords as the operator reads them.
#include "platform/PrintSystemWords.h"

#include <gtest/gtest.h>

// Pins the Italian wording shown for print job states and printer reason keywords, and the
// severity read from a keyword's suffix. Each test walks a table of inputs and expected results,
// then checks a few single lookups. The calls share no state, so rows can be added or reordered
// freely, but the expected strings are exact, down to punctuation.
TEST(PrintWords, KeywordsAndReasonsAreToldInItalian)
{
    // The sentence is the lead, a colon, the keywords' words joined by commas, then each message
    // after a semicolon. "none" and empty messages add nothing, so "in coda" stays bare without
    // its colon; an empty lead drops the colon too. Messages that differ only in case or a final
    // full stop count as one, and the first spelling is kept.
    const struct {
        const char* lead;
        QStringList keywords;
        QStringList messages;
        const char* told;
    } cases[] = {
        // The severity is not told; a keyword not known is kept.
        {"interrotto dalla stampante", {"media-jam-error"}, {"Stampante non raggiungibile"},
         "interrotto dalla stampante: carta inceppata; Stampante non raggiungibile"},
        {"trattenuto dalla stampante", {"job-hold-until-specified", "processing-to-stop-point"}, {},
         "trattenuto dalla stampante: trattenuto fino a un'ora stabilita, in arresto"},
        {"la stampante è ferma", {"paused", "none"}, {"Carta inceppata", "Carta inceppata"},
         "la stampante è ferma: sospesa; Carta inceppata"},
        {"annullato", {"job-canceled-at-device", "vendor-special-error"}, {""},
         "annullato: annullato sulla stampante, vendor-special-error"},
        {"in coda", {"none"}, {}, "in coda"},
        // The job's copy of the printer's message and the printer's own: told once.
        {"in stampa", {}, {"Carta esaurita nel cassetto 2.", "carta esaurita nel cassetto 2"},
         "in stampa: Carta esaurita nel cassetto 2."},
        {"", {"offline-report"}, {"Stampante spenta"}, "non in linea; Stampante spenta"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintReasonText(QString::fromUtf8(c.lead), c.keywords, c.messages), QString::fromUtf8(c.told))
            << c.told;
    // The numeric job states give the same phrases that serve as leads in the table above.
    EXPECT_EQ(PrintJobStateWords(8), QStringLiteral("interrotto dalla stampante"));
    EXPECT_EQ(PrintJobStateWords(4), QStringLiteral("trattenuto dalla stampante"));
}

// IPP orders the severities report < warning < error; a keyword without a
// suffix is left to the program's rules.
TEST(PrintWords, SeveritiesAreReadFromTheSuffix)
{
    // Only the ending decides: "media-jam-error" is Error while plain "media-jam" is Unmarked,
    // although both name the same condition.
    const struct {
        const char* keyword;
        PrintReasonSeverity severity;
    } cases[] = {
        {"media-jam-error", PrintReasonSeverity::Error},
        {"other-error", PrintReasonSeverity::Error},
        {"media-empty-warning", PrintReasonSeverity::Warning},
        {"toner-low-warning", PrintReasonSeverity::Warning},
        {"toner-low-report", PrintReasonSeverity::Report},
        {"marker-supply-low-report", PrintReasonSeverity::Report},
        {"offline-report", PrintReasonSeverity::Report},
        {"media-jam", PrintReasonSeverity::Unmarked},
        {"none", PrintReasonSeverity::Unmarked},
        {"connecting-to-device", PrintReasonSeverity::Unmarked},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintReasonSeverityOf(QLatin1String(c.keyword)), c.severity) << c.keyword;
    // The wording lookup accepts a keyword with its suffix, as here, or without one, as
    // "door-open" below.
    EXPECT_EQ(PrintReasonWords(QStringLiteral("media-empty-warning")), QStringLiteral("la stampante chiede carta"));
    EXPECT_EQ(PrintReasonWords(QStringLiteral("media-needed")), QStringLiteral("la stampante attende un foglio"));
    EXPECT_EQ(PrintReasonWords(QStringLiteral("door-open")), QStringLiteral("sportello aperto"));
    EXPECT_EQ(PrintReasonWords(QStringLiteral("toner-low-report")), QStringLiteral("toner quasi esaurito"));
}
