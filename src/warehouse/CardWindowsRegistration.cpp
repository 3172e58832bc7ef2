// Registers the article card and the copy of stock movements into the
// spreadsheet with the menu dispatcher, and the chart popup's commands,
// which act on the chart of the article card.
#include "common/EditPopup.h"
#include "shell/Dispatcher.h"
#include "warehouse/ArticleCardWindow.h"
#include "warehouse/MovementSheetWindow.h"

namespace {

void OnCardChart(void (*action)(VISMAG&))
{
    if (auto* card = qobject_cast<VISMAG*>(Dispatcher::Instance(QStringLiteral("VISMAG")))) action(*card);
}

}  // namespace

void RegisterWarehouseCardWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("p1"), OpenRule::Modeless, [] { return new VISMAG; });
    Dispatcher::Register(QStringLiteral("sl10b"), OpenRule::Modeless, [] { return new STAMOVM2; });
    RegisterPopupCommand(QStringLiteral("pop2a"), [] { OnCardChart([](VISMAG& c) { c.SetChartType(1); }); });
    RegisterPopupCommand(QStringLiteral("pop2b"), [] { OnCardChart([](VISMAG& c) { c.SetChartType(3); }); });
    RegisterPopupCommand(QStringLiteral("pop2c"), [] { OnCardChart([](VISMAG& c) { c.CopyChart(); }); });
    RegisterPopupCommand(QStringLiteral("pop2d"), [] { OnCardChart([](VISMAG& c) { c.PrintChart(); }); });
}
