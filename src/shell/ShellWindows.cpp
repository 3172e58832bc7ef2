// The windows of the parameters, the password, the about box and the
// start-up notices, registered with the menu dispatcher.
#include "shell/AboutWindows.h"
#include "shell/CompanyChoice.h"
#include "shell/Dispatcher.h"
#include "shell/ParametersWindow.h"
#include "shell/PasswordWindows.h"
#include "shell/PosComponent.h"

void RegisterShellWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v5"), OpenRule::Modeless, [] { return new Parges; });
    Dispatcher::Register(QStringLiteral("v2"), OpenRule::Guarded, [] { return new PASSW; });
    Dispatcher::Register(QStringLiteral("z1"), OpenRule::Modal, [] { return new ABOUT; });
    Dispatcher::Register(QString::fromLatin1(Dispatcher::kProgramLockKey), OpenRule::Modal,
                         [] { return new PASS2; });
    // The company choice's password window and notices.
    Dispatcher::Register(QStringLiteral("PASS"), OpenRule::Modal, [] { return new PASS; });
    Dispatcher::Register(QStringLiteral("SUGGER8"), OpenRule::Modal, [] { return new SUGGER8; });
    Dispatcher::Register(QStringLiteral("INFO5"), OpenRule::Modal, [] { return new INFO5; });
    SetCompanyPasswordHook(&RequestCompanyPassword);
    SetStartupNoticeHook(&ShowStartupNotice);
    Dispatcher::RegisterAction(QStringLiteral("sva5xxx"), &LaunchPosReportManager);
}
