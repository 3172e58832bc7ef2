#pragma once
// REGMOD, "Registrazione modulo (Tipo 1)": creates, changes and deletes the
// type-1 character layouts (layouts/CharacterLayouts.h). The layout named in
// `Combo1` is loaded when the name field is left; "&Registra" stores what the
// window shows under that name (over the layout loaded only what was changed
// here, a new name as a new layout), "&Elimina" deletes the layout.
#include "common/EntryWidgets.h"
#include "layouts/CharacterLayouts.h"

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QToolButton;

namespace regmod_window {
class TemplateLineField;
}

class REGMOD : public WorkWindow {
    Q_OBJECT
public:
    explicit REGMOD(QWidget* parent = nullptr);

    // Leaving the name: loads the layout stored under it, when there is one.
    void LoadLayout();
    // "&Registra".
    void Registra();
    // "&Elimina".
    void Elimina();
    // A double click on a line of the visible catalogue list.
    void ChooseCatalogueLine(const QString& line);
    // CSCmdBtn1: the other catalogue list.
    void SwitchCatalogueOrder();

    // What the window would store (the edited lines with the counts typed).
    CharacterLayoutForm form() const;
    int lastTextArea() const { return m_lastTextArea; }

    // The beep before a refusal; tests install a counter. Empty: the desktop
    // beep.
    static void SetBeep(std::function<void()> beep);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void fillNames();
    void clearWindow();
    void showLayout(const CharacterLayoutRecord& record);
    void setLineLimit(int limit);
    void showHeaderLine(int number);
    void showTailLine(int number);
    bool checkCountField(QWidget* field);
    void refuse(QWidget* field);

    QComboBox* m_name = nullptr;                    // Combo1
    std::array<QLineEdit*, 4> m_counts{};           // text2..text5
    regmod_window::TemplateLineField* m_header = nullptr;  // RTESTA
    regmod_window::TemplateLineField* m_body = nullptr;    // RCENTRO
    regmod_window::TemplateLineField* m_tail = nullptr;    // RCODA
    QSpinBox* m_headerSpin = nullptr;               // Spin1
    QSpinBox* m_tailSpin = nullptr;                 // Spin3
    QLabel* m_headerNumber = nullptr;               // Label1
    QLabel* m_tailNumber = nullptr;                 // Label3
    QListWidget* m_byCaption = nullptr;             // List1
    QListWidget* m_byCode = nullptr;                // List2
    QToolButton* m_order = nullptr;                 // CSCmdBtn1

    std::array<QString, 51> m_editedHeader;         // EditedHeaderLines
    std::array<QString, 51> m_editedTail;           // EditedTailLines
    int m_lastTextArea = 0;                         // LastTextArea
    bool m_loading = false;                         // LoadingLayout
    int m_codeListOrder = 0;                        // CodeListOrder
    // The layout as loaded (its key and record), for the save to write only
    // what was changed here; none for a new layout.
    std::optional<StoredCharacterLayout> m_loaded;
    // The normalised name looked up as free when the name field was left:
    // a layout stored under it by the save is one registered meanwhile.
    QString m_checkedNew;
};
