#pragma once
// Invoices for the electronic invoice tests, and the outside checks of a
// written file: the official schema (xmllint, offline, on the project's own
// copy of the schemas, the one compiled into the program) and the exchange
// system's total checks (check_totals.py of the shared fiscal folder).
#include "einvoice/EInvoiceData.h"
#include "einvoice/FatturaPaWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include "test_support.h"

#include <gtest/gtest.h>

#include <iostream>

namespace einvoice_test {

inline QString FiscalDir()
{
#ifdef ZUNDO_FISCAL_DIR
    return QDir::cleanPath(QStringLiteral(ZUNDO_FISCAL_DIR));
#else
    return QDir::cleanPath(qEnvironmentVariable("ZUNDO_SOURCE_DIR") + "/../shared/fiscal");
#endif
}

// The project's own copy of the official schema, beside the signature schema
// it imports by file name.
inline QString SchemaPath()
{
    return qEnvironmentVariable("ZUNDO_SOURCE_DIR") + "/src/einvoice/schema/Schema_VFPA12_V1.2.3.xsd";
}

// The published test values of VAT numbers and tax codes live in the shared
// fiscal folder beside the project; a checkout without it leaves that test out.
inline bool HaveFiscalFolder() { return QFileInfo::exists(FiscalDir() + "/ids/it_ids_cases.tsv"); }
#define SKIP_WITHOUT_FISCAL_FOLDER() \
    if (!einvoice_test::HaveFiscalFolder()) GTEST_SKIP() << "no fiscal reference folder at " << einvoice_test::FiscalDir().toStdString()

// The output of a program run, with its exit code.
struct RunResult {
    int Code = -1;
    QString Output;
};

inline RunResult RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    RunResult result;
    if (!process.waitForStarted(10000)) {
        result.Output = program + ": " + process.errorString();
        return result;
    }
    process.waitForFinished(60000);
    result.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Output = QString::fromUtf8(process.readAll());
    return result;
}

// Empty text when the file is valid against the 1.2.3 schema; else xmllint's
// words. The schema is the project's own: a missing copy fails the test.
inline QString SchemaErrors(const QString& path)
{
    if (!QFileInfo::exists(SchemaPath())) {
        ADD_FAILURE() << "the project's copy of the FatturaPA schema is missing: " << SchemaPath().toStdString();
        return QStringLiteral("no schema");
    }
    const RunResult r = RunTool("xmllint", {"--nonet", "--noout", "--schema", SchemaPath(), path});
    return r.Code == 0 ? QString() : r.Output;
}

// The exchange system's total checks belong to the shared fiscal folder, not
// to the project: without them they are left out, and the run says so once.
inline bool HaveTotalChecker()
{
    const bool have = QFileInfo::exists(FiscalDir() + "/check_totals.py");
    static bool told = false;
    if (!have && !told)
        std::cerr << "note: no " << FiscalDir().toStdString() << "/check_totals.py, the total checks are left out\n";
    told = true;
    return have;
}

// Empty text when the file passes the total checks (or they are left out);
// else the checker's words.
inline QString TotalErrors(const QString& path)
{
    if (!HaveTotalChecker()) return {};
    const RunResult r = RunTool("python3", {FiscalDir() + "/check_totals.py", path});
    // Lines marked "info" are notes (the document total is not checked).
    return r.Code == 0 ? QString() : r.Output;
}

// The bytes of a file written to `path` as they are, without the program's
// checks: for the outside checks of a file the program refuses to save.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// A fresh folder under the tests' scratch folder, of this process only.
inline QString ScratchFolder(const QString& name)
{
    QString folder = QString::fromStdString(testsupport::FreshFolder("einvoice-" + name.toStdString()));
    folder.chop(1);  // without its closing "/"
    return folder;
}

// A complete invoice of one line: 3 x 12,35 = 37,05 at 22 %, VAT 8,15, total 45,20.
inline EInvoiceData OneRateInvoice()
{
    EInvoiceData d;
    d.Transmitter.TaxCode = "00743110157";
    d.Transmitter.SendingNumber = 1;
    d.Transmitter.IssuerEntry = "";
    d.Seller.LegalPerson = true;
    d.Seller.VatNumber = "00743110157";
    d.Seller.Name = "Ferramenta Rossi & Figli S.r.l.";
    d.Seller.Address = "Via Roma 12";
    d.Seller.Postcode = "47121";
    d.Seller.City = "Forlì";
    d.Seller.Province = "FC";
    d.Seller.RegimeEntry = "RF01 Ordinario";
    d.Seller.ShareCapital = "0,00";
    d.Customer.VatNumber = "02087050155";
    d.Customer.Name = "Bianchi Costruzioni S.p.A.";
    d.Customer.Address = "Corso Italia 5";
    d.Customer.Postcode = "20122";
    d.Customer.City = "Milano";
    d.Customer.Province = "MI";
    d.Customer.RecipientCode = "KRRH6B9";
    d.Document.TypeEntry = "Fattura                        TD01";
    d.Document.Number = 17;
    d.Document.Date = "05/03/2024";
    EInvoiceLine line;
    line.Description = "Viti autofilettanti 4x40 (conf. 100)";
    line.Unit = "CF";
    line.Quantity = "3,00";
    line.UnitPrice = "12,35";
    line.Amount = "37,05";
    line.VatRate = "22,00";
    d.Lines << line;
    d.Summaries << EInvoiceSummary{"22,00", "", "", "37,05", "8,15", ""};
    d.Totals.Taxable = "37,05";
    d.Totals.Vat = "8,15";
    d.Totals.Invoice = "45,20";
    d.PaymentConditionsEntry = "TP02 pagamento completo";
    EInvoicePayment pay;
    pay.ModeEntry = "MP05 bonifico";
    pay.DueDate = "04/04/2024";
    pay.Amount = "45,20";
    pay.Iban = "IT60X0542811101000000123456";
    d.Payments << pay;
    return d;
}

inline EInvoiceLine Line(const QString& description, const QString& quantity, const QString& price,
                         const QString& amount, const QString& rate, const QString& nature = {})
{
    EInvoiceLine line;
    line.Description = description;
    line.Quantity = quantity;
    line.UnitPrice = price;
    line.Amount = amount;
    line.VatRate = rate;
    line.NatureEntry = nature;
    return line;
}

}  // namespace einvoice_test
