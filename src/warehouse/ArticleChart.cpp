#include "warehouse/ArticleChart.h"

#include "platform/ModuleBuild.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLibrary>

namespace {

// The module's functions (src/warehouse/chart/ArticleChartModule.cpp).
using ViewFunction = QWidget* (*)(QWidget* parent);
using DrawFunction = void (*)(QWidget* view, int type, const QStringList* months, const QStringList* names,
                              const double* points);
using PictureFunction = void (*)(QWidget* view, QImage* picture);

struct ChartModule {
    bool loaded = false;
    bool otherBuild = false;  // loaded, of another build: never called, never loaded again
    QString file;
    QString why;
    ViewFunction view = nullptr;
    DrawFunction draw = nullptr;
    PictureFunction picture = nullptr;
};

ChartModule& Module()
{
    static ChartModule module;
    return module;
}

// Loads the module where it is not yet; a module that cannot be loaded is
// tried again at the next call (one installed meanwhile is found).
const ChartModule& LoadedModule()
{
    ChartModule& m = Module();
    if (m.loaded || m.otherBuild)
        return m;
    const QString file = m.file.isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/zundo8-chart.so")
                             : m.file;
    // Never unloaded: the charts it makes live in the card windows.
    QLibrary library(file);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        m.why = library.errorString();
        return m;
    }
    // Nothing of a module of another build is called but its number; it
    // stays loaded (what it loaded with it may not go), and is told.
    const QString otherBuild = ModuleOfAnotherBuild(library, "ZundoArticleChartBuild");
    if (!otherBuild.isEmpty()) {
        m.otherBuild = true;
        m.why = otherBuild;
        return m;
    }
    m.view = reinterpret_cast<ViewFunction>(library.resolve("ZundoArticleChartView"));
    m.draw = reinterpret_cast<DrawFunction>(library.resolve("ZundoArticleChartDraw"));
    m.picture = reinterpret_cast<PictureFunction>(library.resolve("ZundoArticleChartPicture"));
    if (!m.view || !m.draw || !m.picture) {
        m.why = QStringLiteral("%1: mancano le funzioni del grafico").arg(file);
        m.view = nullptr;
        m.draw = nullptr;
        m.picture = nullptr;
        return m;
    }
    m.loaded = true;
    m.why.clear();
    return m;
}

// The view made by the module (the text shown in its place is a QLabel).
bool IsModuleView(QWidget* view)
{
    return view && !qobject_cast<QLabel*>(view);
}

}  // namespace

QString ArticleChartMissing()
{
    const ChartModule& m = LoadedModule();
    if (m.loaded)
        return QString();
    if (m.otherBuild)
        return m.why + QStringLiteral(": il grafico non è disponibile.");
    return QStringLiteral("Il grafico non è disponibile: il modulo zundo8-chart.so non si carica (%1).").arg(m.why);
}

QWidget* NewArticleChartView(QWidget* parent)
{
    const QString missing = ArticleChartMissing();
    if (missing.isEmpty())
        return Module().view(parent);
    auto* text = new QLabel(missing, parent);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    return text;
}

void DrawArticleChart(QWidget* view, int type, const QStringList& months, const QStringList& names,
                      const std::array<std::array<double, 2>, 13>& points)
{
    if (!IsModuleView(view) || !LoadedModule().loaded)
        return;
    double flat[24];
    for (size_t m = 1; m <= 12; ++m)
        for (size_t s = 0; s < 2; ++s)
            flat[2 * (m - 1) + s] = points[m][s];
    Module().draw(view, type, &months, &names, flat);
}

QImage ArticleChartPicture(QWidget* view)
{
    QImage picture;
    if (IsModuleView(view) && LoadedModule().loaded)
        Module().picture(view, &picture);
    return picture;
}

void SetArticleChartModuleFile(const QString& file)
{
    Module().file = file;
}
