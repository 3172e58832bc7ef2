#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

QTranslator* InstallItalianTranslations()
{
    static QPointer<QTranslator> installed;
    if (installed)
        return installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    auto* translator = new QTranslator(app);
    if (!translator->load(italian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    QLocale::setDefault(italian);
    installed = translator;
    return translator;
}
