#pragma once
// The operator's typing in the program's windows, for the tests that drive
// them on the sample company: finding controls by name, entering a field,
// typing over it, typing a date, leaving for another program and back, and
// the first steps of a document and of a first-note entry.
#include "control_element.h"
#include "program_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "archive/DocumentRecord.h"
#include "common/EntryWidgets.h"
#include "company_archives.h"
#include "documents/EMDOC.h"

namespace window_typing {

template <class T = QWidget>
T* Named(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Element `index` of the control array `name` (the rows of a grid).
template <class T = QLineEdit>
T* Row(QWidget* w, const char* name, int index)
{
    return testsupport::ControlElement<T>(w, name, index);
}

// Lets queued events and deferred deletions run.
inline void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The operator puts the cursor into the field (a field left behind may send
// it elsewhere as it is left: then once more).
// Opens the window of the menu key `key` through the dispatcher, as the
// menu does, and brings it forward.
inline QWidget* OpenWindow(const char* key)
{
    EXPECT_TRUE(Dispatcher::Open(QString::fromLatin1(key)));
    Settle();
    QWidget* w = Dispatcher::Instance(Dispatcher::WindowNameOf(QString::fromLatin1(key)));
    EXPECT_NE(w, nullptr) << key;
    if (w) {
        w->activateWindow();
        Settle();
    }
    return w;
}

inline void Enter(QWidget* field, Qt::FocusReason reason = Qt::TabFocusReason)
{
    for (int i = 0; i < 3 && QApplication::focusWidget() != field; ++i) {
        field->setFocus(reason);
        Settle();
    }
    ASSERT_EQ(QApplication::focusWidget(), field) << field->objectName().toStdString();
}

// Types over what the field holds; the cursor stays in it.
inline void TypeOver(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    ASSERT_NO_FATAL_FAILURE(Enter(field));
    field->selectAll();
    QTest::keyClicks(field, text);
    Settle();
}

// Types over what the field holds and leaves it with Tab.
inline void TypeTab(QLineEdit* field, const QString& text)
{
    ASSERT_NO_FATAL_FAILURE(TypeOver(field, text));
    QTest::keyClick(field, Qt::Key_Tab);
    Settle();
}

// A masked date typed as its digits from its first position.
inline void TypeDate(QLineEdit* field, const QDate& date)
{
    ASSERT_NE(field, nullptr);
    ASSERT_NO_FATAL_FAILURE(Enter(field));
    field->home(false);
    QTest::keyClicks(field, date.toString(QStringLiteral("ddMMyyyy")));
    QTest::keyClick(field, Qt::Key_Tab);
    Settle();
}

// The operator goes to another program and comes back to the window.
inline void AwayAndBack(QWidget* window)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Altro programma"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    Settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.close();
    window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    Settle();
}

inline QString Refusal(const char* text)
{
    return QStringLiteral("\"%1\" non è un importo: la virgola precede i decimali e il punto separa solo le "
                          "migliaia, a gruppi di tre cifre (1.234,56).")
        .arg(QLatin1String(text));
}

inline QDate Day(int day, int month) { return QDate(QDate::currentDate().year(), month, day); }

inline QString Text(QWidget* w, const char* name)
{
    auto* edit = Named<QLineEdit>(w, name);
    return edit ? edit->text() : QString();
}

// ------------------------------------------------------------- the windows

// The head of a document of the issue window: its kind, date and customer,
// and its rows shown.
inline void StartDocument(QWidget* w, int kind, const char* customer)
{
    auto* option = Row<QRadioButton>(w, "Option1", kind);
    ASSERT_NE(option, nullptr);
    option->click();
    ASSERT_NO_FATAL_FAILURE(Enter(Named(w, "Text1")));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Named<QLineEdit>(w, "text2"), Day(10, 3)));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text7"), QString::fromUtf8(customer)));
    Named<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Settle();
}

// A document of the issue window: its kind, customer, date and first row.
inline void FillDocument(QWidget* w, int kind, const char* customer, const char* quantity, const char* price)
{
    ASSERT_NO_FATAL_FAILURE(StartDocument(w, kind, customer));
    ASSERT_NO_FATAL_FAILURE(TypeOver(Row(w, "Codice", 1), QStringLiteral("A001")));
    ASSERT_NO_FATAL_FAILURE(TypeOver(Row(w, "Quantita", 1), QLatin1String(quantity)));
    ASSERT_NO_FATAL_FAILURE(TypeOver(Row(w, "prezzo", 1), QString::fromUtf8(price)));
}

inline DocumentRecord RegisteredDocument(QWidget* w)
{
    const QString id = static_cast<EMDOC*>(w)->lastDocumentKey();
    EXPECT_FALSE(id.isEmpty()) << "not registered";
    const auto documents = testsupport::ReadRecords<DocumentRecord>("xx");
    const auto it = documents.find(id.toStdString());
    EXPECT_NE(it, documents.end()) << id.toStdString();
    return it == documents.end() ? DocumentRecord{} : it->second;
}

// A first-note entry of one line at 22 %: 100,00 + 22,00.
inline void FillEntry(QWidget* w, const char* party, const char* account)
{
    const QDate day = Day(10, 3);
    ASSERT_NO_FATAL_FAILURE(TypeDate(Named<QLineEdit>(w, "Text1"), day));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text2"), QStringLiteral("77")));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Named<QLineEdit>(w, "text3"), day));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text5"), QString::fromUtf8(party)));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Row(w, "controp", 0), QString::fromUtf8(account)));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Row(w, "imponibile", 0), QStringLiteral("100")));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Row(w, "codiva", 0), QStringLiteral("22")));
    ASSERT_EQ(Text(w, "text6"), QStringLiteral("122,00"));
}

// A cash movement in of `amount` on 10/03.
inline void FillCashMovement(QWidget* w, const char* amount)
{
    Named<QComboBox>(w, "Combo1")->setEditText(QStringLiteral("Cassa contante"));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Named<QLineEdit>(w, "Text1"), Day(10, 3)));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text3"), QLatin1String(amount)));
}

// A manual due date of Bianchi Mario, document 5 of 10/03, of `amount`
// due on 10/04.
inline void FillManualDueDate(QWidget* w, const char* amount)
{
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "Text1"), QStringLiteral("Bianchi Mario")));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text2"), QStringLiteral("5")));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Named<QLineEdit>(w, "text3"), Day(10, 3)));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text4"), QLatin1String(amount)));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Named<QLineEdit>(w, "text5"), Day(10, 4)));
}

// A fixed asset "Furgone di prova" bought on 15/03 for 20.000,00, 5.000,00
// already depreciated, at 20 %.
inline void FillFixedAsset(QWidget* w)
{
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "Text1"), QStringLiteral("Furgone di prova")));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Named<QLineEdit>(w, "text4"), Day(15, 3)));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text6"), QStringLiteral("20000")));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text7"), QStringLiteral("5000")));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text9"), QStringLiteral("20")));
}

}  // namespace window_typing
