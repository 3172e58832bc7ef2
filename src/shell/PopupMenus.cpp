/*
 * Named popup menus are built here and their choices reported by key. BuildPopupMenus fills a
 * control from a fixed table, adding each popup before its items because an item for an unknown
 * popup is dropped. When a popup is shown, the focused widget is remembered as the target; as the
 * menu opens, its items are enabled or disabled, and a choice then leaves through itemChosen.
 */
#include "shell/PopupMenus.h"

#include "common/EditPopup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

PopupMenuControl::PopupMenuControl(QWidget* owner) : QObject(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("XPPop1"));
}

void PopupMenuControl::addPopup(const QString& name)
{
    // A repeated name keeps the existing menu with its items; replacing it would leave the old
    // QMenu owned by the window but out of reach.
    if (m_popups.contains(name))
        return;
    auto* menu = new QMenu(m_owner);
    menu->setObjectName(name);
    // Items without a command behind them are shown disabled.
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
        // Done at each opening, so the items follow what HasPopupCommand answers at that moment.
        // Separators carry no data, give an empty key and are passed over.
        for (QAction* action : menu->actions()) {
            const QString key = action->data().toString();
            if (!key.isEmpty())
                action->setEnabled(IsClipboardPopupKey(key) || HasPopupCommand(key));
        }
    });
    m_popups.insert(name, menu);
    // QHash keeps no insertion order, so the names are also listed here for popupNames().
    m_order << name;
}

void PopupMenuControl::addItem(const QString& popupName, PopupItemKind kind,
                               const QString& caption, const QString& key)
{
    QMenu* menu = m_popups.value(popupName);
    if (!menu)
        return;
    if (kind == PopupItemKind::Separator) {
        menu->addSeparator();
        return;
    }
    QAction* action = menu->addAction(caption);
    action->setObjectName(key);
    action->setData(key);
    // The key is captured by value, since the caller's string may be gone when the item is chosen.
    connect(action, &QAction::triggered, this, [this, key] { emit itemChosen(key); });
}

void PopupMenuControl::showPopup(const QString& name, const QPoint& globalPos)
{
    QMenu* menu = m_popups.value(name);
    if (!menu)
        return;
    // Taken before the menu opens, while the focus is still on the widget the popup was asked for.
    // An unknown name returns earlier and leaves the previous target in place.
    m_target = QApplication::focusWidget();
    menu->popup(globalPos);
}

QMenu* PopupMenuControl::popup(const QString& name) const
{
    // Gives a null pointer for a name that was never added.
    return m_popups.value(name);
}

QStringList PopupMenuControl::popupNames() const
{
    return m_order;
}

bool IsClipboardPopupKey(const QString& key)
{
    // Both the edit popup and the notes popup have clipboard items: "pop7a" is found here, while
    // "pop7e" is not and depends on HasPopupCommand to be enabled.
    static const QStringList keys = {"popa", "popb", "popc", "popd",
                                     "pop7a", "pop7b", "pop7c", "pop7d"};
    return keys.contains(key);
}

// Call it once for each control: a second call would keep the popups but append all their items
// again.
void BuildPopupMenus(PopupMenuControl* control)
{
    struct Item {
        const char* key;  // nullptr: separator
        const char* caption;
    };
    struct Popup {
        const char* name;
        std::initializer_list<Item> items;
    };
    static const Popup popups[] = {
        {kEditPopup,
         {{"popa", "Taglia"}, {"popb", "Copia"}, {"popc", "Incolla"}, {nullptr, ""},
          {"popd", "Seleziona tutto"}}},
        {kChartPopup,
         {{"pop2a", "Grafico a barre"}, {"pop2b", "Grafico a linee"}, {"pop2c", "Copia"},
          {"pop2d", "Stampa"}}},
        {kSheetPopup,
         {{"pop3a", "Inserisci cella (sposta a destra)"},
          {"pop3b", "Inserisci cella (sposta in basso)"},
          {"pop3c", "Inserisci riga"},
          {"pop3d", "Inserisci colonna"},
          {nullptr, ""},
          {"pop3e", "Elimina cella (sposta a sinistra)"},
          {"pop3f", "Elimina cella (sposta in alto)"},
          {"pop3g", "Elimina riga"},
          {"pop3h", "Elimina colonna"},
          {nullptr, ""},
          {"pop3i", "Altezza riga"},
          {"pop3l", "Larghezza colonna"},
          {"pop3m", "Larghezza colonna automatica"},
          {nullptr, ""},
          {"pop3n", "Formato numero"},
          {"pop3o", "Ordinamento"},
          {"pop3p", "Somma automatica"},
          {nullptr, ""},
          {"pop3r", "Impostazioni stampa"}}},
        {kNotesPopup,
         {{"pop7a", "Taglia"}, {"pop7b", "Copia"}, {"pop7c", "Incolla"},
          {"pop7d", "Seleziona tutto"}, {nullptr, ""}, {"pop7e", "Font"}, {"pop7f", "Stampa"},
          {"pop7g", "Parametri"}}},
    };
    for (const Popup& popup : popups) {
        const QString name = QString::fromLatin1(popup.name);
        control->addPopup(name);
        for (const Item& item : popup.items) {
            // A null key marks a separator, so its caption is ignored.
            if (item.key)
                control->addItem(name, PopupItemKind::Command, QString::fromUtf8(item.caption),
                                 QString::fromLatin1(item.key));
            else
                control->addItem(name, PopupItemKind::Separator, QString(), QString());
        }
    }
}
