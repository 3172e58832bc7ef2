#pragma once
// "Registrazione modulo": the visual editor of the graphic (type-2) print
// layouts. The page of the tab "Selezione" holds the layout's field boxes and
// body columns (LayoutCanvas); the panel under it edits the selected box;
// the column on the left adds fields and lays out the body columns; the tab
// "Anteprima" draws the layout as the document printer places it. The
// layout is read when the name box is left, written by "&Registra" and
// deleted by "&Elimina modulo" (GraphicLayoutEditing.h).
#include "common/EntryWidgets.h"
#include "layouts/GraphicLayoutEditing.h"

#include <QString>
#include <optional>

class LayoutCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;

class REGVISUAL : public WorkWindow {
    Q_OBJECT
public:
    explicit REGVISUAL(QWidget* parent = nullptr);

    // The window's procedures.
    void ClearLayoutModel();
    void ShowFieldProperties();
    void ShowColumnProperties();
    void ApplyFieldProperties();
    void ApplyColumnProperties();
    void LoadLayout();
    void SaveLayout();
    void DeleteLayout();
    void DrawLayoutPreview();

    // The buttons of the left column.
    void InsertField();         // "Inserisci campo"
    void RemoveField();         // "Elimina campo"
    void InsertBodyColumns();   // "Inserisci righe centrali"
    void SendFieldBack();       // "In secondo piano"

    int SelectedField() const { return selectedField_; }
    int SelectedColumn() const { return selectedColumn_; }
    // The model of the open layout (element and column slots).
    const GraphicLayoutDraft& Model() const { return model_; }
    LayoutCanvas* Canvas() const { return canvas_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void buildSelectionTab(QWidget* page);
    void buildPreviewTab(QWidget* page);
    void fillLists();
    void fillLayoutNames();
    void listImages();

    bool fieldSlotUsed(int slot) const;
    int freeFieldSlot() const;
    GraphicLayoutFieldRecord& field(int slot);
    void restyleFieldBox(int slot);
    void showBoxGeometry(double left, double top, double width, double height);
    void writeBackField(int slot);
    void writeBackColumn(int column, int neighbour);
    void fieldClicked(int slot);
    void columnClicked(int column);
    void apply();
    void applyToField();
    void chooseColour(QLabel* swatch);
    void imageTicked();
    void emptyEditor(bool resetImage);
    void showDraft(GraphicLayoutDraft draft);
    void checkBodySetting(QLineEdit* box);
    GraphicLayoutRecord headerFromControls() const;
    void selectCode(QComboBox* list, const std::string& code);

    GraphicLayoutDraft model_;
    std::vector<bool> columnSlotUsed_;
    int selectedField_ = 0;
    int selectedColumn_ = 0;
    int showingField_ = 0;
    int showingColumn_ = 0;
    // The layout as loaded and its name, for the save to write only what was
    // changed here; none for a new layout.
    std::optional<GraphicLayoutDraft> loaded_;
    QString loadedName_;
    // The name looked up as free when the name box was left: a layout
    // stored under it by the save is one registered meanwhile.
    QString checkedNew_;
    bool nameChanged_ = false;  // the name box changed since the last load

    QTabWidget* tabs_ = nullptr;
    QScrollArea* viewPort_ = nullptr;
    LayoutCanvas* canvas_ = nullptr;
    QLabel* preview_ = nullptr;

    // The panel.
    QLineEdit* x_ = nullptr;       // Text1
    QLineEdit* y_ = nullptr;       // text2
    QLineEdit* w_ = nullptr;       // text3
    QLineEdit* h_ = nullptr;       // text33
    QRadioButton* head_ = nullptr;  // Option3
    QRadioButton* tail_ = nullptr;  // Option4
    QCheckBox* image_ = nullptr;    // Check4
    QComboBox* images_ = nullptr;   // combo250
    QComboBox* font_ = nullptr;     // Combo1
    QComboBox* size_ = nullptr;     // Combo2
    QCheckBox* bold_ = nullptr;     // Check1
    QCheckBox* underline_ = nullptr;  // Check2
    QCheckBox* italic_ = nullptr;   // Check3
    QRadioButton* codeKind_ = nullptr;  // Option5
    QRadioButton* textKind_ = nullptr;  // Option6
    QLabel* contentCaption_ = nullptr;  // label100
    QComboBox* codes_ = nullptr;    // Combo100
    QLineEdit* text_ = nullptr;     // text100
    QLabel* fontColour_ = nullptr;  // Label5
    QComboBox* alignment_ = nullptr;  // Combo4
    QComboBox* borders_ = nullptr;  // Combo3
    QLabel* borderColour_ = nullptr;  // Label9
    QLabel* backColour_ = nullptr;  // Label10

    // The left column.
    QCheckBox* sameSize_ = nullptr;   // check51
    QCheckBox* toRight_ = nullptr;    // check52
    QCheckBox* below_ = nullptr;      // check53
    QCheckBox* textAndCode_ = nullptr;  // Check54
    QLineEdit* rows_ = nullptr;       // text51
    QLineEdit* columns_ = nullptr;    // text52
    QLineEdit* bodyX_ = nullptr;      // text53
    QLineEdit* bodyY_ = nullptr;      // text54
    QComboBox* gridLines_ = nullptr;  // Combo8
    QLabel* bodyColour_ = nullptr;    // Label18

    QComboBox* name_ = nullptr;       // Combo5
};

// Registers "sva2" with the menu dispatcher.
void RegisterVisualLayoutEditor();
