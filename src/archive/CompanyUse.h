#pragma once
// Which companies and years the workstations have open, told to one another
// through byte-range locks on one file of the data folder ("postazioni.lck"),
// so that it holds across the machines sharing the folder and ends with the
// program (a killed workstation lets go of everything at once).
//
// Every program holds a shared lock
//  - on the installation's byte, from start-up to exit (EnterInstallation);
//  - on the byte of its company and year while it has them open
//    (EnterCompany, from the company choice until the next choice or exit).
//
// An operation that replaces, deletes or rewrites a company's archive files,
// or walks them whole to write a result, first takes what it works on to
// itself (CompanyUseAlone): a write lock on the byte of each company and year
// (on every year of a company for its company-wide archives, on the whole
// file for the installation's own archives). It is granted only while no
// other program holds any of those bytes, and while it stands no program
// enters them. The program's own presence counts for nothing against its own
// operation: the lock of the operation takes the place of its presence and
// gives it back when the operation ends.
//
// The lock file is read by no one: only its locks count. It must be a plain
// file (never a symbolic link); anything else is refused naming it. Made by
// the first program, it is left writable by every user of the folder; a
// workstation that may only read it tells its presence all the same, but
// runs no operation that needs a company alone.
#include <QString>
#include <vector>

// The file of the locks: DataFolder + "postazioni.lck".
QString CompanyUseFileName();

// Opens a lock file the workstations share in the data folder: a plain file
// only (never through a symbolic link), made on first use and left writable
// by every user whatever the mask of the one that made it; opened for
// reading only where this user may not write it (read locks only then).
// The descriptor (close-on-exec), or -1 with the Italian reason in `reason`.
int OpenWorkstationLockFile(const QString& path, QString& reason);

// What an operation works on: a company and one year of it, or every year
// of the company when `year` is empty.
struct CompanyUseScope {
    QString code;
    QString year;
};

// Marks this program as running on the data folder. "" when done (or already
// done); otherwise the Italian message saying why not (an operation on the
// whole installation runs on another workstation, or the lock file cannot be
// used).
// `busy` (when given) tells whether the refusal is an operation running or
// a workstation of another format on the folder, which refuses the entry
// (OtherFormatEntryRefusal), nothing held; once entered, every save of a
// file or a set asks again, and is stopped while one is there.
QString EnterInstallation(bool* busy = nullptr);
void LeaveInstallation();

// Marks this program as working in `code`, `year` (leaving the company it
// was in first). "" when done; otherwise the Italian message saying why not
// (an operation on that company runs on another workstation, or the lock
// file cannot be used), and this program is then in no company.
QString EnterCompany(const QString& code, const QString& year);
// Leaves the company this program is in (nothing when it is in none).
void LeaveCompany();
// The company and year this program is in ("" when none).
QString EnteredCompanyCode();
QString EnteredCompanyYear();

// How the messages name a company to the operator: its name in the company
// registry with its code, "«Azienda di prova» (AB)"; the code alone ("AB")
// when the registry has no name for it or cannot be read. Reads the
// registry through a handle of its own (the program's registry handle, its
// position and the shared buffers are left alone).
QString CompanyNameWithCode(const QString& code);

// The Italian refusal of an operation on `scope` while other workstations
// use it (`running` false) or run an operation on it (`running` true),
// naming the company by CompanyNameWithCode.
QString CompanyInUseMessage(const CompanyUseScope& scope, bool running);
QString InstallationInUseMessage(bool running);

// What an operation that takes a company alone does, marked for the other
// workstations (bytes of the lock file past those of the companies), so
// that one that meets it names it.
enum class AloneStep { Unnamed = 0, IndexRebuild = 1, Restore = 2 };
// "ricostruzione indici", "ripristino"; "" for Unnamed.
QString AloneStepText(AloneStep step);

// True while an operation of another workstation holds `scope` (a company
// and one year) alone.
bool CompanyHeldAloneElsewhere(const CompanyUseScope& scope);
// "L'azienda «Azienda di prova» (AB), anno 2024, è in uso esclusivo su
// un'altra postazione (ricostruzione indici)": the step named when the
// holder marked it.
QString CompanyHeldAloneText(const CompanyUseScope& scope);

// A company and year looked into by a walk of every company and year (the
// master data's in-use checks) as a workstation entering it would: held
// shared while the object stands, so that no operation takes it alone
// meanwhile. One held alone by another workstation's operation is not
// entered (heldAlone()): the walk stops there, nothing opened. Its own
// company and year, or one this program holds alone, is looked into as it
// stands. Never waits.
class CompanyLook {
public:
    CompanyLook(const QString& code, const QString& year);
    ~CompanyLook();
    CompanyLook(const CompanyLook&) = delete;
    CompanyLook& operator=(const CompanyLook&) = delete;
    bool heldAlone() const { return m_heldAlone; }

private:
    long long m_byte = -1;  // the byte held shared here, -1 when none
    bool m_heldAlone = false;
};

// Takes the scopes (or the whole installation) to this program for the
// lifetime of the object; never waits. When refused, nothing is held and
// refusal() says why in Italian. One at a time in a program.
class CompanyUseAlone;
// For the windows: true when `alone` was granted; otherwise its refusal is
// shown (style 48, "Attenzione") and the operation is to change nothing.
bool GrantedOrShown(const CompanyUseAlone& alone);

class CompanyUseAlone {
public:
    // `step` is marked for the others while the scopes are held.
    explicit CompanyUseAlone(const std::vector<CompanyUseScope>& scopes, AloneStep step = AloneStep::Unnamed);
    static CompanyUseAlone WholeInstallation();
    ~CompanyUseAlone();
    CompanyUseAlone(CompanyUseAlone&& other) noexcept;
    CompanyUseAlone& operator=(CompanyUseAlone&&) = delete;
    CompanyUseAlone(const CompanyUseAlone&) = delete;
    CompanyUseAlone& operator=(const CompanyUseAlone&) = delete;

    bool granted() const { return m_granted; }
    const QString& refusal() const { return m_refusal; }
    // Gives the scopes back before the object ends.
    void Release();

private:
    CompanyUseAlone() = default;
    void Take(const std::vector<CompanyUseScope>& scopes, bool installation, AloneStep step = AloneStep::Unnamed);

    bool m_granted = false;
    QString m_refusal;
    struct Range {
        long long start;
        long long length;
    };
    std::vector<Range> m_ranges;
    std::vector<Range> m_marks;  // the step's marks
};
