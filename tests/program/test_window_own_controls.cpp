// A window finds only its own controls: Azienda > Dati aziendali saved with
// other windows open in the work area, each with a caption named "Label4"
// of its own, changes the company's name in the main window's status line
// and no caption of another window.
#include "program_fixture.h"

#include "admin/CompanyDataWindow.h"
#include "vat/SettlementWindows.h"
#include "vat/VatCodeTableWindows.h"
#include "warehouse/MovementSheetWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <initializer_list>
#include <map>

namespace {

using WindowOwnControlsTest = ProgramTest;

}  // namespace

TEST_F(WindowOwnControlsTest, ANewCompanyNameChangesTheStatusLineAloneWhateverWindowsAreOpen)
{
    // The settlement, the VAT table and the movement filter.
    for (QWidget* w : std::initializer_list<QWidget*>{new LIQIVA, new rtiva, new STAMOVM2}) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        main->mdiArea()->addSubWindow(w)->show();
    }
    Settle();
    ASSERT_GE(main->mdiArea()->findChildren<QLabel*>(QStringLiteral("Label4")).size(), 3);
    // The status line's name: the main window's own label, outside the
    // work area.
    QLabel* status = nullptr;
    for (QLabel* label : main->findChildren<QLabel*>(QStringLiteral("Label4")))
        if (!main->mdiArea()->isAncestorOf(label)) status = label;
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->text(), "Azienda di prova");
    // What a search by name of every window would take for it.
    EXPECT_NE(main->findChild<QLabel*>(QStringLiteral("Label4")), status);
    std::map<QLabel*, QString> captions;
    for (QLabel* label : main->mdiArea()->findChildren<QLabel*>()) captions[label] = label->text();

    QPointer<REGDATI> data = new REGDATI;
    data->setAttribute(Qt::WA_DeleteOnClose);
    data->show();
    auto* name = data->findChild<QLineEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Azienda di prova Srl"));
    QTest::mouseClick(data->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(data.isNull()) << "the company data were not saved";

    EXPECT_EQ(status->text(), "Azienda di prova Srl");
    EXPECT_EQ(main->ShownCompanyName(), "Azienda di prova Srl");
    for (QLabel* label : main->mdiArea()->findChildren<QLabel*>()) {
        if (!captions.count(label)) continue;
        EXPECT_EQ(label->text(), captions[label])
            << label->objectName().toStdString() << " of " << label->parentWidget()->objectName().toStdString();
    }
    main->mdiArea()->closeAllSubWindows();
    Settle();
}
