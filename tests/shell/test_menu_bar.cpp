// The menu bar: every menu, submenu, separator and command with its key and
// caption, in order; the point-of-sale item; access keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include <functional>

#include "shell/MenuBar.h"

namespace {

// Builds the menu bar and compares it, entry by entry, with a literal table of keys and captions.
// Expected() holds that table, ExpectedItems() spells a table entry as strings, and Encode() with
// MenuItems() spells a live QMenu the same way, so a difference shows up as two readable lists. A
// second part checks the access keys: AccessLetter() reads the marked letter, and
// MostDistinctKeys() works out how many different letters the captions of a menu could supply,
// which the real number of keys must equal. The last tests press keys on an open menu and try
// WithAccessKey() alone. A new menu command means changing the table and the totals in the tests
// together.
struct ExpectedMenu {
    const char* key;
    // Empty for a submenu. The tree test uses this to leave submenus out of the list for the bar;
    // their caption is checked through the ">key=caption" opener in the parent menu.
    const char* caption;
    // The order counts, since the lists are compared as sequences. An opener names the key of
    // another entry in the table, so ">mls2=..." in "ml" needs an entry "mls2" of its own.
    std::vector<const char*> items;  // "key=caption", "-" separator, ">submenu=caption" opener
};

// The menu tree as the operator sees it, without the point-of-sale item.
const std::vector<ExpectedMenu>& Expected()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid for
    // the whole run.
    static const std::vector<ExpectedMenu> menus = {
    {"ma", "Azienda", {
        "a1=Scelta azienda", "-", "a2=Nuova azienda", "-", "a3=Dati aziendali",
    }},
    {"mb", "Registrazioni", {
        "b1=Fattura vendita", "b2=Fattura vendita senza indicazione conto", "b3=Fattura acquisto",
        "b4=Fattura acquisto senza indicazione conto", "b3x=Fattura acquisto reverse charge",
        "b3y=Fattura acquisto intracomunitaria", "b5=Corrispettivo", "b6=Nota credito cliente",
        "b7=Nota credito fornitore", "b8=Importi fuori iva", "b8a=Visualizzazione registrazioni",
        "b9=Revisione e annullamento",
    }},
    {"mc", "Contabilità", {
        "c1=Scheda contabile", "c2=Riepilogo costi e ricavi", "c3=Riepilogo generale",
        "c3a=Progressivi contabili", ">mcs1=Beni ammortizzabili",
    }},
    {"mcs1", "", {
        "sc1=Registrazione", "sc2=Variazione", "sc3=Visualizzazione", "sc4=Annullamento",
        "sc5=Stampa schede", "sc6=Ammortamento", "sc7=Annullamento ammortamento", "sc8=Riepilogo",
        "sc9=Elenco", "sc10=Piano amm. manuale", "sc11=Dismissione",
    }},
    {"md", "Piano conti", {
        "d1=Registrazione", "d2=Variazione", "d3=Visualizzazione", "d4=Annullamento", "d5=Stampa",
        "d6=Struttura piano dei conti",
    }},
    {"me", "Iva", {
        "e1=Registrazione tabella", "e2=Visualizzazione tabella", "e3=Registro iva vendite",
        "e4=Registro iva acquisti", "e5=Registro iva corrispettivi", "e6=Liquidazione",
        "e7=Liquidazione annuale", "e8=Situazione iva", "e9=Riepilogo corrispettivi",
        "e10=Registraz. credito anno prec.", "e13=Variazione numero protocollo",
        "e14=Variazione saldo liquidazione", "e12=Comunicazione Operazioni IVA Spesometro",
    }},
    {"mf", "Scadenzari", {
        "f1=Registrazione", "f2=Variazione", "f3=Visualizzazione", "f4=Stampa",
        "f5=Registrazione pagamento",
    }},
    {"mg", "Clienti", {
        "g1=Visualizzazione", "g2=Registrazione", "g3=Variazione", "g4=Stampa parametrica",
        "g5=Lettere sollecito pagamenti", "g5x=Ricerca cliente",
    }},
    {"mh", "Fornitori", {
        "h1=Visualizzazione", "h2=Registrazione", "h3=Variazione", "h4=Stampa parametrica",
        "h5x=Ricerca fornitore",
    }},
    {"mi", "Cassa e c/c", {
        "o1=Registrazione movimenti", "o1a=Registrazione giroconto  c/c e cassa contante",
        "o2=Visualizzazione movimenti", "o3=Stampa movimenti", "o4=Registrazione conto corrente",
        "o5=Visualizzazione conto corrente", "o6=Variazione conto corrente",
        "o7=Annullamento conto corrente", "o8=Situazione c/c e cassa contante",
        "o9=Visualizzazione movimenti cassa", "o10=Stampa movimenti cassa",
        "o11=Annullamento movimenti",
    }},
    {"ml", "Magazzino", {
        "p1=Visualizzazione", "p2=Registrazione", "p3=Variazione", "p4=Annullamento",
        "p5=Elenco articoli", "p6=Registrazione movimenti", "p7=Registrazione veloce scarico",
        "p8=Visualizz. movimenti", "p9=Stampa movimenti", "p10=Annullamento movimenti",
        "p11=Registraz. esistenza iniziale", "p12=Registraz. scorta minima",
        "p13=Variaz. prezzo acquisto", "p14=Stampa parametrica", "p15=Stampa fuori scorta",
        "p16=Stampa situazione magazzino", "p17=Stampa inventario", "p18=Ricostruzione magazzino",
        "-", ">mls2=Gestione listini", ">mls3=Statistiche",
    }},
    {"mls2", "", {
        "sl1a=Variazione prezzo", "sl2a=Stampa listino", "sl3a=Aggiorna listino",
        "sl4a=Stampa listino calcolato", "sl5a=Copia listino",
    }},
    {"mls3", "", {
        "sl1b=Venduto per articolo", "sl2b=Venduto per cliente",
        "sl6b=Venduto articoli per cliente", "sl7b=Venduto per periodo",
        "sl8b=Acquistato per articolo", "sl9b=Acquistato per fornitore",
        "sl10b=Movimenti di magazzino nel foglio elettronico",
    }},
    {"mp", "Documenti", {
        "q1=Emissione", "q2=Emissione da doc. precedente", "q3=Visualizzazione", "q4=Revisione",
        "q5=Ristampa", "q5a=Elenco", "q6=Fattura riepilogativa", "q7=Annullamento",
        "q8=Documenti sospesi", "q9=Documento scarico interno/ric.fiscale",
        "q10=Revisione docum. scarico interno/ric. fiscale",
        "q11=Riepilogo documenti scarico interno/ric. fiscale",
        "q12=Registrazione offerta di vendita", "q12x=Invio fatture per Email",
        "q17y=Fattura elettronica Pubblica Amministrazione",
    }},
    {"mv", "Varie", {
        "v1=Agenda", "v2=Cambio password", "v3=Condizioni pagamento", "v3a=Etichette",
        "v3b=Foglio elettronico", "v6x=Invio Email", "v6=Notes", "v4=Numerazione fogli",
        "v5=Parametri", "v9=Rubrica", "v12=Ricostruzione indici", "-",
        "v12a=Registrazione immagine", "v12b=Visualizzazione immagine", "-", "v13=Copia archivi",
        "v14=Cancellazione archivi", "v15=Duplica archivi", "-", "v16=Backup archivi",
        "v17=Ripristino archivi", "-", ">mvs1=Gestione fine/inizio anno", ">mvs2=Moduli",
    }},
    {"mvs1", "", {
        "sv1=Apertura archivi nuovo anno", "sv2=Trasferimento scadenzario",
        "sv3=Trasferimento documenti",
    }},
    {"mvs2", "", {
        "sva1=Registrazione modulo (tipo1)", "sva2=Registrazione modulo (tipo 2)",
        "sva3=Scelta modulo", "sva4=Stampa tracciato (tipo 1)",
    }},
    {"mz", "?", {
        "z1=Guida - Informazioni su ...",
    }},
    };
    return menus;
}

QString Encode(QAction* action)
{
    // A separator is recognised before anything else because it has neither key nor caption;
    // further down it would come out as "=".
    if (action->isSeparator())
        return QStringLiteral("-");
    // An opener carries no data, so its key is taken from the submenu's object name. Read as a
    // command, the opener of "mvs2" would give "=Moduli" in place of ">mvs2=Moduli".
    if (action->menu())
        return QStringLiteral(">") + action->menu()->objectName() + QStringLiteral("=") +
               action->property("caption").toString();
    return action->data().toString() + QStringLiteral("=") + action->property("caption").toString();
}

QStringList MenuItems(QMenu* menu)
{
    QStringList items;
    // QMenu returns its actions in display order, which is what makes the comparison with the
    // table a check of order as well as content.
    for (QAction* action : menu->actions())
        items << Encode(action);
    return items;
}

QStringList ExpectedItems(const ExpectedMenu& menu)
{
    QStringList items;
    for (const char* item : menu.items)
        items << QString::fromUtf8(item);
    return items;
}

}  // namespace

TEST(MenuBar, TreeHasEveryMenuItemAndCaptionInOrder)
{
    QMenuBar bar;
    // Without the point-of-sale component, to match the table, which leaves that item out.
    BuildMenuBar(&bar, false);

    // The thirteen menus on the bar, in order, with their captions.
    QStringList barKeys, expectedBarKeys;
    for (QAction* action : bar.actions()) {
        barKeys << action->menu()->objectName() + "=" + action->menu()->property("caption").toString();
        // The shown text is the caption plus the "&" marker, so removing the marker must give the
        // caption back: "&?" becomes "?".
        EXPECT_EQ(QString(action->text()).remove('&'), action->menu()->property("caption").toString());
    }
    for (const ExpectedMenu& menu : Expected()) {
        // Of the eighteen entries in the table, five are submenus with an empty caption; the other
        // thirteen belong on the bar.
        if (menu.caption[0] != '\0')
            expectedBarKeys << QString::fromUtf8(menu.key) + "=" + QString::fromUtf8(menu.caption);
    }
    EXPECT_EQ(barKeys, expectedBarKeys);
    EXPECT_EQ(barKeys.size(), 13);

    for (const ExpectedMenu& menu : Expected()) {
        // findChild searches the whole tree below the bar, so submenus are found by their key in
        // the same way as the menus on the bar.
        auto* qmenu = bar.findChild<QMenu*>(QString::fromLatin1(menu.key));
        // Stops here on a missing menu, because MenuItems() would follow the null pointer.
        ASSERT_NE(qmenu, nullptr) << menu.key;
        EXPECT_EQ(MenuItems(qmenu), ExpectedItems(menu)) << menu.key;
    }

    // Commands carry their key as objectName and data, and their caption
    // (less the access key) as text; separators and openers carry no key.
    int commands = 0, separators = 0, openers = 0;
    QSet<QString> keys;
    // The search is recursive, so the totals cover the bar's menus and their submenus. An opener
    // is counted in its parent, and the items behind it when the loop reaches the submenu itself.
    for (QMenu* menu : bar.findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                ++separators;
                EXPECT_TRUE(action->data().toString().isEmpty());
            } else if (action->menu()) {
                ++openers;
                EXPECT_TRUE(action->data().toString().isEmpty());
            } else {
                ++commands;
                // Object name and data hold the same key, so code may look a command up by either
                // one.
                EXPECT_EQ(action->objectName(), action->data().toString());
                EXPECT_EQ(QString(action->text()).remove('&'), action->property("caption").toString());
                keys.insert(action->data().toString());
            }
        }
    }
    EXPECT_EQ(commands, 148);
    // A set drops duplicates: as many keys as commands means no two commands share a key. Were one
    // key used twice, this would be 147 against 148 commands.
    EXPECT_EQ(keys.size(), 148);
    EXPECT_EQ(separators, 7);
    EXPECT_EQ(openers, 5);
    // The key list comes from a separate function, so it is checked against the number of commands
    // counted in the built menus.
    EXPECT_EQ(MenuCommandKeys(false).size(), 148);
}

TEST(MenuBar, PointOfSaleItemOnlyWithTheComponent)
{
    // The value without the component is tested too, so the extra item can neither go missing nor
    // turn up where it does not belong.
    for (bool present : {false, true}) {
        QMenuBar bar;
        BuildMenuBar(&bar, present);
        auto* moduli = bar.findChild<QMenu*>("mvs2");
        ASSERT_NE(moduli, nullptr);
        QStringList expected = {"sva1=Registrazione modulo (tipo1)", "sva2=Registrazione modulo (tipo 2)",
                                "sva3=Scelta modulo", "sva4=Stampa tracciato (tipo 1)"};
        // The item comes last in "mvs2" and is the one command added, which takes the total from
        // 148 to 149.
        if (present)
            expected << "sva5xxx=Modulo stampante POS";
        EXPECT_EQ(MenuItems(moduli), expected) << present;
        EXPECT_EQ(MenuCommandKeys(present).size(), present ? 149 : 148);
    }
}

namespace {

// The letter marked by "&" in a menu text, upper case; null without one, or
// when no letter follows it.
QChar AccessLetter(const QString& text)
{
    // "V&ariazione" gives "A". "&?" gives a null QChar because "?" is no letter, and so does a
    // text that ends in "&", where the size check keeps the index inside the string.
    const qsizetype at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() && text[at + 1].isLetter() ? text[at + 1].toUpper() : QChar();
}

// The most items of a menu that can each have a letter of their own caption,
// no two the same (a largest matching of items to letters).
int MostDistinctKeys(const QStringList& captions)
{
    // One set per caption, at the caption's own position; `place` uses that position as the item
    // number.
    std::vector<QSet<QChar>> letters;
    for (const QString& caption : captions) {
        QSet<QChar> own;
        // Case is folded and blanks, digits and punctuation are dropped, so "Iva" offers I, V and
        // A. A letter that occurs twice counts once.
        for (QChar c : caption)
            if (c.isLetter()) own.insert(c.toUpper());
        letters.push_back(own);
    }
    // Letter to the item that holds it at the moment. An entry may pass to another item later, but
    // a letter once held stays held.
    QHash<QChar, int> holder;
    // Tries to give `item` a letter, moving earlier items if need be. With captions "AB" and "A",
    // if the first item took A, the second asks for A, the first is moved to B, and both are
    // placed. It is a std::function because it calls itself.
    std::function<bool(int, QSet<QChar>&)> place = [&](int item, QSet<QChar>& seen) {
        for (QChar c : letters[item]) {
            // A letter is tried once per search; without this, two items wanting the same letters
            // would call each other without end.
            if (seen.contains(c)) continue;
            seen.insert(c);
            // The recursive call moves the present holder to some other letter first. The entry is
            // overwritten only after that succeeds, so a failed search leaves the assignments as
            // they were.
            if (!holder.contains(c) || place(holder[c], seen)) {
                holder[c] = item;
                return true;
            }
        }
        return false;
    };
    int placed = 0;
    for (int i = 0; i < int(captions.size()); ++i) {
        // Starts empty for each item: a letter that led nowhere for one item may be within reach
        // for the next, after letters have moved.
        QSet<QChar> seen;
        placed += place(i, seen) ? 1 : 0;
    }
    return placed;
}

}  // namespace

// Every menu on the bar, and every command and opener of every menu and
// submenu, has an access key (for the items a letter of the caption); within a menu the
// keys are all different, but where the captions hold fewer letters than
// items: "Magazzino" has twenty items and nineteen letters among them, and
// only "Ricostruzione magazzino" shares its key, with "Registraz. esistenza
// iniziale".
TEST(MenuBar, EveryItemHasAnAccessKeyUniqueWhereTheLettersAllow)
{
    // With the component, "mvs2" has one more item that needs a letter, so both forms of the bar
    // are checked.
    for (bool pos : {false, true}) {
        SCOPED_TRACE(pos);
        QMenuBar bar;
        BuildMenuBar(&bar, pos);
        // On the bar: "&?" keys the help menu.
        QSet<QChar> onBar;
        for (QAction* action : bar.actions()) {
            const qsizetype at = action->text().indexOf('&');
            // The character is read directly, not through AccessLetter(), which would return null
            // for the "?" of the help menu.
            const QChar key = at >= 0 && at + 1 < action->text().size() ? action->text()[at + 1].toUpper() : QChar();
            ASSERT_FALSE(key.isNull()) << action->text().toStdString();
            EXPECT_FALSE(onBar.contains(key)) << action->text().toStdString();
            onBar.insert(key);
        }
        int items = 0;
        for (QMenu* menu : bar.findChildren<QMenu*>()) {
            const std::string name = menu->objectName().toStdString();
            QStringList captions;
            // Captions grouped by their access letter. The number of entries is the number of
            // different keys in the menu, and an entry with two captions is a shared key.
            QHash<QChar, QStringList> byKey;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                ++items;
                const QChar key = AccessLetter(action->text());
                EXPECT_FALSE(key.isNull()) << name << " " << action->text().toStdString();
                // Exactly one marker: Qt reads "&&" as a literal ampersand, and a second marker
                // would make the key ambiguous.
                EXPECT_EQ(action->text().count('&'), 1) << name << " " << action->text().toStdString();
                captions << action->property("caption").toString();
                byKey[key] << action->property("caption").toString();
            }
            const int most = MostDistinctKeys(captions);
            // Equality with the largest matching means keys are shared no more than the captions
            // force. A menu with enough letters must therefore have no shared key at all.
            EXPECT_EQ(byKey.size(), most) << name;
            if (menu->objectName() == "ml") {
                EXPECT_EQ(captions.size(), 20);
                EXPECT_EQ(most, 19);  // the letters do not allow twenty
                // Listed in menu order, which is also the order in which repeated presses of the
                // key visit the two items.
                EXPECT_EQ(byKey.value('G'), QStringList({"Registraz. esistenza iniziale", "Ricostruzione magazzino"}));
            } else {
                // Every other menu has enough letters for all its items, so together with the
                // comparison above its keys are proved different.
                EXPECT_EQ(most, captions.size()) << name;
            }
        }
        // 148 commands and 5 openers make 153; the point-of-sale item makes 154.
        EXPECT_EQ(items, pos ? 154 : 153);
    }
}

// The keys of "Magazzino": the two commands that had none took "p" (left by
// "Variaz. prezzo acquisto", which took the menu's only "q") and a shared
// "g"; every other item keeps the key it had.
TEST(MenuBar, WarehouseMenuKeys)
{
    QMenuBar bar;
    BuildMenuBar(&bar, false);
    auto* menu = bar.findChild<QMenu*>("ml");
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    // Eighteen commands and two openers, with the marker in its exact place. A caption added or
    // changed in this menu can shift the letters of later items, which shows here.
    EXPECT_EQ(texts, QStringList({"&Visualizzazione", "&Registrazione", "V&ariazione", "A&nnullamento",
                                  "&Elenco articoli", "Registrazione &movimenti", "Registrazione veloce &scarico",
                                  "V&isualizz. movimenti", "S&tampa movimenti", "Ann&ullamento movimenti",
                                  "Re&gistraz. esistenza iniziale", "Registra&z. scorta minima",
                                  "Variaz. prezzo ac&quisto", "Stampa parametri&ca", "Stampa &fuori scorta",
                                  "Stampa situazi&one magazzino", "Stam&pa inventario", "Ricostruzione ma&gazzino",
                                  "Gestione &listini", "Statistic&he"}));
}

// A key two items share moves between them, and Enter chooses the one it
// stands on: "g" in "Magazzino" reaches "Ricostruzione magazzino" without
// starting "Registraz. esistenza iniziale".
TEST(MenuBar, ASharedKeyMovesBetweenItsItems)
{
    QMenuBar bar;
    BuildMenuBar(&bar, false);
    auto* menu = bar.findChild<QMenu*>("ml");
    ASSERT_NE(menu, nullptr);
    QStringList triggered;
    // Records the object name of whatever the menu starts, so moving the highlight can be told
    // apart from running a command.
    QObject::connect(menu, &QMenu::triggered, [&](QAction* a) { triggered << a->objectName(); });
    // popup() returns at once, where exec() would block until the menu closed; the events are then
    // processed so that the menu is on screen before keys arrive.
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    QTest::keyClick(menu, Qt::Key_G);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->objectName(), "p11");
    // The same key again moves on to the next item that shares it, from "p11" to "p18", still
    // without starting either.
    QTest::keyClick(menu, Qt::Key_G);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->objectName(), "p18");
    EXPECT_TRUE(triggered.isEmpty());
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(triggered, QStringList({"p18"}));
    // A key of one item chooses it at once.
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    // "P" belongs to "Stam&pa inventario" alone, so it starts "p17" without Enter. The menu had to
    // be opened again because choosing "p18" closed it.
    QTest::keyClick(menu, Qt::Key_P);
    EXPECT_EQ(triggered, QStringList({"p18", "p17"}));
    menu->close();
}

TEST(MenuBar, AccessKeyPrefersWordStarts)
{
    // Carries the letters used so far from call to call, as within one menu, so the order of the
    // three calls matters.
    QString taken;
    EXPECT_EQ(WithAccessKey("Registrazione", &taken), "&Registrazione");
    // R is taken, and the start of the second word is preferred to the nearer free letter E.
    EXPECT_EQ(WithAccessKey("Registrazione pagamento", &taken), "Registrazione &pagamento");
    // The only word start, R, is taken, so the next free letter inside the word is used.
    EXPECT_EQ(WithAccessKey("Riepilogo", &taken), "R&iepilogo");
    EXPECT_EQ(taken, "RPI");
}
