/*
 * Holds the menu tree as one flat table and turns it into a Qt menu bar with access keys. MenuTree
 * copies the table and drops the item of the print module where that component is absent;
 * MenuCommandKeys and BuildMenuBar both read that filtered copy, so the key list and the bar
 * agree. BuildMenuBar creates the menus first and fills them second, joining each opener to its
 * submenu by key. While a menu is filled, one string collects the letters in use, and
 * WithAccessKey picks the next free letter and adds it there.
 */
#include "shell/MenuBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

namespace {

// Access keys of the menus on the bar (unique along the bar).
const QHash<QString, QString>& BarCaptions()
{
    // Indexed by the menu keys of FullTree. A bar menu without an entry here falls back to its
    // plain caption and so has no access key. The letter need not be the first: "C&lienti" takes
    // "l" because "Contabilità" has the "c".
    static const QHash<QString, QString> captions = {
        {"ma", "&Azienda"},     {"mb", "&Registrazioni"}, {"mc", "&Contabilità"},
        {"md", "&Piano conti"}, {"me", "&Iva"},           {"mf", "&Scadenzari"},
        {"mg", "C&lienti"},     {"mh", "&Fornitori"},     {"mi", "Cassa &e c/c"},
        {"ml", "&Magazzino"},   {"mp", "&Documenti"},     {"mv", "&Varie"},
        {"mz", "&?"},
    };
    return captions;
}

// Access keys chosen by hand, where a menu holds more items than the letters
// of their captions can key one by one: the twenty items of "Magazzino" have
// nineteen letters among them, and "Stampa inventario" and "Ricostruzione
// magazzino" found every letter of theirs taken. "Variaz. prezzo acquisto"
// takes the menu's one "q" and leaves its "p" to "Stampa inventario";
// "Ricostruzione magazzino" shares "g" with "Registraz. esistenza iniziale",
// a command of the year's start: a shared key moves between its two items
// and Enter chooses, as in any menu whose letters run out. These letters are
// kept for their items; the other items take theirs around them
// (WithAccessKey), in order.
const QHash<QString, QString>& ChosenAccessKeys()
{
    // Indexed by command key. The text here is what the menu shows, so apart from the "&" it has
    // to match the caption in FullTree, which is still stored as the action's "caption" property.
    // Each text needs a letter after its "&", since BuildMenuBar reads that character. Command
    // items alone look their text up here; openers carry no key and get their letter from
    // WithAccessKey.
    static const QHash<QString, QString> chosen = {
        {"p11", "Re&gistraz. esistenza iniziale"},
        {"p13", "Variaz. prezzo ac&quisto"},
        {"p17", "Stam&pa inventario"},
        {"p18", "Ricostruzione ma&gazzino"},
    };
    return chosen;
}

// The order of the table is the order on screen: bar menus from left to right, items from top to
// bottom. Submenus stand beside the bar menus as entries of their own, with the submenu flag set
// and no caption, because their title comes from the item that opens them. A new submenu therefore
// needs two things: its own entry, and an Opener item whose last field is that entry's key.
const std::vector<MenuDef>& FullTree()
{
    // Each item gives its kind, caption, command key and submenu key; a Command fills the third
    // field, an Opener the fourth, a Separator neither. Keys are names and not positions: "e12"
    // stands after "e14", so moving an item must not renumber it.
    static const std::vector<MenuDef> tree = {
    // Menu ma
    {"ma", "Azienda", false, {
        {MenuItemKind::Command, "Scelta azienda", "a1", ""},
        {MenuItemKind::Separator, "", "", ""},
        {MenuItemKind::Command, "Nuova azienda", "a2", ""},
        {MenuItemKind::Separator, "", "", ""},
        {MenuItemKind::Command, "Dati aziendali", "a3", ""},
    }},
    // Menu mb
    {"mb", "Registrazioni", false, {
        {MenuItemKind::Command, "Fattura vendita", "b1", ""},
        {MenuItemKind::Command, "Fattura vendita senza indicazione conto", "b2", ""},
        {MenuItemKind::Command, "Fattura acquisto", "b3", ""},
        {MenuItemKind::Command, "Fattura acquisto senza indicazione conto", "b4", ""},
        {MenuItemKind::Command, "Fattura acquisto reverse charge", "b3x", ""},
        {MenuItemKind::Command, "Fattura acquisto intracomunitaria", "b3y", ""},
        {MenuItemKind::Command, "Corrispettivo", "b5", ""},
        {MenuItemKind::Command, "Nota credito cliente", "b6", ""},
        {MenuItemKind::Command, "Nota credito fornitore", "b7", ""},
        {MenuItemKind::Command, "Importi fuori iva", "b8", ""},
        {MenuItemKind::Command, "Visualizzazione registrazioni", "b8a", ""},
        {MenuItemKind::Command, "Revisione e annullamento", "b9", ""},
    }},
    // Menu mc
    {"mc", "Contabilità", false, {
        {MenuItemKind::Command, "Scheda contabile", "c1", ""},
        {MenuItemKind::Command, "Riepilogo costi e ricavi", "c2", ""},
        {MenuItemKind::Command, "Riepilogo generale", "c3", ""},
        {MenuItemKind::Command, "Progressivi contabili", "c3a", ""},
        {MenuItemKind::Opener, "Beni ammortizzabili", "", "mcs1"},
    }},
    // Submenu mcs1
    {"mcs1", "", true, {
        {MenuItemKind::Command, "Registrazione", "sc1", ""},
        {MenuItemKind::Command, "Variazione", "sc2", ""},
        {MenuItemKind::Command, "Visualizzazione", "sc3", ""},
        {MenuItemKind::Command, "Annullamento", "sc4", ""},
        {MenuItemKind::Command, "Stampa schede", "sc5", ""},
        {MenuItemKind::Command, "Ammortamento", "sc6", ""},
        {MenuItemKind::Command, "Annullamento ammortamento", "sc7", ""},
        {MenuItemKind::Command, "Riepilogo", "sc8", ""},
        {MenuItemKind::Command, "Elenco", "sc9", ""},
        {MenuItemKind::Command, "Piano amm. manuale", "sc10", ""},
        {MenuItemKind::Command, "Dismissione", "sc11", ""},
    }},
    // Menu md
    {"md", "Piano conti", false, {
        {MenuItemKind::Command, "Registrazione", "d1", ""},
        {MenuItemKind::Command, "Variazione", "d2", ""},
        {MenuItemKind::Command, "Visualizzazione", "d3", ""},
        {MenuItemKind::Command, "Annullamento", "d4", ""},
        {MenuItemKind::Command, "Stampa", "d5", ""},
        {MenuItemKind::Command, "Struttura piano dei conti", "d6", ""},
    }},
    // Menu me
    {"me", "Iva", false, {
        {MenuItemKind::Command, "Registrazione tabella", "e1", ""},
        {MenuItemKind::Command, "Visualizzazione tabella", "e2", ""},
        {MenuItemKind::Command, "Registro iva vendite", "e3", ""},
        {MenuItemKind::Command, "Registro iva acquisti", "e4", ""},
        {MenuItemKind::Command, "Registro iva corrispettivi", "e5", ""},
        {MenuItemKind::Command, "Liquidazione", "e6", ""},
        {MenuItemKind::Command, "Liquidazione annuale", "e7", ""},
        {MenuItemKind::Command, "Situazione iva", "e8", ""},
        {MenuItemKind::Command, "Riepilogo corrispettivi", "e9", ""},
        {MenuItemKind::Command, "Registraz. credito anno prec.", "e10", ""},
        {MenuItemKind::Command, "Variazione numero protocollo", "e13", ""},
        {MenuItemKind::Command, "Variazione saldo liquidazione", "e14", ""},
        {MenuItemKind::Command, "Comunicazione Operazioni IVA Spesometro", "e12", ""},
    }},
    // Menu mf
    {"mf", "Scadenzari", false, {
        {MenuItemKind::Command, "Registrazione", "f1", ""},
        {MenuItemKind::Command, "Variazione", "f2", ""},
        {MenuItemKind::Command, "Visualizzazione", "f3", ""},
        {MenuItemKind::Command, "Stampa", "f4", ""},
        {MenuItemKind::Command, "Registrazione pagamento", "f5", ""},
    }},
    // Menu mg
    {"mg", "Clienti", false, {
        {MenuItemKind::Command, "Visualizzazione", "g1", ""},
        {MenuItemKind::Command, "Registrazione", "g2", ""},
        {MenuItemKind::Command, "Variazione", "g3", ""},
        {MenuItemKind::Command, "Stampa parametrica", "g4", ""},
        {MenuItemKind::Command, "Lettere sollecito pagamenti", "g5", ""},
        {MenuItemKind::Command, "Ricerca cliente", "g5x", ""},
    }},
    // Menu mh
    {"mh", "Fornitori", false, {
        {MenuItemKind::Command, "Visualizzazione", "h1", ""},
        {MenuItemKind::Command, "Registrazione", "h2", ""},
        {MenuItemKind::Command, "Variazione", "h3", ""},
        {MenuItemKind::Command, "Stampa parametrica", "h4", ""},
        {MenuItemKind::Command, "Ricerca fornitore", "h5x", ""},
    }},
    // Menu mi
    {"mi", "Cassa e c/c", false, {
        {MenuItemKind::Command, "Registrazione movimenti", "o1", ""},
        {MenuItemKind::Command, "Registrazione giroconto  c/c e cassa contante", "o1a", ""},
        {MenuItemKind::Command, "Visualizzazione movimenti", "o2", ""},
        {MenuItemKind::Command, "Stampa movimenti", "o3", ""},
        {MenuItemKind::Command, "Registrazione conto corrente", "o4", ""},
        {MenuItemKind::Command, "Visualizzazione conto corrente", "o5", ""},
        {MenuItemKind::Command, "Variazione conto corrente", "o6", ""},
        {MenuItemKind::Command, "Annullamento conto corrente", "o7", ""},
        {MenuItemKind::Command, "Situazione c/c e cassa contante", "o8", ""},
        {MenuItemKind::Command, "Visualizzazione movimenti cassa", "o9", ""},
        {MenuItemKind::Command, "Stampa movimenti cassa", "o10", ""},
        {MenuItemKind::Command, "Annullamento movimenti", "o11", ""},
    }},
    // Menu ml
    {"ml", "Magazzino", false, {
        {MenuItemKind::Command, "Visualizzazione", "p1", ""},
        {MenuItemKind::Command, "Registrazione", "p2", ""},
        {MenuItemKind::Command, "Variazione", "p3", ""},
        {MenuItemKind::Command, "Annullamento", "p4", ""},
        {MenuItemKind::Command, "Elenco articoli", "p5", ""},
        {MenuItemKind::Command, "Registrazione movimenti", "p6", ""},
        {MenuItemKind::Command, "Registrazione veloce scarico", "p7", ""},
        {MenuItemKind::Command, "Visualizz. movimenti", "p8", ""},
        {MenuItemKind::Command, "Stampa movimenti", "p9", ""},
        {MenuItemKind::Command, "Annullamento movimenti", "p10", ""},
        {MenuItemKind::Command, "Registraz. esistenza iniziale", "p11", ""},
        {MenuItemKind::Command, "Registraz. scorta minima", "p12", ""},
        {MenuItemKind::Command, "Variaz. prezzo acquisto", "p13", ""},
        {MenuItemKind::Command, "Stampa parametrica", "p14", ""},
        {MenuItemKind::Command, "Stampa fuori scorta", "p15", ""},
        {MenuItemKind::Command, "Stampa situazione magazzino", "p16", ""},
        {MenuItemKind::Command, "Stampa inventario", "p17", ""},
        {MenuItemKind::Command, "Ricostruzione magazzino", "p18", ""},
        {MenuItemKind::Separator, "", "", ""},
        {MenuItemKind::Opener, "Gestione listini", "", "mls2"},
        {MenuItemKind::Opener, "Statistiche", "", "mls3"},
    }},
    // Submenu mls2
    {"mls2", "", true, {
        {MenuItemKind::Command, "Variazione prezzo", "sl1a", ""},
        {MenuItemKind::Command, "Stampa listino", "sl2a", ""},
        {MenuItemKind::Command, "Aggiorna listino", "sl3a", ""},
        {MenuItemKind::Command, "Stampa listino calcolato", "sl4a", ""},
        {MenuItemKind::Command, "Copia listino", "sl5a", ""},
    }},
    // Submenu mls3
    {"mls3", "", true, {
        {MenuItemKind::Command, "Venduto per articolo", "sl1b", ""},
        {MenuItemKind::Command, "Venduto per cliente", "sl2b", ""},
        {MenuItemKind::Command, "Venduto articoli per cliente", "sl6b", ""},
        {MenuItemKind::Command, "Venduto per periodo", "sl7b", ""},
        {MenuItemKind::Command, "Acquistato per articolo", "sl8b", ""},
        {MenuItemKind::Command, "Acquistato per fornitore", "sl9b", ""},
        {MenuItemKind::Command, "Movimenti di magazzino nel foglio elettronico", "sl10b", ""},
    }},
    // Menu mp
    {"mp", "Documenti", false, {
        {MenuItemKind::Command, "Emissione", "q1", ""},
        {MenuItemKind::Command, "Emissione da doc. precedente", "q2", ""},
        {MenuItemKind::Command, "Visualizzazione", "q3", ""},
        {MenuItemKind::Command, "Revisione", "q4", ""},
        {MenuItemKind::Command, "Ristampa", "q5", ""},
        {MenuItemKind::Command, "Elenco", "q5a", ""},
        {MenuItemKind::Command, "Fattura riepilogativa", "q6", ""},
        {MenuItemKind::Command, "Annullamento", "q7", ""},
        {MenuItemKind::Command, "Documenti sospesi", "q8", ""},
        {MenuItemKind::Command, "Documento scarico interno/ric.fiscale", "q9", ""},
        {MenuItemKind::Command, "Revisione docum. scarico interno/ric. fiscale", "q10", ""},
        {MenuItemKind::Command, "Riepilogo documenti scarico interno/ric. fiscale", "q11", ""},
        {MenuItemKind::Command, "Registrazione offerta di vendita", "q12", ""},
        {MenuItemKind::Command, "Invio fatture per Email", "q12x", ""},
        {MenuItemKind::Command, "Fattura elettronica Pubblica Amministrazione", "q17y", ""},
    }},
    // Menu mv
    {"mv", "Varie", false, {
        {MenuItemKind::Command, "Agenda", "v1", ""},
        {MenuItemKind::Command, "Cambio password", "v2", ""},
        {MenuItemKind::Command, "Condizioni pagamento", "v3", ""},
        {MenuItemKind::Command, "Etichette", "v3a", ""},
        {MenuItemKind::Command, "Foglio elettronico", "v3b", ""},
        {MenuItemKind::Command, "Invio Email", "v6x", ""},
        {MenuItemKind::Command, "Notes", "v6", ""},
        {MenuItemKind::Command, "Numerazione fogli", "v4", ""},
        {MenuItemKind::Command, "Parametri", "v5", ""},
        {MenuItemKind::Command, "Rubrica", "v9", ""},
        {MenuItemKind::Command, "Ricostruzione indici", "v12", ""},
        {MenuItemKind::Separator, "", "", ""},
        {MenuItemKind::Command, "Registrazione immagine", "v12a", ""},
        {MenuItemKind::Command, "Visualizzazione immagine", "v12b", ""},
        {MenuItemKind::Separator, "", "", ""},
        {MenuItemKind::Command, "Copia archivi", "v13", ""},
        {MenuItemKind::Command, "Cancellazione archivi", "v14", ""},
        {MenuItemKind::Command, "Duplica archivi", "v15", ""},
        {MenuItemKind::Separator, "", "", ""},
        {MenuItemKind::Command, "Backup archivi", "v16", ""},
        {MenuItemKind::Command, "Ripristino archivi", "v17", ""},
        {MenuItemKind::Separator, "", "", ""},
        {MenuItemKind::Opener, "Gestione fine/inizio anno", "", "mvs1"},
        {MenuItemKind::Opener, "Moduli", "", "mvs2"},
    }},
    // Submenu mvs1
    {"mvs1", "", true, {
        {MenuItemKind::Command, "Apertura archivi nuovo anno", "sv1", ""},
        {MenuItemKind::Command, "Trasferimento scadenzario", "sv2", ""},
        {MenuItemKind::Command, "Trasferimento documenti", "sv3", ""},
    }},
    // Submenu mvs2
    {"mvs2", "", true, {
        {MenuItemKind::Command, "Registrazione modulo (tipo1)", "sva1", ""},
        {MenuItemKind::Command, "Registrazione modulo (tipo 2)", "sva2", ""},
        {MenuItemKind::Command, "Scelta modulo", "sva3", ""},
        {MenuItemKind::Command, "Stampa tracciato (tipo 1)", "sva4", ""},
        {MenuItemKind::Command, "Modulo stampante POS", "sva5xxx", ""},
    }},
    // Menu mz
    {"mz", "?", false, {
        {MenuItemKind::Command, "Guida - Informazioni su ...", "z1", ""},
    }},
    };
    return tree;
}

}  // namespace

// Returns a copy by value, so a caller may change its tree without touching the shared table.
std::vector<MenuDef> MenuTree(bool posComponentPresent)
{
    // The copy is needed because the table is const and lives as long as the program; erasing from
    // it directly would also lose the item for later calls that pass true.
    std::vector<MenuDef> tree = FullTree();
    if (!posComponentPresent) {
        for (MenuDef& menu : tree) {
            // Looks through every menu, submenus included, so the item is found wherever the table
            // puts it. The menu itself stays even if this leaves it without items.
            std::erase_if(menu.items, [](const MenuItemDef& item) {
                // Wrapping both sides in QLatin1String compares the characters and not the
                // addresses of the two strings.
                return QLatin1String(item.key) == QLatin1String(kPosModuleKey);
            });
        }
    }
    return tree;
}

// Lists the command keys in table order. No recursion is needed, as submenus are entries of the
// same list: the commands of "mcs1" follow directly after those of "mc", so "sc1" comes after
// "c3a".
QStringList MenuCommandKeys(bool posComponentPresent)
{
    QStringList keys;
    // The loop keeps the temporary tree alive until it ends, so the references to its menus and
    // items stay valid.
    for (const MenuDef& menu : MenuTree(posComponentPresent)) {
        for (const MenuItemDef& item : menu.items) {
            // Separators and openers have an empty key, which would otherwise end up in the list.
            if (item.kind == MenuItemKind::Command)
                keys << QString::fromLatin1(item.key);
        }
    }
    return keys;
}

// Puts "&" before the first free letter that starts a word, else before the first free letter
// anywhere, and records that letter in `taken`. The result depends on the order of calls: in
// "Scadenzari", "Variazione" takes V, so "Visualizzazione" becomes "V&isualizzazione", and
// "Registrazione pagamento", with R gone, takes the "p" of its second word. `taken` must not be
// null, and the caption must not contain an "&" of its own, which Qt would read as a marker too.
QString WithAccessKey(const QString& caption, QString* taken)
{
    // `taken` holds capitals, so the test ignores case, as access keys do. Spaces, dots and
    // slashes are never chosen.
    auto free = [&](QChar c) { return c.isLetterOrNumber() && !taken->contains(c.toUpper()); };
    int chosen = -1;
    for (int i = 0; i < caption.size() && chosen < 0; ++i) {
        // A word starts after any character that is neither letter nor digit, so in "interno/ric.
        // fiscale" the "r" counts as a start. Testing i == 0 first keeps the index i - 1 from
        // going below zero.
        const bool wordStart = i == 0 || !caption[i - 1].isLetterOrNumber();
        if (wordStart && free(caption[i]))
            chosen = i;
    }
    // Runs only if no word start was free, since a letter already chosen ends the loop at once.
    for (int i = 0; i < caption.size() && chosen < 0; ++i) {
        if (free(caption[i]))
            chosen = i;
    }
    // With no letter left the caption goes back unmarked and `taken` stays as it was; the item can
    // still be reached with the arrows or the mouse.
    if (chosen < 0)
        return caption;
    taken->append(caption[chosen].toUpper());
    QString text = caption;
    text.insert(chosen, QLatin1Char('&'));
    return text;
}

// Fills the bar it is given and connects no handler; the actions carry their key for that. It adds
// to what the bar already holds, so a second call on the same bar would double the menus.
void BuildMenuBar(QMenuBar* bar, bool posComponentPresent)
{
    const std::vector<MenuDef> tree = MenuTree(posComponentPresent);

    // Every menu first, so that an opener can name a submenu added later.
    QHash<QString, QMenu*> menus;
    for (const MenuDef& def : tree) {
        const QString key = QString::fromLatin1(def.key);
        // The bar is the parent and so deletes the menu; neither QMenuBar::addMenu nor
        // QMenu::addMenu takes ownership of the menu passed to it.
        auto* menu = new QMenu(bar);
        menu->setObjectName(key);
        // Submenus stay off the bar and without a title until their opener is reached in the
        // second loop.
        if (!def.submenu) {
            // Captions are decoded as UTF-8 because of letters such as the "à" of "Contabilità";
            // the keys are plain ASCII, for which Latin-1 is enough.
            menu->setTitle(BarCaptions().value(key, QString::fromUtf8(def.caption)));
            // Keeps the text without its "&", so that it can be read back without stripping the
            // marker from the title.
            menu->setProperty("caption", QString::fromUtf8(def.caption));
            bar->addMenu(menu);
        }
        // Menu keys must be unique in the tree: a repeated key would replace the earlier menu
        // here, and the second loop would put the items of both entries into the later one.
        menus.insert(key, menu);
    }

    for (const MenuDef& def : tree) {
        QMenu* menu = menus.value(QString::fromLatin1(def.key));
        // Starts empty for each menu, since access letters need to differ only among the items
        // open together.
        QString taken;
        // Reserves the hand-chosen letters before any other item picks one. In "Magazzino" this
        // starts `taken` as "GQP"; without it "Stampa parametrica", which stands before "Stampa
        // inventario", would take the P. With it, that item finds S, P and the letters before its
        // "c" in use and becomes "Stampa parametri&ca".
        for (const MenuItemDef& item : def.items) {
            const QString text = ChosenAccessKeys().value(QString::fromLatin1(item.key));
            // An item without a chosen text gives an empty string, where indexOf returns -1 and
            // nothing is reserved. The second test keeps the G shared by "p11" and "p18" from
            // being entered twice.
            if (const qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && !taken.contains(text[at + 1].toUpper()))
                taken.append(text[at + 1].toUpper());
        }
        for (const MenuItemDef& item : def.items) {
            const QString caption = QString::fromUtf8(item.caption);
            switch (item.kind) {
            case MenuItemKind::Separator:
                menu->addSeparator();
                break;
            case MenuItemKind::Opener: {
                // The opener's submenu key has to name an entry of the tree, because the menu
                // found is used at once.
                QMenu* sub = menus.value(QString::fromLatin1(item.submenu));
                sub->setTitle(WithAccessKey(caption, &taken));
                sub->setProperty("caption", caption);
                // The returned action is the submenu's own menuAction, which shows the title set
                // above. The plain caption is stored on both objects, so it can be read from the
                // menu or from its action.
                QAction* opener = menu->addMenu(sub);
                opener->setProperty("caption", caption);
                break;
            }
            case MenuItemKind::Command: {
                const QString key = QString::fromLatin1(item.key);
                const QString chosen = ChosenAccessKeys().value(key);
                // A chosen text is used as it stands: it has its "&" already and its letter was
                // reserved above. Passing it through WithAccessKey would add a second marker.
                QAction* action = menu->addAction(chosen.isEmpty() ? WithAccessKey(caption, &taken) : chosen);
                // The key, as object name and as data, is what tells commands apart. Captions
                // cannot do it, since "Registrazione" stands in "Piano conti" as "d1" and in
                // "Scadenzari" as "f1".
                action->setObjectName(key);
                action->setData(key);
                action->setProperty("caption", caption);
                break;
            }
            }
        }
    }
}
