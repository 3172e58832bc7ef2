/*
 * Builds four modal dialogs that load their fields from the sheet in the constructor and write to
 * it only in accept(). They hold the SheetControl by reference, so the sheet has to outlive an
 * open dialog. The helpers in foglio_dialogs supply the button row and the text-field behaviour,
 * and the buttons lead to accept() or to QDialog::reject, which leaves the sheet alone. fogliod1
 * and fogliod3 ask for the selection again at "OK" instead of keeping the one seen when they
 * opened.
 */
#include "office/FoglioDialogs.h"

#include "common/EditPopup.h"
#include "common/WindowSupport.h"
#include "platform/SheetControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace foglio_dialogs {
namespace {

// The edit popup on a right click in a text field.
void AttachEditPopup(QLineEdit* field)
{
    // With this policy Qt emits customContextMenuRequested instead of opening the line edit's
    // built-in menu; without it the connection below would never fire.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field] {
        // ShowEditPopup() is not told which field was clicked, so the field takes the focus before
        // the call.
        field->setFocus(Qt::PopupFocusReason);
        ShowEditPopup();
    });
}

// The keypad's decimal key writes the decimal comma.
class KeypadComma : public QObject {
public:
    using QObject::QObject;
    // Swaps the key press before the field sees it. Only a keypad key whose text is "." is caught:
    // the full stop of the main keyboard goes through, and so does a keypad key that already types
    // a comma.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->modifiers() & Qt::KeypadModifier) && key->text() == QLatin1String(".")) {
                // The replacement is sent to the same object and so passes through this filter
                // again. Its text is "," and the keypad modifier is removed, so it fails the test
                // above and does not loop.
                QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, key->modifiers() & ~Qt::KeypadModifier,
                                QStringLiteral(","));
                // sendEvent delivers before it returns, which is why the event can live on the
                // stack; postEvent would need one on the heap.
                QApplication::sendEvent(watched, &comma);
                // Swallows the original key press; otherwise the field would receive the full stop
                // after the comma.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// "OK" and "&Annulla" under the dialog's fields.
QHBoxLayout* OkCancel(QDialog* dialog)
{
    // The row is created without a parent; it gets its owner when the calling constructor adds it
    // to the dialog's layout.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("command1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), dialog);
    cancel->setObjectName(QStringLiteral("Command2"));
    // An auto-default button takes over Enter while it has the focus. With this off, Enter still
    // means "OK" when the focus is on "&Annulla".
    cancel->setAutoDefault(false);
    // accept() is virtual, so the click reaches the override of the concrete dialog, which writes
    // to the sheet before closing.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// These texts are more than labels: a clicked one is copied into fogliod2's field and goes to the
// sheet letter for letter. They are read with fromLatin1, so keep them within that character set.
const char* const kOfferedCodes[] = {"general", "#", "0,0", "0,00", "0,000", "#.###", "#.##0,0", "#.##0,00"};

}  // namespace
}  // namespace foglio_dialogs


// ---------------------------------------------------------------------------
// FOGLIO2

FOGLIO2::FOGLIO2(SheetControl& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet)
{
    setObjectName(QStringLiteral("FOGLIO2"));
    setWindowTitle(QStringLiteral("Impostazioni stampa"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Intestazione"), this));
    m_header = new QLineEdit(this);
    m_header->setObjectName(QStringLiteral("Text1"));
    layout->addWidget(m_header);
    layout->addWidget(new QLabel(QStringLiteral("Piè di pagina"), this));
    m_footer = new QLineEdit(this);
    m_footer->setObjectName(QStringLiteral("text2"));
    layout->addWidget(m_footer);
    // Both radio buttons have the dialog as parent, which makes them exclude each other without a
    // button group.
    m_portrait = new QRadioButton(QStringLiteral("Orientamento verticale"), this);
    m_portrait->setObjectName(QStringLiteral("Option8"));
    m_landscape = new QRadioButton(QStringLiteral("Orientamento orizzontale"), this);
    m_landscape->setObjectName(QStringLiteral("Option7"));
    layout->addWidget(m_portrait);
    layout->addWidget(m_landscape);
    m_grid = new QCheckBox(QStringLiteral("Stampa griglia"), this);
    m_grid->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(m_grid);
    layout->addLayout(foglio_dialogs::OkCancel(this));
    // One filter object serves both fields; being a child of the dialog, it is deleted with it.
    auto* comma = new foglio_dialogs::KeypadComma(this);
    for (QLineEdit* field : {m_header, m_footer}) {
        foglio_dialogs::AttachEditPopup(field);
        field->installEventFilter(comma);
    }
    setMinimumWidth(360);

    m_header->setText(m_sheet.PrintHeader());
    m_footer->setText(m_sheet.PrintFooter());
    (m_sheet.Landscape() ? m_landscape : m_portrait)->setChecked(true);
    m_grid->setChecked(m_sheet.GridPrinted());
}

void FOGLIO2::showEvent(QShowEvent* event)
{
    // Show events can come more than once in a dialog's life, so m_shownOnce is a member and goes
    // along to FirstShow.
    QDialog::showEvent(event);
    FirstShow(this, m_shownOnce, true, WindowTop::ScreenCentre());
}

// Writes the four settings whether or not they were edited, then closes. Only the landscape button
// is asked, because the pair is exclusive and one of the two was checked in the constructor.
void FOGLIO2::accept()
{
    m_sheet.SetPrintHeader(m_header->text());
    m_sheet.SetPrintFooter(m_footer->text());
    m_sheet.SetLandscape(m_landscape->isChecked());
    m_sheet.SetGridPrinted(m_grid->isChecked());
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// fogliod1

std::optional<int> SheetSizeFromText(const QString& text, QString* shownText)
{
    double value = 0;
    // The sign is tested before rounding, so -0.4 is refused and does not become 0. Zero itself is
    // a valid size, distinct from no value. Infinity is refused here too and does not reach the
    // cap below.
    if (!ParseItalianNumber(text, value) || !std::isfinite(value) || value < 0)
        return std::nullopt;
    // The cap comes before the conversion to int, so a huge number cannot overflow it. shownText
    // is written only in this case; callers can take an untouched string as "not capped".
    if (value > 32000) {
        value = 32000;
        if (shownText)
            *shownText = QStringLiteral("32000");
    }
    // With the default rounding mode 2.5 gives 2, 3.5 gives 4 and 2.6 gives 3.
    return int(std::nearbyint(value));  // halves to the even neighbour
}

fogliod1::fogliod1(SheetControl& sheet, SheetSizeDialogMode mode, QWidget* parent)
    : QDialog(parent), m_sheet(sheet), m_mode(mode)
{
    setObjectName(QStringLiteral("fogliod1"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("Text1"));
    foglio_dialogs::AttachEditPopup(m_value);
    row->addWidget(m_label);
    row->addWidget(m_value);
    layout->addLayout(row);
    layout->addLayout(foglio_dialogs::OkCancel(this));
    setMinimumWidth(260);

    // The field starts with the size of the first selected row or column only, and stays empty
    // without a valid selection.
    const SheetRange selection = m_sheet.Selection();
    if (m_mode == SheetSizeDialogMode::RowHeight) {
        setWindowTitle(QStringLiteral("Altezza riga"));
        m_label->setText(QStringLiteral(" Altezza"));
        if (selection.IsValid())
            m_value->setText(QString::number(m_sheet.RowHeight(selection.firstRow)));
    } else {
        setWindowTitle(QStringLiteral("Larghezza colonna"));
        m_label->setText(QStringLiteral("Larghezza"));
        if (selection.IsValid())
            m_value->setText(QString::number(m_sheet.ColWidth(selection.firstCol)));
    }
    // The proposed size is selected so that typing replaces it.
    m_value->selectAll();
}

void fogliod1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, m_shownOnce, true, WindowTop::ScreenCentre());
}

// Gives one size to the whole span of selected rows or columns. With rows 2 to 4 of different
// heights, "OK" on the untouched proposal gives the three of them the height of row 2. The dialog
// closes even when the text gives no size.
void fogliod1::accept()
{
    QString shown;
    const std::optional<int> size = SheetSizeFromText(m_value->text(), &shown);
    if (!shown.isEmpty())
        m_value->setText(shown);
    const SheetRange selection = m_sheet.Selection();
    // A size the sheet cannot take is passed over: nothing changes.
    if (size && selection.IsValid()) {
        if (m_mode == SheetSizeDialogMode::RowHeight)
            m_sheet.SetRowHeight(selection.firstRow, selection.lastRow, *size, false);
        else
            m_sheet.SetColWidth(selection.firstCol, selection.lastCol, *size, false);
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// fogliod2

fogliod2::fogliod2(SheetControl& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet)
{
    setObjectName(QStringLiteral("fogliod2"));
    setWindowTitle(QStringLiteral("Formato numero"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Formato "), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    m_codes = new QListWidget(this);
    m_codes->setObjectName(QStringLiteral("LIst1"));
    for (const char* code : foglio_dialogs::kOfferedCodes)
        m_codes->addItem(QString::fromLatin1(code));
    layout->addWidget(m_codes);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Text1"));
    foglio_dialogs::AttachEditPopup(m_code);
    layout->addWidget(m_code);
    layout->addLayout(foglio_dialogs::OkCancel(this));
    // The list only fills the field, and accept() reads the field alone; a code that is not in the
    // list can therefore be typed by hand.
    connect(m_codes, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { m_code->setText(item->text()); });
    m_code->setText(m_sheet.SelectionNumberFormat());
    setMinimumWidth(260);
}

void fogliod2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, m_shownOnce, true, WindowTop::ScreenCentre());
}

// The code is handed over as typed, with no check or trimming here.
void fogliod2::accept()
{
    m_sheet.SetSelectionNumberFormat(m_code->text());
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// fogliod3

fogliod3::fogliod3(SheetControl& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet)
{
    setObjectName(QStringLiteral("fogliod3"));
    setWindowTitle(QStringLiteral("Ordinamento"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* keyRow = new QHBoxLayout;
    auto* keyLabel = new QLabel(QStringLiteral("Chiave"), this);
    keyLabel->setObjectName(QStringLiteral("Label2"));
    m_key = new QComboBox(this);
    m_key->setObjectName(QStringLiteral("combo1"));
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(m_key, 1);
    layout->addLayout(keyRow);

    // Each pair of options gets its own group box as parent. Directly under the dialog the four
    // buttons would form one exclusive set, and choosing an order would clear the direction.
    auto* direction = new QGroupBox(this);
    auto* directionLayout = new QVBoxLayout(direction);
    m_byRows = new QRadioButton(QStringLiteral("Per riga"), direction);
    m_byRows->setObjectName(QStringLiteral("Option1"));
    m_byColumns = new QRadioButton(QStringLiteral("Per colonna"), direction);
    m_byColumns->setObjectName(QStringLiteral("Option2"));
    directionLayout->addWidget(m_byRows);
    directionLayout->addWidget(m_byColumns);
    auto* order = new QGroupBox(this);
    auto* orderLayout = new QVBoxLayout(order);
    m_ascending = new QRadioButton(QStringLiteral("Crescente"), order);
    m_ascending->setObjectName(QStringLiteral("Option3"));
    m_descending = new QRadioButton(QStringLiteral("Decrescente"), order);
    m_descending->setObjectName(QStringLiteral("Option4"));
    orderLayout->addWidget(m_ascending);
    orderLayout->addWidget(m_descending);
    auto* options = new QHBoxLayout;
    options->addWidget(direction);
    options->addWidget(order);
    layout->addLayout(options);
    layout->addLayout(foglio_dialogs::OkCancel(this));
    m_byRows->setChecked(true);
    m_ascending->setChecked(true);
    // clicked is emitted for the user's action and not for the setChecked calls above, so the
    // first filling of the list is done separately below.
    connect(m_byRows, &QRadioButton::clicked, this, [this] { optionClicked(true); });
    connect(m_byColumns, &QRadioButton::clicked, this, [this] { optionClicked(false); });

    const SheetRange selection = m_sheet.Selection();
    if (selection.IsValid())
        fillKeys(1, selection.lastCol);
    setMinimumWidth(260);
}

void fogliod3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, m_shownOnce, true, WindowTop::ScreenCentre());
}

// Replaces the list by the numbers first to last and picks the first: 2 and 4 give " 2", " 3", "
// 4". If first is greater than last the list stays empty. The leading blank is trimmed again in
// accept().
void fogliod3::fillKeys(int first, int last)
{
    m_key->clear();
    for (int n = first; n <= last; ++n)
        m_key->addItem(QLatin1Char(' ') + QString::number(n));
    if (m_key->count() > 0)
        m_key->setCurrentIndex(0);
}

// Sorting by rows takes a column as key and sorting by columns takes a row. For rows 3 to 5 and
// columns 2 to 4, "Per riga" offers 2, 3, 4 and "Per colonna" 3, 4, 5. The list is emptied first,
// so without a valid selection no old key remains.
void fogliod3::optionClicked(bool byRows)
{
    m_key->clear();
    QRadioButton* clicked = byRows ? m_byRows : m_byColumns;
    if (!clicked->isChecked())
        return;
    const SheetRange selection = m_sheet.Selection();
    if (!selection.IsValid())
        return;
    if (byRows)
        fillKeys(selection.firstCol, selection.lastCol);
    else
        fillKeys(selection.firstRow, selection.lastRow);
}

// The sign of the key carries the order: key 3 is passed as 3 for ascending and as -3 for
// descending. An empty list gives a text that is no number, and the dialog then closes without
// sorting.
void fogliod3::accept()
{
    const bool byRows = m_byRows->isChecked();
    bool ok = false;
    int key = m_key->currentText().trimmed().toInt(&ok);
    if (ok) {
        if (m_descending->isChecked())
            key = -key;
        // A key outside the range changes nothing.
        m_sheet.SortRange(m_sheet.Selection(), byRows, key);
    }
    QDialog::accept();
}
