#include "shell/Translations.h"
#include "platform/CNumbers.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <clocale>

namespace {

constexpr const char* kItalianEnvironmentLocale = "it_IT.UTF-8";

// Texts of Qt's file dialog that Qt's Italian translations lack: the kind
// of a folder, a drive, a link, in the dialog's "Tipo" column.
class FileDialogTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const struct {
            const char* english;
            const char* italian;
        } kTexts[] = {
            {"Folder", "Cartella"},
            {"File Folder", "Cartella"},
            {"Drive", "Unità"},
            {"Shortcut", "Collegamento"},
            {"Alias", "Alias"},
            {"Unknown", "Sconosciuto"},
        };
        for (const auto& text : kTexts) {
            if (qstrcmp(sourceText, text.english) == 0)
                return QString::fromUtf8(text.italian);
        }
        return QString();
    }
};

}  // namespace

ItalianSystemLocale::ItalianSystemLocale()
{
    if (qEnvironmentVariableIsSet("LC_ALL"))
        m_lcAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", kItalianEnvironmentLocale);
}

ItalianSystemLocale::~ItalianSystemLocale()
{
    settle();
}

void ItalianSystemLocale::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    // Qt takes the system locale now, once for the run.
    (void)QLocale::system().name();
    if (m_lcAll)
        qputenv("LC_ALL", *m_lcAll);
    else
        qunsetenv("LC_ALL");
    // The C library's locale as the environment gives it, save its numbers:
    // the files the program writes through it keep the decimal point.
    std::setlocale(LC_ALL, "");
    KeepCNumbers();
}

QTranslator* InstallItalianTranslations()
{
    static QPointer<QTranslator> installed;
    static QPointer<QTranslator> fileDialogTexts;
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italian);
    if (installed)
        return installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // Qt looks in the translator installed last first: the file dialog's
    // texts are looked up before qtbase's, which answer the rest.
    auto* translator = new QTranslator(app);
    if (translator->load(italian, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
    if (!fileDialogTexts) {
        fileDialogTexts = new FileDialogTranslator(app);
        QCoreApplication::installTranslator(fileDialogTexts);
    }
    return installed;
}
