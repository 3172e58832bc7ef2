// The yardstick of startup_bench: the smallest Qt Widgets program that shows
// one window, ending as soon as the window is shown (the same way the
// program ends under ZUNDO_QUIT_WHEN_SHOWN).
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 720);
    window.show();
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
