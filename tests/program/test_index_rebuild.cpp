// "Ricostruzione indici" in the program as the operator finds it after the
// company choice, with the engine's own rebuild: every archive of the
// sequence is rebuilt (nothing the program holds open stands in the way),
// and the program goes on reading and writing through the archives it
// keeps open.
#include "program_fixture.h"

#include "admin/IndexRebuildWindow.h"
#include "archive/ArchiveReads.h"

#include <QListWidget>

TEST_F(ProgramTest, IndexRebuildFromTheMenuRebuildsEveryArchive)
{
    const QString yearPrefix = dataFolder + WorkingYear + CompanyCode;
    QStringList lines;
    bool seen = false;
    QTimer press;
    press.setInterval(50);
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* w = qobject_cast<VALL2*>(QApplication::activeModalWidget());
        if (!w)
            return;
        press.stop();
        seen = true;
        w->RunRebuild();
        auto* list = w->findChild<QListWidget*>("List1");
        for (int i = 0; list && i < list->count(); ++i)
            lines << list->item(i)->text();
        if (w->isVisible())
            w->close();
    });
    press.start();
    Dispatcher::Open("v12");
    press.stop();
    Settle();
    ASSERT_TRUE(seen);

    QStringList expected;
    for (const char* s : {"ct", "pc", "iv", "ia", "ic", "tt", "si", "sd", "sf", "ma", "mm", "xx", "cc", "cx"})
        expected << "OK archivio " + yearPrefix + s + ".isd";
    for (const char* s : {"param", "gg", "cpag", "civa", "dataz"})
        expected << "OK archivio " + dataFolder + s + ".isd";
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(messages.Texts(), QStringList{"La ricostruzione degli indici è stata effettuata"});
    EXPECT_EQ(archiveBeeps, 0);

    // The archives the program keeps open answer again.
    const ArchiveRead<VatCodeRecord> vat = VatCodeByCode(HandleCiva, "22");
    ASSERT_TRUE(vat.found());
    EXPECT_EQ(vat.record->Rate, 22);
    std::string key = CompanyCode.toStdString(), key2, primary;
    CompanyRecord company;
    EXPECT_EQ(VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, company), VmxStat::Ok);
    EXPECT_FALSE(company.Name.empty());
    EXPECT_TRUE(CounterByName(HandlePr, "conto").found());
    AccountRecord account;
    account.AccountName = "CLIENTE DOPO LA RICOSTRUZIONE";
    account.AccountKind = "c";
    account.LedgerCode = "00001";
    ASSERT_EQ(VmxPut(HandlePc, "09999", account, VmxMode::Store), VmxStat::Ok);
    EXPECT_EQ(AccountByName(HandlePc, "CLIENTE DOPO LA RICOSTRUZIONE").key, "09999");
    VmxArchiveInfo info;
    EXPECT_EQ(VmxInfo(HandleCt, info), VmxStat::Ok);
}
