// zundo8-setup: prepares a data folder for its first start.
//
//   zundo8-setup DATAFOLDER [PROGRAMFOLDER]
//
// Creates in DATAFOLDER the archives that come with the installation, those
// it does not hold yet (nothing present is overwritten), and with a new
// company registry the archives of the two sample companies for the current
// year, with their chart of accounts, customers, suppliers and articles.
// With PROGRAMFOLDER, writes the file "rr" there so that the program
// uses DATAFOLDER.
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "platform/CNumbers.h"
#include "shell/Installation.h"
#include "shell/Startup.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeepCNumbers();  // as the program: files keep the decimal point
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "uso: zundo8-setup CARTELLA_DATI [CARTELLA_PROGRAMMA]\n");
        return 2;
    }
    // No windows here: messages go to the terminal.
    SetMessageResponder([](const QString& text, int style, const QString& title) {
        std::fprintf(stderr, "%s%s%s\n", qPrintable(title), title.isEmpty() ? "" : ": ",
                     qPrintable(QString(text).replace(QChar(13), QLatin1Char(' '))));
        return ScriptedMessages::DefaultAnswer(style);
    });
    SetArchiveErrorBeep([] {});

    QString dataFolder = QDir(args.at(1)).absolutePath();
    if (!dataFolder.endsWith(QLatin1Char('/')))
        dataFolder += QLatin1Char('/');
    // The archives are made beneath the folder's real path, wherever it is
    // mounted or linked; "rr" keeps the path as given, resolved at each start.
    QDir().mkpath(dataFolder);
    QString unreachable;
    const QString realFolder = RealDataFolder(dataFolder, &unreachable);
    if (!unreachable.isEmpty()) {
        std::fprintf(stderr, "ERRORE   %s\n", qPrintable(unreachable));
        return 1;
    }
    const InstallationReport report =
        CreateInstallation(realFolder, QString::number(QDate::currentDate().year()));
    if (!report.refused.isEmpty()) {
        std::fprintf(stderr, "ERRORE   %s\n", qPrintable(QString(report.refused).replace(QChar(13), QLatin1Char(' '))));
        return 1;
    }
    for (const QString& name : report.created)
        std::printf("creato   %s\n", qPrintable(QFileInfo(name).fileName()));
    for (const QString& name : report.kept)
        std::printf("presente %s\n", qPrintable(QFileInfo(name).fileName()));
    for (const QString& name : report.failed)
        std::fprintf(stderr, "ERRORE   %s non creato\n", qPrintable(QFileInfo(name).fileName()));

    if (args.size() == 3 && !WriteRrFile(args.at(2), dataFolder)) {
        std::fprintf(stderr, "ERRORE   impossibile scrivere %s/rr\n", qPrintable(args.at(2)));
        return 1;
    }
    return report.ok() ? 0 : 1;
}
