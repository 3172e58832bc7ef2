#pragma once
// The main window's popup-menu control (XPPop1) and the shared popups built
// on it: the edit popup of text fields (PopMenu1), the article chart popup
// (PopMenu2), the spreadsheet popup (PopMenu3) and the notes popup
// (PopMenu7). Popups are added by name and their items by key; a popup is
// shown by name at a screen position; choosing an item emits itemChosen with
// its key, which the main window carries out (DispatchPopupCommand).
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QMenu;
class QWidget;

enum class PopupItemKind { Command = 0, Separator = 1 };

class PopupMenuControl : public QObject {
    Q_OBJECT
public:
    explicit PopupMenuControl(QWidget* owner);

    void addPopup(const QString& name);
    // Adds an item to a popup added before; the QAction's objectName and
    // data() are the key, its text the caption.
    void addItem(const QString& popupName, PopupItemKind kind, const QString& caption,
                 const QString& key);
    // Shows the popup at `globalPos` (screen pixels) without waiting. The
    // control focused at that moment is remembered as the target of the
    // chosen command.
    void showPopup(const QString& name, const QPoint& globalPos);

    QMenu* popup(const QString& name) const;
    QStringList popupNames() const;
    // The control that had the focus when the last popup opened.
    QWidget* target() const { return m_target; }

signals:
    void itemChosen(const QString& key);

private:
    QWidget* m_owner;
    QHash<QString, QMenu*> m_popups;
    QStringList m_order;
    QPointer<QWidget> m_target;
};

// Adds the four shared popups with their items, in the order PopMenu1,
// PopMenu2, PopMenu3, PopMenu7.
void BuildPopupMenus(PopupMenuControl* control);

// True for the clipboard items that the main window carries out itself.
bool IsClipboardPopupKey(const QString& key);
