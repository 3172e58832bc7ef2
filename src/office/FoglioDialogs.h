#pragma once
// The four small dialogs of the spreadsheet window's popup, each acting on
// the window's sheet: FOGLIO2 "Impostazioni stampa", fogliod1 (row height or
// column width of the selection), fogliod2 "Formato numero" and fogliod3
// "Ordinamento". "OK" (command1) applies and closes, "&Annulla" (Command2)
// closes without a change.
#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class SheetControl;

// The print settings of the sheet: header, footer, orientation, grid printed.
class FOGLIO2 : public QDialog {
    Q_OBJECT
public:
    FOGLIO2(SheetControl& sheet, QWidget* parent = nullptr);
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SheetControl& m_sheet;
    QLineEdit* m_header = nullptr;
    QLineEdit* m_footer = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QCheckBox* m_grid = nullptr;
    bool m_shownOnce = false;
};

enum class SheetSizeDialogMode { RowHeight = 1, ColumnWidth = 2 };

// The height of the selected rows or the width of the selected columns, in
// the sheet's units.
class fogliod1 : public QDialog {
    Q_OBJECT
public:
    fogliod1(SheetControl& sheet, SheetSizeDialogMode mode, QWidget* parent = nullptr);
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SheetControl& m_sheet;
    SheetSizeDialogMode m_mode;
    QLabel* m_label = nullptr;
    QLineEdit* m_value = nullptr;
    bool m_shownOnce = false;
};

// The size "OK" applies for the text of fogliod1's field: above 32000 gives
// 32000, then the nearest whole number (halves to the even neighbour). No
// value for a text that is no number or a negative size.
std::optional<int> SheetSizeFromText(const QString& text, QString* shownText = nullptr);

// The number format of the selection.
class fogliod2 : public QDialog {
    Q_OBJECT
public:
    fogliod2(SheetControl& sheet, QWidget* parent = nullptr);
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SheetControl& m_sheet;
    QListWidget* m_codes = nullptr;
    QLineEdit* m_code = nullptr;
    bool m_shownOnce = false;
};

// The sort of the selected range on one key.
class fogliod3 : public QDialog {
    Q_OBJECT
public:
    fogliod3(SheetControl& sheet, QWidget* parent = nullptr);
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillKeys(int first, int last);
    void optionClicked(bool byRows);

    SheetControl& m_sheet;
    QComboBox* m_key = nullptr;
    QRadioButton* m_byRows = nullptr;
    QRadioButton* m_byColumns = nullptr;
    QRadioButton* m_ascending = nullptr;
    QRadioButton* m_descending = nullptr;
    bool m_shownOnce = false;
};
