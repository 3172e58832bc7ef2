// The menu keys of the chart entry, view, print and tree, the customer and
// supplier cards, the parametric lists and the customer and supplier search.
#include "accounts/AccountLists.h"
#include "accounts/AccountSearch.h"
#include "accounts/AccountView.h"
#include "accounts/ChartEntry.h"
#include "accounts/ChartPrint.h"
#include "accounts/ChartTree.h"
#include "accounts/CustomerCard.h"
#include "accounts/SupplierCard.h"
#include "accounts/SearchLists.h"
#include "common/RunState.h"
#include "shell/Dispatcher.h"
#include "shell/ParametersWindow.h"

void RegisterAccountsWindowsB()
{
    using Dispatcher::OpenRule;
    // F5 in the parameters' revenue-account field: the list of ordinary
    // account names.
    SetParametersAccountSearch([](const QString& typed) {
        SearchText = typed;
        return ShowSearchList(AccountSearch::Accounts);
    });
    Dispatcher::Register(QStringLiteral("d1"), OpenRule::Modeless, [] { return new RPC; });
    Dispatcher::Register(QStringLiteral("d3"), OpenRule::Modeless, [] { return new vispc; });
    Dispatcher::Register(QStringLiteral("d5"), OpenRule::Modeless, [] { return new STPC; });
    Dispatcher::Register(QStringLiteral("d6"), OpenRule::Modeless, [] { return new LISTAPC; });
    Dispatcher::Register(QStringLiteral("g1"), OpenRule::Modeless, [] { return new VISCLI; });
    Dispatcher::Register(QStringLiteral("h1"), OpenRule::Modeless, [] { return new visforn; });
    // The cards under their own keys, for the callers that hand over a name
    // in AccountToOpen (the menu key "g1" empties it).
    Dispatcher::Register(QStringLiteral("VISCLI"), OpenRule::Modeless, [] { return new VISCLI; });
    Dispatcher::Register(QStringLiteral("visforn"), OpenRule::Modeless, [] { return new visforn; });
    Dispatcher::Register(QStringLiteral("g4"), OpenRule::Modeless, [] { return new sps; });
    Dispatcher::Register(QStringLiteral("h4"), OpenRule::Modeless, [] { return new spsforn; });
    Dispatcher::Register(QStringLiteral("g5x"), OpenRule::Modeless, [] { return new TROVA; });
    Dispatcher::Register(QStringLiteral("h5x"), OpenRule::Modeless, [] { return new TROVA; });
}
