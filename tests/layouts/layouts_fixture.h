#pragma once
// A new installation (with the layouts it ships) and its sample company
// "AB" of 2024, taken as the company choice takes it; messages scripted,
// beeps of the layout editor counted, prints captured without blocking.
#include "company_window_fixture.h"
#include "active_window.h"

#include "archive/ArchiveReads.h"
#include "archive/CharacterLayoutRecord.h"
#include "archive/GraphicLayoutRecord.h"
#include "archive/LayoutChoiceRecord.h"
#include "layouts/REGMOD.h"
#include "print/ANTEP.h"
#include "print/DocumentPrintInputs.h"
#include "print/PageRenderer.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "shell/Installation.h"
#include "shell/MainWindow.h"
#include "pdf_text.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

void RegisterCharacterLayoutWindows();

// A character layout as the failure messages show it: the counts and the
// lines that hold something.
inline void PrintTo(const CharacterLayoutRecord& r, std::ostream* os)
{
    *os << "{" << r.LineLength << " " << r.HeaderLineCount << " " << r.BodyLinesPerPage << " " << r.TailLineCount
        << " body '" << r.BodyLine << "'";
    for (size_t i = 1; i <= 50; ++i) {
        if (r.HeaderLines[i] != " ") *os << " H" << i << " '" << r.HeaderLines[i] << "'";
        if (r.TailLines[i] != " ") *os << " T" << i << " '" << r.TailLines[i] << "'";
    }
    *os << " spare '" << r.SpareText << "'}";
}

class LayoutsTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartInstallation("layouts", "15/03/2024", {});
        if (HasFatalFailure()) return;
        const InstallationReport report = CreateInstallation(DataFolder, QStringLiteral("2024"));
        ASSERT_TRUE(report.ok()) << report.failed.join(QLatin1Char(' ')).toStdString();
        ArchiveStatus = 0;
        beeps = 0;
        REGMOD::SetBeep([this] { ++beeps; });
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument& doc, QPrinter*) {
            ++prints;
            printed = doc;
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        h.runModal = [](ANTEP&) {};
    }

    void TearDown() override
    {
        // The windows of this folder go with the test, so that the next
        // test's menu key opens a new one.
        for (const char* name : {"REGMOD", "SCELTAMO", "TRACMOD"}) {
            if (QWidget* w = Dispatcher::Instance(QLatin1String(name))) {
                QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
                frame->hide();
                frame->deleteLater();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        REGMOD::SetBeep({});
        PdfMode = 0;
        DocumentPrintFlags[0] = DocumentPrintFlags[1] = 0;
        DocumentInBuffer = 0;
        CompanyWindowTest::TearDown();
    }

    // The main window and the windows of this folder registered with the
    // menu dispatcher.
    void OpenMainWindow()
    {
        Dispatcher::ClearRegistrations();
        RegisterCharacterLayoutWindows();
        auto* main = new MDIForm1(false);
        main->show();
    }

    // Opens the window of a menu key and answers it.
    template <class W>
    W* OpenFromMenu(const char* key, const char* name)
    {
        if (!mainWindowOpened) {
            OpenMainWindow();
            mainWindowOpened = true;
        }
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key))) << key;
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        EXPECT_NE(w, nullptr) << name;
        if (w) {
            testsupport::SetActiveWindow(w->window());
            EXPECT_TRUE(QTest::qWaitForWindowActive(w->window())) << name;
        }
        return w;
    }

    static std::map<std::string, CharacterLayoutRecord> CharacterLayouts()
    {
        return Rows<CharacterLayoutRecord>("modulo");
    }

    static LayoutChoiceRecord StoredChoice()
    {
        auto rows = Rows<LayoutChoiceRecord>("ssmod");
        return rows.count("1") ? rows.at("1") : LayoutChoiceRecord{};
    }

    // The text of `pdf` against the golden file `name` (written instead when
    // ZUNDO_WRITE_GOLDEN is set).
    static void ExpectGolden(const QString& pdf, const QString& name)
    {
        ExpectGoldenText(PdfText(pdf), "layouts", name);
    }

    QString TempFile(const char* name) const { return QString::fromStdString(folder) + QLatin1String(name); }

    bool mainWindowOpened = false;
    int beeps = 0;
    int prints = 0;
    PageDocument printed;
};

template <class W>
W* Child(QWidget* window, const char* name)
{
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}
