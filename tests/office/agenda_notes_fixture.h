#pragma once
// Company "AB" of 2024 with the installation's agenda and notes archives
// (`gg`, `nn`, `parnot`) and `pc` open on its shared handle, as after the
// company choice.
#include "archive/AccountRecord.h"
#include "archive/AgendaPageRecord.h"
#include "archive/NotePageRecord.h"
#include "archive/NotesSettingsRecord.h"
#include "company_window_fixture.h"

#include <QFile>

class AgendaNotesFixture : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("agenda_notes", "20/06/2024", {"gg", "nn", "parnot"});
        UserName = QStringLiteral("amministratore");
        Put("parnot", "1", NotesSettingsRecord{});
        Open(HandlePc, "pc");
    }

    static void PutAccount(const char* code, const char* name, const char* kind, const char* phone,
                           const char* email, const char* fax = "", const char* city = "MILANO",
                           const char* address = "VIA ROMA 1")
    {
        AccountRecord a;
        a.AccountName = name;
        a.AccountKind = kind;
        a.Phone = phone;
        a.Email = email;
        a.Fax = fax;
        a.City = city;
        a.Address = address;
        Put("pc", code, a);
    }

    // Removes the three files of an installation archive.
    void RemoveArchive(const char* suffix)
    {
        for (const char* ext : {".ISD", ".ISM", ".ISF"})
            QFile::remove(QString::fromStdString(Name(suffix)) + QLatin1String(ext));
    }
};
