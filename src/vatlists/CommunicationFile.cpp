/*
 * Checks the data of a VAT communication and turns it into a file of closed records: A for the
 * sender, B for the form, D for the rows of each quadro, E for the totals and Z for the number of
 * D records. The rows reach the check and the D records through CommunicationListCells, which
 * flattens every row type into strings addressed by column number. CheckCommunicationData must run
 * before WriteCommunicationFile, which builds and saves without checking anything itself. Which
 * fields and slots exist comes from the layout tables, not from this code.
 */
#include "vatlists/CommunicationFile.h"

#include "common/DataFolderDoor.h"
#include "common/Dates.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QRegularExpression>
#include <map>

namespace communication_file {
namespace {

const QString kEmptyMask = QStringLiteral("__/__/____");

bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// A date still showing its bare mask counts as not entered, just like an empty text.
bool BlankDate(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == kEmptyMask;
}

// "dd/mm/yyyy" as ddmmyyyy, by position.
QString DateDigits(const QString& text)
{
    // "05/03/2013" becomes "05032013". The separators at positions 2 and 5 are skipped without
    // being looked at.
    return text.mid(0, 2) + text.mid(3, 2) + text.mid(6, 4);
}

// An empty text passes, so callers that need at least one digit also test the length. Digits of
// other scripts, which QChar::isDigit would accept, are refused.
bool AllDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The header of a D or E record (positions 1-89).
QByteArray DetailHeader(const QString& letter, const CommunicationData& data, int module)
{
    return BuildFixedRecord(CommunicationDetailHeaderLayout(),
                            {{QStringLiteral("tipo"), letter},
                             {QStringLiteral("codiceFiscale"), data.form.taxCode.toUpper()},
                             {QStringLiteral("modulo"), QString::number(module)}});
}

QByteArray RecordA(const CommunicationData& data)
{
    const CommunicationForm& f = data.form;
    // The sender is the first that applies: the intermediary, else the declarant, else the
    // taxpayer. Only an intermediary changes the supplier type to "10"; a declarant still sends as
    // "01".
    const bool intermediary = !Blank(f.intermediaryTaxCode);
    const QString sender = intermediary         ? f.intermediaryTaxCode
                           : f.declarantPresent ? f.declarantTaxCode
                                                : f.taxCode;
    return BuildFixedRecord(CommunicationRecordALayout(),
                            {{QStringLiteral("tipoFornitore"), intermediary ? QStringLiteral("10") : QStringLiteral("01")},
                             {QStringLiteral("codiceFornitore"), sender.trimmed().toUpper()}});
}

QByteArray RecordB(const CommunicationData& data)
{
    const CommunicationForm& f = data.form;
    // The keys are the field names of the record B layout. Whole groups are added only when their
    // part of the form applies, so data left over in a part that was switched off does not reach
    // the file.
    std::map<QString, QString> v;
    v[QStringLiteral("codiceFiscale")] = f.taxCode.toUpper();
    v[QStringLiteral("ordinaria")] = f.ordinary ? QStringLiteral("1") : QStringLiteral("0");
    v[QStringLiteral("sostitutiva")] = f.replacing ? QStringLiteral("1") : QStringLiteral("0");
    if (f.replacing) {
        v[QStringLiteral("protocolloComunicazione")] = f.replacedProtocol.trimmed();
        v[QStringLiteral("protocolloDocumento")] = f.replacedDocument.trimmed();
    }
    QString marks;
    // One character per quadro, in the order of CommunicationQuadri: if only the second has rows,
    // the text begins "01" and goes on with zeros. The same emptiness test decides whether a
    // quadro gets D records, so marks and records agree.
    for (const QuadroLayout& q : CommunicationQuadri())
        marks += CommunicationListCells(data, q.code).empty() ? QLatin1Char('0') : QLatin1Char('1');
    v[QStringLiteral("quadri")] = marks;
    v[QStringLiteral("partitaIva")] = f.vatNumber;
    v[QStringLiteral("attivita")] = f.activityCode;
    v[QStringLiteral("telefono")] = f.telephone;
    v[QStringLiteral("email")] = f.email;
    if (f.naturalPerson) {
        v[QStringLiteral("cognome")] = f.surname.toUpper();
        v[QStringLiteral("nome")] = f.firstName.toUpper();
        v[QStringLiteral("sesso")] = f.sex;
        if (!BlankDate(f.birthDate)) v[QStringLiteral("dataNascita")] = DateDigits(f.birthDate);
        v[QStringLiteral("comuneNascita")] = f.birthPlace.toUpper();
        v[QStringLiteral("provinciaNascita")] = f.birthProvince.toUpper();
    }
    if (f.legalPerson) v[QStringLiteral("denominazione")] = f.companyName.toUpper();
    v[QStringLiteral("anno")] = f.year;
    if (f.declarantPresent) {
        v[QStringLiteral("dichiaranteCodiceFiscale")] = f.declarantTaxCode.toUpper();
        // Only the first two characters of the chosen role go into the file; the rest of the text
        // is dropped.
        v[QStringLiteral("dichiaranteCarica")] = f.declarantRole.left(2);
        if (!BlankDate(f.declarantStartDate))
            v[QStringLiteral("dichiaranteInizio")] = DateDigits(f.declarantStartDate);
        if (!BlankDate(f.declarantEndDate))
            v[QStringLiteral("dichiaranteFine")] = DateDigits(f.declarantEndDate);
        v[QStringLiteral("dichiaranteCognome")] = f.declarantSurname.toUpper();
        v[QStringLiteral("dichiaranteNome")] = f.declarantFirstName.toUpper();
        // The sex goes with a declarant who is a person; without a surname it is left empty,
        // whatever the form holds.
        v[QStringLiteral("dichiaranteSesso")] = Blank(f.declarantSurname) ? QString() : f.declarantSex;
        if (!BlankDate(f.declarantBirthDate))
            v[QStringLiteral("dichiaranteNascita")] = DateDigits(f.declarantBirthDate);
        v[QStringLiteral("dichiaranteComune")] = f.declarantBirthPlace.toUpper();
        v[QStringLiteral("dichiaranteProvincia")] = f.declarantBirthProvince.toUpper();
        v[QStringLiteral("dichiaranteDenominazione")] = f.declarantName.toUpper();
    }
    if (!Blank(f.intermediaryTaxCode)) {
        v[QStringLiteral("intermediario")] = f.intermediaryTaxCode.toUpper();
        if (!Blank(f.cafNumber)) v[QStringLiteral("numeroCaf")] = f.cafNumber;
        // The file carries the position of the chosen text in kCommitmentItems, counted from 1, so
        // the order of that list matters. A text that matches no item leaves the field unset.
        for (size_t i = 0; i < kCommitmentItems.size(); ++i)
            if (f.commitment == kCommitmentItems[i]) v[QStringLiteral("impegno")] = QString::number(i + 1);
        if (!BlankDate(f.commitmentDate)) v[QStringLiteral("dataImpegno")] = DateDigits(f.commitmentDate);
    }
    return BuildFixedRecord(CommunicationRecordBLayout(), v);
}

QByteArray CountSlot(const QString& code, qsizetype count)
{
    // A zero count yields no bytes, so appending the result leaves that total out of record E
    // instead of writing a 0.
    if (count <= 0) return {};
    const QuadroField field{0, 0, SlotKind::Count, SlotWhen::NotEmpty};
    return CommunicationSlots(code, field, QString::number(count)).front();
}

}  // namespace
}  // namespace communication_file

namespace cf = communication_file;

// The order of the strings must stay that of kCells in CommunicationColumns.h, because the layouts
// pick cells by column number. Swapping two entries would still compile and put values in the
// wrong slots. A quadro code not listed here gives no rows, the same as an empty list.
std::vector<QStringList> CommunicationListCells(const CommunicationData& data, const QString& quadro)
{
    std::vector<QStringList> rows;
    if (quadro == QLatin1String("FE")) {
        for (const CommunicationFeRow& r : data.fe)
            rows.push_back({r.name, r.vatNumber, r.taxCode, r.registrationDate, r.number, r.taxable, r.vat,
                            r.vatNotShown, r.selfInvoice, r.rental, r.registerMark, r.spacer});
    } else if (quadro == QLatin1String("FR")) {
        for (const CommunicationFrRow& r : data.fr)
            rows.push_back({r.name, r.vatNumber, r.registrationDate, r.taxable, r.vat, r.vatNotShown,
                            r.reverseCharge, r.selfInvoice, r.protocol, r.invoiceNumber, r.registerMark,
                            r.spacer});
    } else if (quadro == QLatin1String("NE")) {
        for (const CommunicationNeRow& r : data.ne)
            rows.push_back({r.name, r.vatNumber, r.taxCode, r.registrationDate, r.number, r.taxable, r.vat,
                            r.registerMark, r.spacer});
    } else if (quadro == QLatin1String("NR")) {
        for (const CommunicationNrRow& r : data.nr)
            rows.push_back({r.name, r.vatNumber, r.registrationDate, r.taxable, r.vat, r.protocol,
                            r.invoiceNumber, r.registerMark, r.spacer});
    } else if (quadro == QLatin1String("DF")) {
        for (const CommunicationDfRow& r : data.df)
            rows.push_back({r.name, r.taxCode, r.date, r.amount, r.rental, r.spacer});
    } else if (quadro == QLatin1String("FN")) {
        for (const CommunicationFnRow& r : data.fn)
            rows.push_back({r.companyName, r.address, r.city, r.stateCode, r.surname, r.firstName, r.birthDate,
                            r.birthPlace, r.birthProvince, r.domicileStateCode, r.registrationDate, r.number,
                            r.taxable, r.vat, r.rental, r.spacer});
    } else if (quadro == QLatin1String("SE")) {
        for (const CommunicationSeRow& r : data.se)
            rows.push_back({r.companyName, r.address, r.city, r.stateCode, r.surname, r.firstName, r.birthDate,
                            r.birthPlace, r.birthProvince, r.domicileStateCode, r.vatIdCode, r.registrationDate,
                            r.number, r.taxable, r.vat, r.spacer});
    }
    return rows;
}

// Returns the message for the first problem found, or an empty text when the file can be
// generated. The required fields come first, then the values that cannot be written as typed, then
// the rows of the lists.
QString CheckCommunicationData(const CommunicationData& data)
{
    const CommunicationForm& f = data.form;
    if (cf::Blank(f.taxCode)) return QStringLiteral("Non è stato inserito il codice fiscale. Il file non viene generato.");
    if (cf::Blank(f.vatNumber)) return QStringLiteral("Non è stata inserita la partita iva");
    if (cf::Blank(f.activityCode)) return QStringLiteral("Non è stata inserito il codice attività");
    if (cf::Blank(f.telephone) && cf::Blank(f.email))
        return QStringLiteral("E' richiesto l'inserimento del telefono o dell'email");
    if (f.legalPerson && cf::Blank(f.companyName)) return QStringLiteral("Non è stata inserita la denominazione");
    if (f.naturalPerson) {
        if (cf::Blank(f.surname)) return QStringLiteral("Non è stato inserito il cognome");
        if (cf::Blank(f.firstName)) return QStringLiteral("Non è stato inserito il nome");
        if (f.birthDate.trimmed() == cf::kEmptyMask) return QStringLiteral("Non è stata inserita la data di nascita");
        if (cf::Blank(f.birthPlace)) return QStringLiteral("Non è stato inserito il comune di nascita");
        if (cf::Blank(f.birthProvince)) return QStringLiteral("Non è stato inserita la provincia di nascita");
    }
    // The commitment date and type are required only when an intermediary is named, the same
    // condition under which record B writes them.
    if (!cf::Blank(f.intermediaryTaxCode)) {
        if (cf::BlankDate(f.commitmentDate)) return QStringLiteral("Non è stata inserita la data dell'impegno");
        if (cf::Blank(f.commitment))
            return QStringLiteral("Non è stato selezionato il tipo di impegno a trasmettere la dichiarazione");
    }

    // What the file could not hold as typed. A date typed in a field the
    // file carries is written only when it exists (a saved set or a field
    // never left may hold 31/02).
    struct TypedDate {
        // Mirrors the condition under which record B carries the date, so a bad date in an unused
        // part of the form does not block the file.
        bool written;
        const QString& text;
        const char* label;
    };
    const TypedDate dates[] = {
        {f.naturalPerson, f.birthDate, "Data di nascita"},
        {!cf::Blank(f.intermediaryTaxCode), f.commitmentDate, "Data dell'impegno"},
        {f.declarantPresent, f.declarantStartDate, "Data inizio procedura"},
        {f.declarantPresent, f.declarantEndDate, "Data fine procedura"},
        {f.declarantPresent, f.declarantBirthDate, "Data nascita"},
    };
    for (const TypedDate& d : dates) {
        // Blank dates pass, since this test is about existence only: "31/02/2013" is refused, the
        // bare mask is not.
        if (d.written && !cf::BlankDate(d.text) && !IsStorableDate(d.text.trimmed()))
            return QStringLiteral("La data inserita in \"%1\" (%2) non è valida. Il file non viene generato.")
                .arg(QString::fromUtf8(d.label), d.text.trimmed());
    }
    // The tax code also begins the file name, so allowing only letters and digits keeps separators
    // and other path characters out of it.
    if (!IsCommunicationFileTaxCode(f.taxCode))
        return QStringLiteral("Il codice fiscale può contenere soltanto lettere e cifre. Il file non viene generato.");
    const QString year = f.year.trimmed();
    if (year.size() != 4 || !cf::AllDigits(year))
        return QStringLiteral("L'anno della comunicazione non è valido. Il file non viene generato.");
    if (f.replacing) {
        const QString protocol = f.replacedProtocol.trimmed();
        // An empty protocol passes both tests, because AllDigits accepts an empty text; 18 digits,
        // or a single letter, are refused. The document number below follows the same rule with a
        // limit of 6.
        if (protocol.size() > 17 || !cf::AllDigits(protocol))
            return QStringLiteral("Il protocollo della comunicazione deve essere composto da non più di 17 cifre. "
                                  "Il file non viene generato.");
        const QString document = f.replacedDocument.trimmed();
        if (document.size() > 6 || !cf::AllDigits(document))
            return QStringLiteral("Il protocollo del documento deve essere composto da non più di 6 cifre. "
                                  "Il file non viene generato.");
    }
    // Goes through the same quadri, rows and columns that BuildCommunicationRecords will write.
    // Rows are named from 1 in the messages, so index 0 is reported as row 1.
    for (const QuadroLayout& q : CommunicationQuadri()) {
        const std::vector<QStringList> rows = CommunicationListCells(data, q.code);
        for (size_t i = 0; i < rows.size(); ++i) {
            for (const QuadroField& field : q.fields) {
                if (field.kind == SlotKind::Date) {
                    // A row loaded from a registration stored with a date
                    // that does not exist (31/02, "__/__") is named as it
                    // stands, for the operator to correct it in the list.
                    const QString date = rows[i].value(field.column).trimmed();
                    if (!cf::BlankDate(date) && !IsStorableDate(date))
                        return QStringLiteral("La data %1 della riga %2 del quadro %3 non è valida: correggerla "
                                              "nell'elenco. Il file non viene generato.")
                            .arg(date)
                            .arg(i + 1)
                            .arg(q.code);
                    continue;
                }
                if (field.kind != SlotKind::Number) continue;
                // The length is measured on the text produced for the file and not on the cell as
                // typed, since the two may differ.
                const QString amount = CommunicationAmountText(rows[i].value(field.column));
                if (amount.size() > communication_layout::kSlotValueLength)
                    return QStringLiteral("L'importo %1 della riga %2 del quadro %3 supera i 16 caratteri del "
                                          "suo campo. Il file non viene generato.")
                        .arg(amount)
                        .arg(i + 1)
                        .arg(q.code);
            }
        }
    }
    return QString();
}

// Record A, record B, the D records quadro by quadro, then E and Z. Each is closed exactly once,
// when nothing more will be appended to it.
std::vector<QByteArray> BuildCommunicationRecords(const CommunicationData& data)
{
    std::vector<QByteArray> records;
    records.push_back(CloseCommunicationRecord(cf::RecordA(data)));
    records.push_back(CloseCommunicationRecord(cf::RecordB(data)));

    // The module number runs on through the whole file and does not restart with each quadro: if
    // the first one used fills modules 1 and 2, the next starts at 3.
    int module = 0;
    int detailRecords = 0;
    for (const QuadroLayout& q : CommunicationQuadri()) {
        const std::vector<QStringList> rows = CommunicationListCells(data, q.code);
        if (rows.empty()) continue;
        // Every quadro with rows opens a record of its own, even if the previous one had room
        // left.
        QByteArray record = cf::DetailHeader(QStringLiteral("D"), data, ++module);
        int row = 0;
        for (const QStringList& cells : rows) {
            // The row is counted before the test, so a full record is closed only when another row
            // really needs space. With 3 rows per record, 7 rows give records of 3, 3 and 1: rows
            // 4 and 7 each open a new one and become its row 1.
            if (++row > q.rowsPerRecord) {
                records.push_back(CloseCommunicationRecord(record));
                ++detailRecords;
                record = cf::DetailHeader(QStringLiteral("D"), data, ++module);
                row = 1;
            }
            // The slot code uses the row's place within its record, not in the list. A field can
            // produce several slots, which are appended in the order received, and a column beyond
            // the end of the row reads as empty text.
            for (const QuadroField& field : q.fields)
                for (const QByteArray& slot :
                     CommunicationSlots(CommunicationSlotCode(q.code, row, field.field), field, cells.value(field.column)))
                    record.append(slot);
        }
        // Closes the record still open after the last row. It holds at least one row, because
        // empty quadri were skipped above.
        records.push_back(CloseCommunicationRecord(record));
        ++detailRecords;
    }

    // The totals fit in one record, so its module is fixed at 1 and stays outside the numbering of
    // the D records.
    QByteArray totals = cf::DetailHeader(QStringLiteral("E"), data, 1);
    qsizetype frInvoices = 0, frSummaries = 0;
    // A row whose VAT number is the word RIEPILOGATIVO is a summary, any other non-blank value an
    // invoice, and a blank one counts as neither. One row of each kind gives 1 summary and 1
    // invoice out of 3 rows.
    for (const CommunicationFrRow& r : data.fr) {
        const QString vat = r.vatNumber.trimmed();
        if (vat == QLatin1String("RIEPILOGATIVO"))
            ++frSummaries;
        else if (!vat.isEmpty())
            ++frInvoices;
    }
    // Apart from FR, which is split in two, every total is the plain number of rows in its list,
    // not the number of records they took.
    totals.append(cf::CountSlot(QStringLiteral("TA004001"), qsizetype(data.fe.size())));
    totals.append(cf::CountSlot(QStringLiteral("TA005001"), frInvoices));
    totals.append(cf::CountSlot(QStringLiteral("TA005002"), frSummaries));
    totals.append(cf::CountSlot(QStringLiteral("TA006001"), qsizetype(data.ne.size())));
    totals.append(cf::CountSlot(QStringLiteral("TA007001"), qsizetype(data.nr.size())));
    totals.append(cf::CountSlot(QStringLiteral("TA008001"), qsizetype(data.df.size())));
    totals.append(cf::CountSlot(QStringLiteral("TA009001"), qsizetype(data.fn.size())));
    totals.append(cf::CountSlot(QStringLiteral("TA010001"), qsizetype(data.se.size())));
    records.push_back(CloseCommunicationRecord(totals));

    // Needs the final count of D records, so it can only be built after all the quadri have been
    // written.
    records.push_back(CloseCommunicationRecord(
        BuildFixedRecord(CommunicationRecordZLayout(), {{QStringLiteral("recordD"), QString::number(detailRecords)}})));
    return records;
}

// Surrounding blanks are ignored, but at least one character must remain, so an empty code is
// refused. The expression is static and therefore built only once.
bool IsCommunicationFileTaxCode(const QString& taxCode)
{
    static const QRegularExpression lettersAndDigits(QStringLiteral("^[A-Za-z0-9]+$"));
    return lettersAndDigits.match(taxCode.trimmed()).hasMatch();
}

// The code ABC with the year 2013 gives "ABC-2013.spe". The code keeps the case it was typed in,
// while the records carry it in capitals.
QString CommunicationFileName(const CommunicationForm& form)
{
    return form.taxCode.trimmed() + QLatin1Char('-') + form.year + QStringLiteral(".spe");
}

// Adds the separator only when it is missing: "C:/dati" and "C:/dati/" both give
// "C:/dati/Spesometro/". An empty data folder gives the relative "Spesometro/".
QString CommunicationFolder(const QString& dataFolder)
{
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + QStringLiteral("Spesometro/");
}

// Builds the path with the same two functions as WriteCommunicationFile, so the place announced is
// the one used. A tax code that could not name a file gets an explanation instead of a path.
QString CommunicationFileLabel(const CommunicationForm& form, const QString& dataFolder)
{
    if (!IsCommunicationFileTaxCode(form.taxCode))
        return QStringLiteral("Il codice fiscale non è valido (può contenere soltanto lettere e cifre): "
                              "il file non può essere generato.");
    return QStringLiteral("Il file sarà salvato nella cartella: ") +
           QDir::toNativeSeparators(CommunicationFolder(dataFolder) + CommunicationFileName(form));
}

CommunicationWriteResult WriteCommunicationFile(const CommunicationData& data, const QString& dataFolder)
{
    CommunicationWriteResult result;
    const QString folder = CommunicationFolder(dataFolder);
    result.path = folder + CommunicationFileName(data.form);
    // The folder has to exist before the file is saved. On failure the result already carries the
    // path and the error, and no record is built.
    if (!MakeFolderWithParents(folder, &result.error)) return result;
    QByteArray bytes;
    // The records are joined with nothing added between them, so any line ending must already be
    // part of the closed record.
    for (const QByteArray& record : BuildCommunicationRecords(data)) bytes += record;
    result.error = SaveWholeFile(result.path, bytes, {}, &result.notice);
    // Success is read from the absence of an error text alone; the notice is passed on separately
    // and does not affect it.
    result.written = result.error.isEmpty();
    return result;
}
