#pragma once
// The program speaks Italian whatever the environment's language (LANG,
// LC_ALL) says: Qt's own texts (the file, print and page set-up dialogs, the
// buttons of the standard dialogs, the context menu of the text fields...),
// the default locale of the widgets, and Qt's system locale, by which Qt's
// file dialog writes the dates, sizes and kinds of the files it lists.
#include <QByteArray>
#include <optional>

class QTranslator;

// Qt reads its system locale (QLocale::system()) from the environment once,
// while the application starts. Create one of these before the
// QApplication and call settle() right after it:
//
//   ItalianSystemLocale italian;
//   QApplication app(argc, argv);
//   italian.settle();
//
// The environment reads Italian (LC_ALL = "it_IT.UTF-8") while Qt takes its
// system locale; settle() has Qt read it, then gives the environment back
// as it was, to the C library's locale and to the programs this one starts.
// The C library's numbers stay in the "C" locale all the same (KeepCNumbers,
// platform/CNumbers.h): the files written through it keep the decimal point.
class ItalianSystemLocale {
public:
    ItalianSystemLocale();
    ~ItalianSystemLocale();  // settles, when settle() was not called
    ItalianSystemLocale(const ItalianSystemLocale&) = delete;
    ItalianSystemLocale& operator=(const ItalianSystemLocale&) = delete;

    void settle();

private:
    std::optional<QByteArray> m_lcAll;  // LC_ALL as it was (nullopt: not set)
    bool m_settled = false;
};

// Loads Qt's Italian translations (qtbase_it) from Qt's translations folder
// and installs them on the application, with the few texts of Qt's file
// dialog that they lack ("Folder" as the kind of a folder...), and makes
// Italian the default locale of the widgets, whatever the environment says.
// Returns the installed qtbase translator (owned by the application), or
// nullptr when the translations cannot be found: Qt's texts then stay as Qt
// has them (the default locale and the file dialog's own texts are Italian
// all the same). A second call installs nothing more and returns the first
// translator.
QTranslator* InstallItalianTranslations();
