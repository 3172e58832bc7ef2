/*
 * Checks the bytes of an invoice file against an XML schema held in the program's resources and
 * turns the first error libxml2 reports into an Italian sentence. The entry point at the end takes
 * a mutex, makes sure the XML library is loaded, gets the schema, parses the bytes and then
 * validates the tree. During the libxml2 work, a scoped object routes entity requests to the
 * embedded texts and errors to a FirstError record on the stack. That record keeps a node pointer
 * into the parsed document, from which the message code derives the element path, the row and the
 * label. So the message has to be built before the document is freed. The parsed schema and the
 * schema texts stay in static storage between checks, and the mutex guards them.
 */
#include "einvoice/FatturaPaSchema.h"
#include "platform/XmlLibrary.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <vector>

// The schemas are a resource of this folder's library: named here so that
// the linker keeps them in every program that checks a file.
static void InitFatturaPaSchemaResource() { Q_INIT_RESOURCE(FatturaPaSchema); }

namespace fatturapa_schema {
namespace {

#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlError*;
#endif

// Serves three uses at once: the address given to the schema parser, the name compared in
// SchemaText, and the file name looked up under the resource prefix. The three must stay the same.
constexpr const char* kMainSchema = "Schema_VFPA12_V1.2.3.xsd";
// Compared with the last part of the address only, so the long W3C address and the bare file name
// both lead to the embedded copy.
constexpr const char* kSignatureSchema = "xmldsig-core-schema.xsd";

// The text of one of the two schemas, by the last part of the address asked
// for (the file name, or the W3C address of the signature schema); empty for
// any other address. Read once and kept: libxml2 reads the text in place.
const QByteArray& SchemaText(const char* url)
{
    // Returned by reference for unknown addresses, so it has to outlive the call; a local array
    // would leave the caller with a dangling reference.
    static const QByteArray none;
    // Filled on demand, without a lock of its own: the calls come from the entity loader during a
    // check, while the check's mutex is held. An entry must not change once filled, since libxml2
    // may hold pointers into it.
    static QByteArray texts[2];
    if (!url) return none;
    QString name = QString::fromUtf8(url);
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; with "a/b/x.xsd" it
    // gives 3 and mid(4) leaves "x.xsd".
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // The index picks the slot in texts: 0 for the main schema, 1 for the signature schema, -1 for
    // an address that is not served.
    const int which = name == QLatin1String(kMainSchema) ? 0 : name == QLatin1String(kSignatureSchema) ? 1 : -1;
    if (which < 0) return none;
    // A text that could not be read stays empty, so the next request tries the resource again
    // instead of remembering the failure.
    if (texts[which].isEmpty()) {
        // Registers the resource before the first open, because the ":/einvoice/" path can be
        // found only once the resource is registered.
        InitFatturaPaSchemaResource();
        QFile file(QStringLiteral(":/einvoice/") + name);
        if (file.open(QIODevice::ReadOnly)) texts[which] = file.readAll();
    }
    return texts[which];
}

// Serves the two schemas from the resource and nothing else: no file, no
// network (the signature schema's document type names a W3C address).
xmlParserInputPtr LoadSchemaEntity(const char* url, const char* /*id*/, xmlParserCtxtPtr context)
{
    // A null address also comes back as the empty text, so below this check url is known to be
    // non-null and can be duplicated.
    const QByteArray& text = SchemaText(url);
    // A null input tells libxml2 that the entity could not be loaded; there is no fallback to the
    // previous loader.
    if (text.isEmpty()) return nullptr;
    // The stream points at the bytes of the static array and depends on their terminating zero,
    // which QByteArray keeps after its data.
    xmlParserInputPtr input = xmlNewStringInputStream(context, reinterpret_cast<const xmlChar*>(text.constData()));
    // The input needs a name so that errors and relative addresses inside the schema have a base.
    // It is a copy made with xmlStrdup because libxml2 frees the name together with the input.
    if (input && !input->filename)
        input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    return input;
}

// The first error libxml2 reports.
struct FirstError {
    // Once true, KeepFirstError ignores later reports; it also tells a reported error from a
    // failure that gave no report.
    bool Seen = false;
    int Code = 0;
    // Line in the text being parsed or validated; it stays 0 when nothing was reported, and
    // messages print it as it is.
    int Line = 0;
    QString Text;
    // Not owned: it points into the tree libxml2 was working on and is valid only until that tree
    // is freed.
    xmlNodePtr Node = nullptr;
};

// Callback for libxml2; data is the pointer given at registration and must be a live FirstError.
// The same function serves the parser, the schema parser and the validator, so one record covers
// whichever of them reports first.
void KeepFirstError(void* data, XmlErrorArg error)
{
    auto* first = static_cast<FirstError*>(data);
    // Warnings are skipped without setting Seen, so a warning followed by an error still leaves
    // the error in the record.
    if (first->Seen || !error || error->level == XML_ERR_WARNING) return;
    first->Seen = true;
    first->Code = error->code;
    first->Line = error->line;
    // The message may be null, and libxml2 ends its messages with a line break, which would
    // otherwise land inside the parentheses of the sentence built from it.
    first->Text = QString::fromUtf8(error->message ? error->message : "").trimmed();
    first->Node = static_cast<xmlNodePtr>(error->node);
}

// One check at a time: the entity loader and the error handler of libxml2
// are set for the duration of the check, and the parsed schema is kept.
QMutex& CheckMutex()
{
    // Created at first use and not recursive: code that runs under the lock must not start another
    // check on the same thread, or it would wait for itself.
    static QMutex mutex;
    return mutex;
}

// The entity loader and the structured error handler of a check, put back
// as they were at its end.
class ScopedLibxml {
public:
    // The initialisers save the current loader, handler and handler data before the body replaces
    // them. The errors record must outlive this object, so callers declare it first and it is
    // destroyed last.
    explicit ScopedLibxml(FirstError* errors)
        : m_loader(xmlGetExternalEntityLoader()), m_handler(xmlStructuredError),
          m_handlerData(xmlStructuredErrorContext)
    {
        xmlInitParser();
        xmlSetExternalEntityLoader(LoadSchemaEntity);
        xmlSetStructuredErrorFunc(errors, KeepFirstError);
    }
    ~ScopedLibxml()
    {
        // Runs on every way out of the enclosing function, early returns included, so the caller's
        // settings come back and the handler no longer points at a record about to disappear.
        xmlSetExternalEntityLoader(m_loader);
        xmlSetStructuredErrorFunc(m_handlerData, m_handler);
    }
    // A copy would restore the saved settings a second time, possibly while another check had its
    // own in place.
    ScopedLibxml(const ScopedLibxml&) = delete;
    ScopedLibxml& operator=(const ScopedLibxml&) = delete;

private:
    xmlExternalEntityLoader m_loader;
    xmlStructuredErrorFunc m_handler;
    // Handler and data go together: the saved function put back with this check's record as its
    // data would read the wrong type.
    void* m_handlerData;
};

// The parsed schema, made once (under the check's mutex); null with
// *problem set when the program's copy cannot be read.
xmlSchemaPtr Schema(QString* problem)
{
    // Never freed on purpose of reuse: later checks return it at once. When parsing fails it stays
    // null, so the next check tries again.
    static xmlSchemaPtr schema = nullptr;
    if (schema) return schema;
    FirstError errors;
    // Ends with this function, before the caller sets up its own scope, so the two scopes follow
    // one another and do not nest.
    ScopedLibxml scope(&errors);
    // The name is not a path on disk: libxml2 asks the entity loader for it, and the loader
    // answers with the embedded text. Imported schemas arrive the same way.
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(kMainSchema);
    if (parser) {
        // The schema parser has its own error channel besides the general one; both write to the
        // same record, so the first report wins whichever channel brings it.
        xmlSchemaSetParserStructuredErrors(parser, KeepFirstError, &errors);
        schema = xmlSchemaParse(parser);
        // The parser context can go as soon as parsing ends; the resulting schema does not depend
        // on it.
        xmlSchemaFreeParserCtxt(parser);
    }
    if (!schema)
        *problem = QStringLiteral("Lo schema FatturaPA 1.2.3 del programma non è leggibile (%1): il file non può "
                                  "essere controllato")
                       .arg(errors.Text.isEmpty() ? QStringLiteral("schema mancante") : errors.Text);
    return schema;
}

// ------------------------------------------------------- field names

QString ElementName(xmlNodePtr node) { return QString::fromUtf8(reinterpret_cast<const char*>(node->name)); }

// Position of `node` among the siblings of its name, from 1.
int RowOf(xmlNodePtr node)
{
    // Only earlier siblings are counted, so the third DettaglioLinee of its parent gives 3 and the
    // count starts again at 1 under another parent. Text nodes between the elements, such as line
    // breaks, do not count.
    int row = 1;
    for (xmlNodePtr n = node->prev; n; n = n->prev)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, node->name)) ++row;
    return row;
}

// The element names from the root's child down to `node`, each with its row.
struct PathStep {
    // Name without namespace prefix, as libxml2 stores it in the node.
    QString Name;
    int Row = 1;
};

std::vector<PathStep> PathOf(xmlNodePtr node)
{
    // The climb stops at the document node, which is not an element, so the root element is the
    // first step and the given node the last. Each step is inserted at the front to turn the
    // upward walk into downward order.
    std::vector<PathStep> path;
    for (xmlNodePtr n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        path.insert(path.begin(), PathStep{ElementName(n), RowOf(n)});
    return path;
}

bool Contains(const std::vector<PathStep>& path, const char* name)
{
    // Looks at every step, the last one included, so an element also counts as being inside
    // itself.
    for (const PathStep& step : path)
        if (step.Name == QLatin1String(name)) return true;
    return false;
}

// The window's label of an element, as the window's own messages say it:
// a block with rows gives "Riga 2, descrizione", a party's field "indirizzo
// del cedente".
QString FieldLabel(const std::vector<PathStep>& path)
{
    // An empty path has no last step to read, so it gets a general label; the code below relies on
    // at least one step.
    if (path.empty()) return QStringLiteral("Fattura");
    struct Block {
        const char* Element;
        const char* Label;
        bool Rows;
    };
    // Rows decides whether the number is shown: DettaglioPagamento in row 3 with leaf IBAN gives
    // "Pagamento, riga 3, IBAN", while DatiBollo gives "Bollo, importo" with no number.
    static const Block blocks[] = {
        {"DettaglioLinee", "Riga", true},
        {"DatiRiepilogo", "Riepilogo, riga", true},
        {"DettaglioPagamento", "Pagamento, riga", true},
        {"DatiOrdineAcquisto", "Dati ordine, riga", true},
        {"DatiContratto", "Dati contratto, riga", true},
        {"DatiConvenzione", "Dati convenzione, riga", true},
        {"DatiRicezione", "Dati ricezione, riga", true},
        {"DatiFattureCollegate", "Dati fatture collegate, riga", true},
        {"DatiDDT", "Dati DDT, riga", true},
        {"DatiRitenuta", "Ritenuta acconto", false},
        {"DatiBollo", "Bollo", false},
        {"DatiCassaPrevidenziale", "Cassa previdenziale", false},
        {"IscrizioneREA", "Iscrizione REA", false},
    };
    // Labels that depend on the element name alone. IdCodice, Denominazione and Data mean
    // different things in different places, so they are decided from the path further down and are
    // not listed here.
    static const std::pair<const char*, const char*> leaves[] = {
        {"ProgressivoInvio", "progressivo invio"}, {"FormatoTrasmissione", "formato trasmissione"},
        {"CodiceDestinatario", "codice destinatario"}, {"PECDestinatario", "PEC del destinatario"},
        {"Telefono", "telefono"}, {"Email", "email"}, {"IdPaese", "paese"}, {"CodiceFiscale", "codice fiscale"},
        {"Nome", "nome"}, {"Cognome", "cognome"}, {"AlboProfessionale", "albo professionale"},
        {"ProvinciaAlbo", "provincia iscrizione albo"}, {"NumeroIscrizioneAlbo", "n. iscrizione albo"},
        {"DataIscrizioneAlbo", "data iscrizione albo"}, {"RegimeFiscale", "regime fiscale"},
        {"Indirizzo", "indirizzo"}, {"CAP", "CAP"}, {"Comune", "città"}, {"Provincia", "provincia"},
        {"Nazione", "nazione"}, {"Ufficio", "provincia"}, {"NumeroREA", "numero"},
        {"CapitaleSociale", "capitale sociale"}, {"SocioUnico", "socio unico"},
        {"StatoLiquidazione", "stato liquidazione"}, {"SoggettoEmittente", "soggetto emittente"},
        {"TipoDocumento", "tipo documento"}, {"Divisa", "divisa"}, {"Numero", "numero fattura"},
        {"ImportoTotaleDocumento", "totale documento"}, {"Causale", "causale"}, {"Art73", "art. 73"},
        {"TipoRitenuta", "tipo"}, {"ImportoRitenuta", "importo"}, {"AliquotaRitenuta", "aliquota"},
        {"CausalePagamento", "codice causale"}, {"BolloVirtuale", "bollo virtuale"}, {"ImportoBollo", "importo"},
        {"TipoCassa", "tipo"}, {"AlCassa", "aliquota cassa"}, {"ImportoContributoCassa", "importo del contributo"},
        {"ImponibileCassa", "imponibile"}, {"RiferimentoNumeroLinea", "n. riga fattura"},
        {"IdDocumento", "n. documento"}, {"NumItem", "NumItem"},
        {"CodiceCommessaConvenzione", "codice commessa convenzione"}, {"CodiceCUP", "codice CUP"},
        {"CodiceCIG", "codice CIG"}, {"NumeroDDT", "n. DDT"}, {"DataDDT", "data DDT"},
        {"NumeroLinea", "numero riga"}, {"TipoCessionePrestazione", "tipo"}, {"Descrizione", "descrizione"},
        {"Quantita", "quantità"}, {"UnitaMisura", "unità di misura"}, {"DataInizioPeriodo", "data inizio periodo"},
        {"DataFinePeriodo", "data fine periodo"}, {"PrezzoUnitario", "prezzo unitario"},
        {"ScontoMaggiorazione", "sconto o maggiorazione"}, {"Tipo", "tipo sconto o maggiorazione"},
        {"Percentuale", "percentuale di sconto o maggiorazione"}, {"PrezzoTotale", "importo"},
        {"AliquotaIVA", "aliquota IVA"}, {"Ritenuta", "soggetto a ritenuta"}, {"Natura", "natura"},
        {"RiferimentoAmministrazione", "riferimento amministrazione"}, {"SpeseAccessorie", "spese accessorie"},
        {"ImponibileImporto", "imponibile"}, {"Imposta", "imposta"}, {"EsigibilitaIVA", "esigibilità IVA"},
        {"RiferimentoNormativo", "riferimento normativa"}, {"CondizioniPagamento", "condizioni pagamento"},
        {"Beneficiario", "beneficiario"}, {"ModalitaPagamento", "modalità pagamento"},
        {"DataRiferimentoTerminiPagamento", "data riferimento termini"},
        {"GiorniTerminiPagamento", "giorni termini pagamento"}, {"DataScadenzaPagamento", "data scadenza"},
        {"ImportoPagamento", "importo"}, {"CodUfficioPostale", "codice ufficio postale"},
        {"CognomeQuietanzante", "cognome quietanzante"}, {"NomeQuietanzante", "nome quietanzante"},
        {"CFQuietanzante", "codice fiscale quietanzante"}, {"TitoloQuietanzante", "titolo quietanzante"},
        {"IBAN", "IBAN"}, {"ScontoPagamentoAnticipato", "sconto pagamento anticipato"},
        {"DataLimitePagamentoAnticipato", "data limite pagamento anticipato"},
        {"PenalitaPagamentiRitardati", "penalità pagamenti ritardati"},
        {"DataDecorrenzaPenale", "data decorrenza penale"}, {"CodicePagamento", "codice pagamento"},
    };

    // A copy, since it is compared with every step in the block search below.
    const QString leaf = path.back().Name;
    QString label;
    if (leaf == QLatin1String("IdCodice"))
        label = Contains(path, "IdTrasmittente") ? QStringLiteral("codice fiscale") : QStringLiteral("partita IVA");
    else if (leaf == QLatin1String("Denominazione"))
        label = Contains(path, "CedentePrestatore") ? QStringLiteral("ragione sociale")
                                                    : QStringLiteral("denominazione");
    else if (leaf == QLatin1String("Data"))
        label = Contains(path, "DatiGeneraliDocumento") ? QStringLiteral("data della fattura") : QStringLiteral("data");
    else
        for (const auto& [element, text] : leaves)
            if (leaf == QLatin1String(element)) label = QString::fromUtf8(text);
    // An element without a label is shown under its schema name, so the label is never empty from
    // here on.
    if (label.isEmpty()) label = leaf;

    // The party of a header field.
    if (Contains(path, "IdTrasmittente") || Contains(path, "ContattiTrasmittente"))
        label += QStringLiteral(" del soggetto trasmittente");
    else if (Contains(path, "CedentePrestatore") && !Contains(path, "IscrizioneREA"))
        label += QStringLiteral(" del cedente");
    else if (Contains(path, "CessionarioCommittente"))
        label += QStringLiteral(" del committente");

    // The block (and row) it belongs to, the innermost one.
    for (auto step = path.rbegin(); step != path.rend(); ++step)
        for (const Block& block : blocks)
            if (step->Name == QLatin1String(block.Element) && step->Name != leaf) {
                // The search runs from the leaf upwards, so the nearest block wins. A step named
                // like the leaf is passed over, otherwise an error on a block itself would be
                // labelled as a field inside it.
                const QString name = QString::fromUtf8(block.Label);
                // The row comes from the block's step and not from the leaf: Descrizione is the
                // first of its name in its line, but the line may be the second, which gives "Riga
                // 2, descrizione".
                const QString prefix = block.Rows ? QStringLiteral("%1 %2").arg(name).arg(step->Row) : name;
                return prefix + QStringLiteral(", ") + label;
            }
    // Only labels without a block prefix get here, and they open the sentence: "indirizzo del
    // cedente" becomes "Indirizzo del cedente". Indexing is valid because the label has at least
    // one character.
    label[0] = label[0].toUpper();
    return label;
}

// The value an element holds, shortened for a message.
QString ValueOf(xmlNodePtr node)
{
    // Returns a newly allocated copy of the text, including that of nested elements, and the
    // caller has to release it.
    xmlChar* content = xmlNodeGetContent(node);
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(content));
    FreeXml(content);
    // Keeps the result within 60 characters: a value of 61 is cut to 57 plus three dots, while one
    // of exactly 60 stays whole.
    if (value.size() > 60) value = value.left(57) + QStringLiteral("...");
    return value;
}

// What is wrong, in Italian, by the kind of libxml2's error.
QString Reason(const FirstError& e, const QString& value)
{
    // Several codes share one sentence where the user's remedy is the same, such as the three
    // length rules or the limits on size and digits.
    switch (e.Code) {
    case XML_SCHEMAV_CVC_PATTERN_VALID:
        return QStringLiteral("il valore \"%1\" non ha la forma richiesta").arg(value);
    case XML_SCHEMAV_CVC_LENGTH_VALID:
    case XML_SCHEMAV_CVC_MINLENGTH_VALID:
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
        return QStringLiteral("il valore \"%1\" ha una lunghezza non ammessa").arg(value);
    case XML_SCHEMAV_CVC_ENUMERATION_VALID:
        return QStringLiteral("il valore \"%1\" non è tra i codici ammessi").arg(value);
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
        return QStringLiteral("il valore \"%1\" è fuori dai limiti ammessi").arg(value);
    // These codes say only that the text does not fit its type, without naming a rule such as a
    // pattern or a length, so the sentence is general too.
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3:
        return QStringLiteral("il valore \"%1\" non è valido").arg(value);
    // Codes without a sentence of their own still give a usable message, because the caller adds
    // the field, element and line around it.
    default:
        return QStringLiteral("il dato non è ammesso dallo schema");
    }
}

// The message of a validation error: the field, what is wrong, where.
QString ValidationMessage(const FirstError& e)
{
    const QString head = QStringLiteral("Il file non rispetta lo schema FatturaPA 1.2.3. ");
    // Captures the error by reference, so it may be used only within this function. Its text is
    // joined by concatenation after the arguments are filled in, so a percent sign in the
    // invoice's value is not taken for a placeholder.
    const auto where = [&e](const QString& element) {
        return QStringLiteral(" (elemento <%1>, riga %2 del file)").arg(element).arg(e.Line);
    };
    // The reported node may be absent or may be something other than an element; then there is no
    // path to name, and only the line is given.
    if (!e.Node || e.Node->type != XML_ELEMENT_NODE)
        return head + QStringLiteral("Il dato non è ammesso dallo schema (riga %1 del file)").arg(e.Line);
    std::vector<PathStep> path = PathOf(e.Node);
    // The root element has no declaration in the schema, so a field label would mean nothing; the
    // message names the element found instead.
    if (e.Code == XML_SCHEMAV_CVC_ELT_1)
        return head + QStringLiteral("Il documento non è una fattura elettronica FatturaPA") + where(path.back().Name);
    if (e.Code == XML_SCHEMAV_ELEMENT_CONTENT || e.Code == XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4) {
        // "Missing child element(s). Expected is ( X )." names the parent;
        // "This element is not expected." the element itself.
        static const QRegularExpression expected(QStringLiteral("Expected is (?:one of )?\\( *([A-Za-z0-9]+)"));
        // Captures the first name in the parentheses: "Expected is ( Descrizione )." gives
        // Descrizione, and "one of ( A, B )" gives A.
        const QRegularExpressionMatch m = expected.match(e.Text);
        if (e.Text.contains(QLatin1String("Missing child")) && m.hasMatch()) {
            // The missing element has no node, so a step is added by hand below its parent. Row 1
            // is only a filler; the label takes its number from the enclosing block. For
            // DettaglioLinee 2 lacking Descrizione the label is "Riga 2, descrizione".
            path.push_back(PathStep{m.captured(1), 1});
            return head + FieldLabel(path) + QStringLiteral(": manca un dato obbligatorio") + where(m.captured(1));
        }
        QString reason = QStringLiteral(": il dato non è ammesso in questa posizione");
        // A hint is given only when a single element was expected; with "one of" the first name
        // would be an arbitrary choice among several.
        if (m.hasMatch() && !e.Text.contains(QLatin1String("one of"))) {
            std::vector<PathStep> awaited(path.begin(), path.end() - 1);
            awaited.push_back(PathStep{m.captured(1), 1});
            reason += QStringLiteral("; è atteso il dato \"%1\"").arg(FieldLabel(awaited));
        }
        return head + FieldLabel(path) + reason + where(path.back().Name);
    }
    // Reads the value from the node itself, so the document must still be in memory here.
    return head + FieldLabel(path) + QStringLiteral(": ") + Reason(e, ValueOf(e.Node)) + where(path.back().Name);
}

}  // namespace
}  // namespace fatturapa_schema

// Runs in stages, each with its own message, and a stage starts only if the one before succeeded:
// library, schema, well-formed XML, validation. Failing to carry out a check gives a message too,
// because an empty result means valid to the caller.
QString ValidateFatturaPaSchema(const QByteArray& bytes)
{
    using namespace fatturapa_schema;
    // Taken before anything else and released last, after the scope below has put the libxml2
    // settings back, so two threads cannot mix their loaders or share a half-made schema.
    QMutexLocker lock(&CheckMutex());
    // libxml2 is loaded at the first check: without it no file is checked,
    // so none is handed out.
    QString missing;
    // Has to come before Schema, which makes the first libxml2 calls of the check.
    if (!XmlLibraryLoaded(&missing))
        return QStringLiteral("Il controllo con lo schema FatturaPA 1.2.3 non è disponibile (%1): il file non "
                              "può essere controllato")
            .arg(missing);
    QString problem;
    const xmlSchemaPtr schema = Schema(&problem);
    if (!schema) return problem;

    // Declared before the scope so that it is destroyed after it; the registered handler holds its
    // address.
    FirstError errors;
    ScopedLibxml scope(&errors);
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) return QStringLiteral("Memoria insufficiente per controllare il file");
    // The file name is only a label for the document, since the content comes from memory. The
    // network option keeps the parser from fetching remote resources.
    xmlDocPtr doc = xmlCtxtReadMemory(parser, bytes.constData(), int(bytes.size()), "fattura.xml", nullptr,
                                      XML_PARSE_NONET);
    xmlFreeParserCtxt(parser);
    // A tree can come back together with a reported error; it is refused as well. Past this point
    // the record is still unused, so whatever it holds later comes from validation.
    if (!doc || errors.Seen) {
        if (doc) xmlFreeDoc(doc);
        return QStringLiteral("Il file non è un documento XML ben formato (riga %1 del file): il testo contiene "
                              "una sequenza di caratteri non ammessa")
            .arg(errors.Line);
    }
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema);
    // Starts as a failure, so if the validation context cannot be created the function returns a
    // message and not the empty string.
    int result = -1;
    if (validation) {
        // Sends validation errors to the same record used for parsing, including the node that
        // ValidationMessage needs.
        xmlSchemaSetValidStructuredErrors(validation, KeepFirstError, &errors);
        result = xmlSchemaValidateDoc(validation, doc);
        xmlSchemaFreeValidCtxt(validation);
    }
    // Stays empty only for result 0. A positive result is a validation error and a negative one an
    // internal failure; without a recorded error there is no field to name, so the general
    // sentence is used.
    QString message;
    if (result != 0)
        message = errors.Seen ? ValidationMessage(errors)
                              : QStringLiteral("Il file non può essere controllato con lo schema FatturaPA 1.2.3");
    // Must follow the building of the message, because the recorded node belongs to this tree.
    xmlFreeDoc(doc);
    return message;
}
