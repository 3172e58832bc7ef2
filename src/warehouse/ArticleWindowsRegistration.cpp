// Registers the windows of the articles' own data with the menu dispatcher.
#include "shell/Dispatcher.h"
#include "warehouse/ArticleWindows.h"

// Ties each menu key to a function that creates its window, so nothing is built here: a window
// comes into being only when its function is called. The deletion window alone is registered as
// Guarded, the others as Modeless.
void RegisterArticleWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("p2"), OpenRule::Modeless, [] { return new REGMAG; });
    Dispatcher::Register(QStringLiteral("p3"), OpenRule::Modeless, [] { return new VARMAG; });
    Dispatcher::Register(QStringLiteral("p4"), OpenRule::Guarded, [] { return new ANNMAG; });
    Dispatcher::Register(QStringLiteral("p5"), OpenRule::Modeless, [] { return new ELMAG; });
    Dispatcher::Register(QStringLiteral("p11"), OpenRule::Modeless, [] { return new REGES; });
    Dispatcher::Register(QStringLiteral("p12"), OpenRule::Modeless, [] { return new REGSM; });
    Dispatcher::Register(QStringLiteral("p13"), OpenRule::Modeless, [] { return new VARPA; });
}
