#pragma once
// The spreadsheet window "Foglio elettronico" (menu key "v3b"): one sheet
// with its toolbar, the sheet's name, the zoom and the bar of border buttons.
// It is also the window the list copies of other windows fill (see
// common/SheetExport.h): RegisterSpreadsheetWindows installs it as the
// program's spreadsheet window.
#include "common/EntryWidgets.h"

#include <QColor>
#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QToolBar;
class SheetControl;

class Foglio : public WorkWindow {
    Q_OBJECT
public:
    explicit Foglio(QWidget* parent = nullptr);
    ~Foglio() override;

    SheetControl* sheet() const { return m_sheet; }
    QString sheetNameText() const;

    // The window's flags.
    bool sheetModified() const { return m_sheetModified; }
    bool gridShown() const { return m_gridShown; }
    bool borderBarShown() const { return m_borderBarShown; }

    // The toolbar's commands, by their keys ("p1" ... "p19").
    void runToolbarCommand(const QString& key);
    // A button of the border bar (0 to 11).
    void applyBorderButton(int index);

    // The colour dialog of "Colore sfondo"; tests put their own choice in.
    using ColourChooser = std::function<QColor(QWidget* parent)>;
    static void SetColourChooser(ColourChooser chooser);

    void NewSheet();
    void OpenSheetFile();
    void SaveSheetFile();
    void SortSheetAscending();
    void SortSheetDescending();
    void FillSelectionColour();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void placeSheet();
    void zoomChosen(int index);
    void nameLeft();
    void searchIntoActiveCell();

    QToolBar* m_toolbar = nullptr;
    QFrame* m_borderBar = nullptr;
    QComboBox* m_zoom = nullptr;
    QLineEdit* m_name = nullptr;
    SheetControl* m_sheet = nullptr;
    bool m_sheetModified = false;
    bool m_gridShown = true;
    bool m_borderBarShown = false;
};

// Registers "v3b", the commands of the sheet's popup and the window as the
// program's spreadsheet window.
void RegisterSpreadsheetWindows();
