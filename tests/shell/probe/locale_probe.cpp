// Starts as the program does (the Italian system locale, Qt's Italian
// translations) and prints what a non-native file dialog shows of the folder
// given as the first argument, one "name=value" per line, with how the C
// library writes and reads numbers. The shell tests run it under a "C" and
// an Italian environment.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QTreeView>
#include <QElapsedTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "shell/Translations.h"

int main(int argc, char** argv)
{
    ItalianSystemLocale italian;
    QApplication app(argc, argv);
    italian.settle();
    InstallItalianTranslations();
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);

    auto print = [](const char* name, const QString& value) {
        std::printf("%s=%s\n", name, value.toUtf8().constData());
    };
    print("system", QLocale::system().name());
    print("default", QLocale().name());
    print("clocale", QString::fromLocal8Bit(std::setlocale(LC_ALL, nullptr)));
    print("cnumeric", QString::fromLocal8Bit(std::setlocale(LC_NUMERIC, nullptr)));
    print("cctype", QString::fromLocal8Bit(std::setlocale(LC_CTYPE, nullptr)));
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", 1234.56);
    print("printf", QString::fromLatin1(number));
    print("strtod", QString::number(std::strtod("0.7", nullptr)));
    print("LC_ALL", qEnvironmentVariable("LC_ALL", QStringLiteral("(unset)")));
    print("LANG", qEnvironmentVariable("LANG", QStringLiteral("(unset)")));

    QFileDialog dialog(nullptr, QString(), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return 3;
    QAbstractItemModel* model = view->model();
    // The dialog's model reads the folder in a thread of its own.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QModelIndex root = view->rootIndex();
        const int rows = model->rowCount(root);
        bool typed = rows >= 2;
        for (int r = 0; r < rows && typed; ++r)
            typed = !model->index(r, 2, root).data().toString().isEmpty() &&
                    !model->index(r, 3, root).data().toString().isEmpty();
        if (typed)
            break;
    }
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QString name = model->index(r, 0, root).data().toString();
        std::printf("row=%s|%s|%s|%s\n", name.toUtf8().constData(),
                    model->index(r, 1, root).data().toString().toUtf8().constData(),
                    model->index(r, 2, root).data().toString().toUtf8().constData(),
                    model->index(r, 3, root).data().toString().toUtf8().constData());
    }
    for (int c = 0; c < 4; ++c)
        std::printf("header=%s\n", model->headerData(c, Qt::Horizontal).toString().toUtf8().constData());
    if (auto* look = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel")))
        print("lookIn", look->text());
    return 0;
}
