#pragma once
// New company: registers a company in the company registry `dataz` under the
// first free two-letter code and creates its archive set for a year.
//
// Looking for the free code and writing the registry entry happen under one
// lock of the registry (CompanyRegistryLockKey on HandleDataz), so that two
// workstations creating a company at the same moment never take the same
// code. Every writer of registry entries that checks names or codes first
// takes the same lock.

#include <QString>

#include <functional>

struct CompanyRecord;

// The key of `dataz` locked while a company is registered or renamed.
inline constexpr const char* CompanyRegistryLockKey = "REGISTRO";

// Runs `body` under the registry lock. A failed lock is reported ("registrazione
// dati", "azienda", `position`) and `body` does not run: false. ArchiveStatus
// is left as `body` left it, whatever the unlock answers.
bool WithRegistryLock(int position, const std::function<void()>& body);

// True when an entry of the registry on HandleDataz holds exactly `name`.
// ArchiveStatus is left alone.
bool CompanyNameRegistered(const QString& name);

// Gives `entry` the name, address, city and VAT number and rewrites it under
// `code` (mode 2, through WriteBufferDataz). A failure is reported
// ("registrazione dati", "azienda", `position`): false.
bool RewriteCompanyEntry(const QString& code, CompanyRecord& entry, const QString& name, const QString& address,
                         const QString& city, const QString& vatNumber, int position);

// The code a new company takes, from the registry on HandleDataz (a walk in
// code order): the first entry with an empty name never given out (used-once
// flag 0); when there is none, the first entry with an empty name. `count`
// receives the number of entries read. "" when no entry is free.
QString FindFreeCompanyCode(int& count);

// The registry's limit: a code found as the 100th entry is refused.
inline constexpr int CompanyRegistryLimit = 100;

// The outcome of a registration.
enum class CompanyRegistration {
    Registered,    // written under `code`
    NameTaken,     // a company of exactly that name exists: "Archivi già creati"
    RegistryFull,  // no code may be given: "Non si possono aprire più aziende"
    Failed,        // the lock or the write failed (reported)
    Refused,       // `claim` refused the code found: nothing written
};

// Under the registry lock: refuses a name already registered, finds the code
// (FindFreeCompanyCode) and writes the entry (name, address, city, VAT number
// as given, both flags 1, no password; rewrite, mode 2). `code` receives the
// code written. A failed lock or write is reported ("registrazione dati",
// "azienda", position 654). ReadBufferDataz is left as the walk left it.
// `claim`, when given, is handed the code found, still under the lock and
// before the entry is written: the code is registered only when it answers
// true (the caller takes the new company's files to itself there, before any
// other workstation can choose it).
CompanyRegistration RegisterNewCompany(const QString& name, const QString& address,
                                       const QString& city, const QString& vatNumber, QString& code,
                                       const std::function<bool(const QString& code)>& claim = {});
