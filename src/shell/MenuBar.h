#pragma once
// The menu bar of the main window: thirteen menus on the bar and five
// submenus, every command item carrying its string key. The tree does not
// depend on the company, the year or the parameters; only the item of the
// point-of-sale print module depends on the component being installed.
//
// Each command is a QAction whose objectName and data() are its key and
// whose property "caption" is its caption exactly as the operator reads it
// (text() also carries the access-key "&"). Each menu and submenu is a QMenu
// named by its key ("ma".."mz", "mcs1", "mls2", "mls3", "mvs1", "mvs2").
#include <QString>
#include <QStringList>
#include <vector>

class QMenuBar;
class QMenu;
class QAction;

enum class MenuItemKind { Command, Separator, Opener };

struct MenuItemDef {
    MenuItemKind kind;
    const char* caption;
    const char* key;      // commands only
    const char* submenu;  // openers only: the key of the submenu they open
};

struct MenuDef {
    const char* key;
    const char* caption;  // empty for a submenu
    bool submenu;
    std::vector<MenuItemDef> items;
};

// The key of the point-of-sale print module, present only with the component.
inline constexpr const char* kPosModuleKey = "sva5xxx";

// The menus in the order they are added: each submenu follows the menu that
// holds its opener. With `posComponentPresent` false, "sva5xxx" is left out.
std::vector<MenuDef> MenuTree(bool posComponentPresent);

// The keys of every command, in the order of the tree.
QStringList MenuCommandKeys(bool posComponentPresent);

// Fills `bar` with the tree. The chosen command's key reaches the caller
// through QMenuBar::triggered (action->data()).
void BuildMenuBar(QMenuBar* bar, bool posComponentPresent);

// The caption with the access key chosen for it ("Fattura &vendita"): the
// first letter, preferably at the start of a word, not yet taken in `taken`
// (which receives the chosen letter, upper case).
QString WithAccessKey(const QString& caption, QString* taken);

