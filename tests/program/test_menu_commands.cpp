#include "program_fixture.h"

#include "shell/Dispatcher.h"

// Every command of the menu bar has its window (or action) in the program:
// none is left disabled because nothing answers its key.
TEST_F(ProgramTest, EveryMenuCommandIsRegistered)
{
    QStringList missing;
    for (const QString& key : MenuCommandKeys(true))
        if (!Dispatcher::IsRegistered(key)) missing << key + " " + Dispatcher::WindowNameOf(key);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}
