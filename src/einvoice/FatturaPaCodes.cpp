/*
 * Supplies the code lists behind the invoice window's drop-downs and tells whether a code belongs
 * to one, or which entry carries it. The list functions build a fresh list at each call and share
 * no state. EntryCode cuts a code from the front of an entry and DocumentTypeCode from its end;
 * the checks that read entries, and EntryForCode, compare those results, so the layout of an entry
 * matters and its description does not. A code added to a list is thereby accepted by the check
 * that reads the list.
 */
#include "einvoice/FatturaPaCodes.h"

namespace fatturapa_codes {
namespace {

// Suits lists whose entries begin with their code. Document type entries must not go through here:
// "Fattura" padded and followed by "TD01" would yield "Fattura".
QStringList Codes(const QStringList& entries)
{
    QStringList codes;
    for (const QString& entry : entries) codes << EntryCode(entry);
    return codes;
}

}  // namespace
}  // namespace fatturapa_codes

// The text before the first blank is what IsRegimeCode accepts; the rest of an entry may be
// reworded freely, but a blank inside the code would cut it short.
QStringList RegimeEntries()
{
    return {
        QStringLiteral("RF01 Ordinario"),
        QStringLiteral("RF02 Contribuenti minimi (art. 1, c.96-117, L. 244/2007)"),
        QStringLiteral("RF04 Agricoltura e attività connesse e pesca"),
        QStringLiteral("RF05 Vendita sali e tabacchi (art. 74, c.1, D.P.R. 633/1972)"),
        QStringLiteral("RF06 Commercio dei fiammiferi"),
        QStringLiteral("RF07 Editoria (art. 74, c.1, D.P.R. 633/1972)"),
        QStringLiteral("RF08 Gestione di servizi di telefonia pubblica"),
        QStringLiteral("RF09 Rivendita di documenti di trasporto pubblico e di sosta"),
        QStringLiteral("RF10 Intrattenimenti, giochi e altre attività di cui alla tariffa allegata al D.P.R. n. 640/72 (art. 74, c.6, D.P.R. 633/1972)"),
        QStringLiteral("RF11 Agenzie di viaggi e turismo (art. 74-ter, D.P.R. 633/1972)"),
        QStringLiteral("RF12 Agriturismo (art. 5, c.2, L. 413/1991)"),
        QStringLiteral("RF13 Vendite a domicilio (art. 25-bis, c.6, D.P.R. 600/1973)"),
        QStringLiteral("RF14 Rivendita di beni usati, di oggetti d\u2019arte, d\u2019antiquariato o da collezione (art. 36, D.L. 41/1995)"),
        QStringLiteral("RF15 Agenzie di vendite all\u2019asta di oggetti d\u2019arte, antiquariato o da collezione (art. 40-bis, D.L. 41/1995)"),
        QStringLiteral("RF16 IVA per cassa P.A. (art. 6, c.5, D.P.R. 633/1972)"),
        QStringLiteral("RF17 IVA per cassa soggetti con volume d\u2019affari inferiore a \u20ac 200.000 (art. 7, D.L. 185/2008)"),
        QStringLiteral("RF18 Altro"),
        QStringLiteral("RF19 Forfettario (art.1, c. 54-89, L. 190/2014)"),
        QStringLiteral("RF20 Regime transfrontaliero di franchigia IVA (Direttiva UE 2020/285)"),
    };
}

// Builds each entry from a description and a code kept apart in the table, so the padding is not
// typed by hand. DocumentTypeCode and the 35-character test in EntryForCode both depend on the
// resulting layout.
QStringList DocumentTypeEntries()
{
    // Descriptions may have at most 31 characters. "Integr. acquisto beni intracom." has exactly
    // 31, so its code follows without a blank between them.
    static const char* const kTypes[][2] = {
        {"Fattura", "TD01"},
        {"Acconto/anticipo su fattura", "TD02"},
        {"Acconto/anticipo su parcella", "TD03"},
        {"Nota di credito", "TD04"},
        {"Nota di debito", "TD05"},
        {"Parcella", "TD06"},
        {"Integraz. reverse charge int.", "TD16"},
        {"Integr./autof. servizi estero", "TD17"},
        {"Integr. acquisto beni intracom.", "TD18"},
        {"Integr./autof. beni art.17 c.2", "TD19"},
        {"Autofattura regolarizzazione", "TD20"},
        {"Autofattura splafonamento", "TD21"},
        {"Estrazione beni Deposito IVA", "TD22"},
        {"Estraz. Dep. IVA con vers. IVA", "TD23"},
        {"Fattura differita art.21 c.4 a", "TD24"},
        {"Fattura differita art.21 c.4 b", "TD25"},
        {"Cessione beni ammort./pass.int", "TD26"},
        {"Autoconsumo/cessioni gratuite", "TD27"},
        {"Acquisti da San Marino con IVA", "TD28"},
        {"Comunic. omessa fatturazione", "TD29"},
    };
    QStringList entries;
    // leftJustified pads but does not shorten: a description of 32 characters would make an entry
    // of 36, which EntryForCode would no longer find by its code.
    for (const auto& type : kTypes)
        entries << QString::fromUtf8(type[0]).leftJustified(31, u' ') + QLatin1String(type[1]);
    return entries;
}

// BuildSummaryFromLines groups lines by these codes through EntryCode, so "N2.1" and "N2.2" have
// to stay whole before the first blank. The bare N2, N3 and N6 are left out, and
// IsRetiredNatureCode recognises them instead.
QStringList NatureEntries()
{
    return {
        QStringLiteral("N1 escluse ex art. 15"),
        QStringLiteral("N2.1 non soggette - artt. da 7 a 7-septies DPR 633/72"),
        QStringLiteral("N2.2 non soggette - altri casi"),
        QStringLiteral("N3.1 non imponibili - esportazioni"),
        QStringLiteral("N3.2 non imponibili - cessioni intracomunitarie"),
        QStringLiteral("N3.3 non imponibili - cessioni verso San Marino"),
        QStringLiteral("N3.4 non imponibili - operazioni assimilate alle esportazioni"),
        QStringLiteral("N3.5 non imponibili - a seguito di dichiarazioni d'intento"),
        QStringLiteral("N3.6 non imponibili - altre operazioni fuori plafond"),
        QStringLiteral("N4 esenti"),
        QStringLiteral("N5 regime del margine"),
        QStringLiteral("N6.1 inversione contabile - rottami e materiali di recupero"),
        QStringLiteral("N6.2 inversione contabile - oro e argento"),
        QStringLiteral("N6.3 inversione contabile - subappalto nel settore edile"),
        QStringLiteral("N6.4 inversione contabile - cessione di fabbricati"),
        QStringLiteral("N6.5 inversione contabile - telefoni cellulari"),
        QStringLiteral("N6.6 inversione contabile - prodotti elettronici"),
        QStringLiteral("N6.7 inversione contabile - comparto edile e settori connessi"),
        QStringLiteral("N6.8 inversione contabile - settore energetico"),
        QStringLiteral("N6.9 inversione contabile - altri casi"),
        QStringLiteral("N7 IVA assolta in altro stato UE"),
    };
}

// IsPensionFundCode takes its codes from here, cut at the first blank, so the blanks and brackets
// later in a description have no effect.
QStringList PensionFundEntries()
{
    return {
        QStringLiteral("TC01 Cassa nazionale previdenza e assistenza avvocati e procuratori legali"),
        QStringLiteral("TC02 Cassa previdenza dottori commercialisti"),
        QStringLiteral("TC03 Cassa previdenza e assistenza geometri"),
        QStringLiteral("TC04 Cassa nazionale previdenza e assistenza ingegneri e architetti liberi professionisti"),
        QStringLiteral("TC05 Cassa nazionale del notariato"),
        QStringLiteral("TC06 Cassa nazionale previdenza e assistenza ragionieri e periti commerciali"),
        QStringLiteral("TC07 Ente nazionale assistenza agenti e rappresentanti di commercio (ENASARCO)"),
        QStringLiteral("TC08 Ente nazionale previdenza e assistenza consulenti del lavoro (ENPACL)"),
        QStringLiteral("TC09 Ente nazionale previdenza e assistenza medici (ENPAM)"),
        QStringLiteral("TC10 Ente nazionale previdenza e assistenza farmacisti (ENPAF)"),
        QStringLiteral("TC11 Ente nazionale previdenza e assistenza veterinari (ENPAV)"),
        QStringLiteral("TC12 Ente nazionale previdenza e assistenza impiegati dell'agricoltura (ENPAIA)"),
        QStringLiteral("TC13 Fondo previdenza impiegati imprese di spedizione e agenzie marittime"),
        QStringLiteral("TC14 Istituto nazionale previdenza giornalisti italiani (INPGI)"),
        QStringLiteral("TC15 Opera nazionale assistenza orfani sanitari italiani (ONAOSI)"),
        QStringLiteral("TC16 Cassa autonoma assistenza integrativa giornalisti italiani (CASAGIT)"),
        QStringLiteral("TC17 Ente previdenza periti industriali e periti industriali laureati (EPPI)"),
        QStringLiteral("TC18 Ente previdenza e assistenza pluricategoriale (EPAP)"),
        QStringLiteral("TC19 Ente nazionale previdenza e assistenza biologi (ENPAB)"),
        QStringLiteral("TC20 Ente nazionale previdenza e assistenza professione infermieristica (ENPAPI)"),
        QStringLiteral("TC21 Ente nazionale previdenza e assistenza psicologi (ENPAP)"),
        QStringLiteral("TC22 INPS"),
    };
}

// These codes say what kind of withholding it is; the reason for payment is a separate list,
// WithholdingReasonCodes.
QStringList WithholdingTypeEntries()
{
    return {
        QStringLiteral("RT01 Ritenuta persone fisiche"),
        QStringLiteral("RT02 Ritenuta persone giuridiche"),
        QStringLiteral("RT03 Contributo INPS"),
        QStringLiteral("RT04 Contributo ENASARCO"),
        QStringLiteral("RT05 Contributo ENPAM"),
        QStringLiteral("RT06 Altro contributo previdenziale"),
    };
}

// Bare codes without descriptions, so the check searches the list directly and EntryCode would
// return each one unchanged.
QStringList WithholdingReasonCodes()
{
    // F, J and K are absent and so refused. "ZO" and "O1" are written with the letter O; "Z0" with
    // a zero does not match.
    return QStringList{"A", "B", "C", "D", "E", "G", "H", "I", "L", "M", "N", "O", "P", "Q",
                       "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "L1", "M1", "M2", "O1",
                       "V1", "ZO"};
}

// BuildSummaryFromLines recognises an accessory expense by a line type beginning with "AC".
// Changing that code, or adding another that begins the same way, changes how lines are grouped
// there.
QStringList LineTypeEntries()
{
    return {QStringLiteral("SC sconto"), QStringLiteral("PR premio"), QStringLiteral("AB abbuono"),
            QStringLiteral("AC spesa accessoria")};
}

QStringList PaymentConditionEntries()
{
    return {QStringLiteral("TP01 pagamento a rate"), QStringLiteral("TP02 pagamento completo"),
            QStringLiteral("TP03 anticipo")};
}

// IsPaymentModeCode accepts exactly the codes listed here, MP01 to MP23 without gaps.
QStringList PaymentModeEntries()
{
    return {
        QStringLiteral("MP01 contanti"),
        QStringLiteral("MP02 assegno"),
        QStringLiteral("MP03 assegno circolare"),
        QStringLiteral("MP04 contanti presso Tesoreria"),
        QStringLiteral("MP05 bonifico"),
        QStringLiteral("MP06 vaglia cambiario"),
        QStringLiteral("MP07 bollettino bancario"),
        QStringLiteral("MP08 carta di credito"),
        QStringLiteral("MP09 RID"),
        QStringLiteral("MP10 RID utenze"),
        QStringLiteral("MP11 RID veloce"),
        QStringLiteral("MP12 RIBA"),
        QStringLiteral("MP13 MAV"),
        QStringLiteral("MP14 quietanza erario"),
        QStringLiteral("MP15 giroconto su conti di contabilità speciale"),
        QStringLiteral("MP16 domiciliazione bancaria"),
        QStringLiteral("MP17 domiciliazione postale"),
        QStringLiteral("MP18 bollettino di c/c postale"),
        QStringLiteral("MP19 SEPA Direct Debit"),
        QStringLiteral("MP20 SEPA Direct Debit CORE"),
        QStringLiteral("MP21 SEPA Direct Debit B2B"),
        QStringLiteral("MP22 trattenuta su somme già riscosse"),
        QStringLiteral("MP23 PagoPA"),
    };
}

// The codes are single letters, which EntryCode separates by the blank just as it does longer
// ones.
QStringList VatChargeabilityEntries()
{
    return {QStringLiteral("I immediata"), QStringLiteral("D differita"),
            QStringLiteral("S scissione dei pagamenti")};
}

QStringList IssuerEntries()
{
    return {QStringLiteral("CC Cessionario/Committente"), QStringLiteral("TZ Soggetto Terzo")};
}

QStringList SoleShareholderEntries()
{
    return {QStringLiteral("SU società a socio unico"), QStringLiteral("SM società non a socio unico")};
}

QStringList LiquidationEntries()
{
    return {QStringLiteral("LS società in liquidazione"), QStringLiteral("LN società non in liquidazione")};
}

QString EntryCode(const QString& entry)
{
    const QString trimmed = entry.trimmed();
    // The text is trimmed first, so a blank found here is never at the start and the code is not
    // empty. "N2.1 non soggette" has it at index 4 and gives "N2.1"; a bare "N4" has none and is
    // returned whole.
    const qsizetype blank = trimmed.indexOf(u' ');
    return blank < 0 ? trimmed : trimmed.left(blank);
}

QString DocumentTypeCode(const QString& entry)
{
    // A bare "TD04" returns itself, and a text shorter than four characters comes back whole. On
    // an entry that begins with its code the result is only the tail of the description.
    return entry.trimmed().right(4);
}

bool IsRegimeCode(const QString& code)
{
    // An empty code is refused before the list is built. The comparison is exact and
    // case-sensitive, so "rf01" or "RF01 " with a trailing blank is not found.
    return !code.isEmpty() && fatturapa_codes::Codes(RegimeEntries()).contains(code);
}

bool IsDocumentTypeCode(const QString& code)
{
    if (code.isEmpty()) return false;
    // Loops with DocumentTypeCode instead of using Codes, because here the code stands at the end
    // of the entry.
    for (const QString& entry : DocumentTypeEntries())
        if (DocumentTypeCode(entry) == code) return true;
    return false;
}

// Only whole codes match: "N2" is refused even though "N2.1" and "N2.2" begin with it.
bool IsNatureCode(const QString& code)
{
    return !code.isEmpty() && fatturapa_codes::Codes(NatureEntries()).contains(code);
}

bool IsPensionFundCode(const QString& code)
{
    return !code.isEmpty() && fatturapa_codes::Codes(PensionFundEntries()).contains(code);
}

bool IsWithholdingTypeCode(const QString& code)
{
    return !code.isEmpty() && fatturapa_codes::Codes(WithholdingTypeEntries()).contains(code);
}

// Searches the list without Codes, as its items are already codes.
bool IsWithholdingReasonCode(const QString& code)
{
    return !code.isEmpty() && WithholdingReasonCodes().contains(code);
}

bool IsPaymentModeCode(const QString& code)
{
    return !code.isEmpty() && fatturapa_codes::Codes(PaymentModeEntries()).contains(code);
}

// Compares the whole text, so "N3" is retired while "N3.1" is not. No code can pass both this and
// IsNatureCode, as the three are not in NatureEntries.
bool IsRetiredNatureCode(const QString& code)
{
    return code == QLatin1String("N2") || code == QLatin1String("N3") || code == QLatin1String("N6");
}

// Returns the entry as it stands in the list, padding included, so the result can be matched
// against the drop-down's own texts.
QString EntryForCode(const QStringList& entries, const QString& code)
{
    // Without this an empty code would match a blank entry, if the caller's list has one.
    if (code.isEmpty()) return {};
    // One function serves both layouts. The length of 35 marks a document type entry, whose code
    // is read from the end: "TD04" finds "Nota di credito" with its padding, while "MP05" is found
    // at the front of "MP05 bonifico". The first match wins.
    for (const QString& entry : entries)
        if (EntryCode(entry) == code || (entry.size() == 35 && DocumentTypeCode(entry) == code))
            return entry;
    return {};
}
