/*
 * The company registry, one record for each possible two-letter code, is created, searched and
 * updated here. BuildCompanyRegistry writes the full set of codes in advance, so registering a
 * company or freeing its code replaces an existing record rather than adding or deleting one.
 * Index 0 finds records by code and index 1 by company name. Apart from the build, which opens its
 * own handle, the functions work on the shared HandleDataz; lookups that must not disturb the
 * current company's record in ReadBufferDataz read into a local one.
 */
#include "shell/Registry.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "shell/CompanyChoiceWindow.h"
#include "common/VbFunctions.h"
#include "shell/CompanyChoice.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHILMNOPQRSTUVZ";


}  // namespace

// Built once, on the first call. The alphabet has 21 letters; without O and V as first letter and
// A as second, 19 times 20 gives 380 codes, beginning with "AB".
const QStringList& CompanyCodes()
{
    static const QStringList codes = [] {
        QStringList out;
        for (const char* first = kAlphabet; *first; ++first) {
            if (*first == 'O' || *first == 'V')
                continue;
            for (const char* second = kAlphabet; *second; ++second) {
                if (*second == 'A')
                    continue;
                out << QString(QLatin1Char(*first)) + QLatin1Char(*second);
            }
        }
        return out;
    }();
    return codes;
}

// Two codes start with a sample company marked as used. The others keep an empty name and EverUsed
// 0, the pair NextFreeCompanyCode looks for.
CompanyRecord InitialCompanyRecord(const QString& code)
{
    CompanyRecord record;
    if (code == QLatin1String("AB"))
        record.Name = "Azienda di prova";
    else if (code == QLatin1String("AC"))
        record.Name = "Azienda AAAAAAAAA";
    if (!record.Name.empty()) {
        record.EverUsed = 1;
        record.InUse = 1;
    }
    return record;
}

int BuildCompanyRegistry(const QString& fileName)
{
    const std::string name = EngineName(fileName);
    // A failing creation is not reported: the writes below still give every
    // code of whatever registry is there its initial content.
    ArchiveStatus = VmxCreate(name, CompanyRecord::kMaxKeyLength, CompanyRecord::kFlagWord, 0, 0,
                              CompanyRecord::kLayout);

    VmxHandle handle = 0;
    ArchiveStatus = VmxOpen(name, 0, 3, handle, ArchivePassword);
    // Kept aside so that the value returned does not depend on what the error report leaves in
    // ArchiveStatus.
    const int openStatus = ArchiveStatus;
    ReportArchiveError(ArchiveOp::Open, CompanyRecord::kArchiveNumber, 1306);
    if (openStatus != 0)
        return openStatus;

    // The 380 records are one registration: a registry is either whole or
    // absent, never a half-written set of codes.
    {
        VmxGroup group({handle});
        for (const QString& code : CompanyCodes()) {
            WriteBufferDataz = InitialCompanyRecord(code);
            // A failing write leaves that code and goes on with the next.
            ArchiveStatus = VmxPut(handle, Std(code), WriteBufferDataz, VmxMode::Store);
        }
        // The records go in together: the commit is made only when the group reports no error.
        if (group.Status() == VmxStat::Ok)
            ArchiveStatus = group.Commit();
    }
    // Saved before VmxClose overwrites ArchiveStatus, so the caller learns how the writes went and
    // not how the closing went.
    const int afterWrites = ArchiveStatus;
    ArchiveStatus = VmxClose(handle);
    return afterWrites;
}

void ResetCompanyRegistry()
{
    // The shared handle is closed before the file is built anew, and zeroed so that nobody goes on
    // using the old number.
    ArchiveStatus = VmxClose(HandleDataz);
    HandleDataz = 0;
    BuildCompanyRegistry(DataFolder + QLatin1String(CompanyRecord::kSuffix));
    // The registry stays closed until the next start: the company choice,
    // which reads it, cannot go on.
    CloseCompanyChoiceWithoutChoice();
}

// The lookup goes through the name index, which hands back the code as the primary key. It reads
// into ReadBufferDataz, so a successful search also loads that company's record; on failure `code`
// is emptied.
int FindCompanyByName(const QString& name, QString& code)
{
    std::string key = Std(name);
    std::string key2;
    std::string primary;
    ArchiveStatus = VmxGet(HandleDataz, 1, VmxOp::Find, key, key2, primary, ReadBufferDataz);
    code = ArchiveStatus == 0 ? QString::fromStdString(primary) : QString();
    return ArchiveStatus;
}

QStringList CompanyNames()
{
    // Read into a record of its own: ReadBufferDataz keeps the current
    // company's record.
    QStringList names;
    ArchiveStatus = VmxBOF(HandleDataz, 1);
    if (ArchiveStatus != 0)
        return names;
    for (;;) {
        std::string key;
        std::string key2;
        std::string primary;
        CompanyRecord record;
        // The loop's status stays local, so ArchiveStatus still tells whether the positioning
        // worked. Any status other than Ok ends the list.
        const VmxStatus s = VmxGet(HandleDataz, 1, VmxOp::Next, key, key2, primary, record);
        if (s != VmxStat::Ok)
            break;
        if (!record.Name.empty())
            names << QString::fromStdString(record.Name);
    }
    return names;
}

int ReadCurrentCompanyAgain()
{
    std::string key = Std(CompanyCode);
    std::string key2;
    std::string primary;
    ArchiveStatus = VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, ReadBufferDataz);
    return ArchiveStatus;
}

// Walks the records in code order and gives the first one with no name that was never used. An
// empty result means that no code can be given or that reading failed.
QString NextFreeCompanyCode()
{
    ArchiveStatus = VmxBOF(HandleDataz, 0);
    if (ArchiveStatus != 0)
        return QString();
    int counted = 0;
    for (;;) {
        std::string key;
        std::string key2;
        std::string primary;
        CompanyRecord record;
        if (VmxGet(HandleDataz, 0, VmxOp::Next, key, key2, primary, record) != VmxStat::Ok)
            return QString();
        ++counted;
        // The record at the limit is never handed out: with a limit of 5, a free fourth record
        // gives its code, a free fifth one gives "".
        if (record.Name.empty() && record.EverUsed == 0)
            return counted == kCompanyCodeLimit ? QString() : QString::fromStdString(primary);
        if (counted >= kCompanyCodeLimit)
            return QString();
    }
}

int RegisterCompany(const QString& code, const QString& name, const QString& address,
                    const QString& city, const QString& vatNumber)
{
    // An empty name gets the same answer as a taken one; stored, it would make the company
    // invisible to CompanyNames.
    if (name.isEmpty())
        return VmxStat::DuplicateKey;
    {
        std::string key = Std(name);
        std::string key2;
        std::string primary;
        CompanyRecord existing;
        // Finding the name under the same code is no conflict, so a company can be registered
        // again with its own name.
        if (VmxGet(HandleDataz, 1, VmxOp::Find, key, key2, primary, existing) == VmxStat::Ok &&
            QString::fromStdString(primary) != code)
            return VmxStat::DuplicateKey;
    }
    // Starting from a fresh record leaves nothing of the code's earlier content behind.
    WriteBufferDataz = CompanyRecord{};
    WriteBufferDataz.Name = Std(name);
    WriteBufferDataz.Address = Std(address);
    WriteBufferDataz.City = Std(city);
    WriteBufferDataz.VatNumber = Std(vatNumber);
    WriteBufferDataz.EverUsed = 1;
    WriteBufferDataz.InUse = 1;
    ArchiveStatus = VmxPut(HandleDataz, Std(code), WriteBufferDataz, VmxMode::Replace);
    return ArchiveStatus;
}

// EverUsed is left as read, so NextFreeCompanyCode does not offer a code again once its company
// has been freed. The record is read first because the replacement writes it whole, and the fields
// not cleared here must survive.
int FreeCompany(const QString& code)
{
    std::string key = Std(code);
    std::string key2;
    std::string primary;
    CompanyRecord record;
    ArchiveStatus = VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, record);
    if (ArchiveStatus != 0)
        return ArchiveStatus;
    record.Name.clear();
    record.Address.clear();
    record.City.clear();
    record.VatNumber.clear();
    record.InUse = 0;
    WriteBufferDataz = record;
    ArchiveStatus = VmxPut(HandleDataz, Std(code), WriteBufferDataz, VmxMode::Replace);
    return ArchiveStatus;
}
