/*
 * Runs the label window: it builds the tabs, keeps the sheet settings in a file, draws a preview
 * and prints. The widgets hold most of the state; the chosen font, the loaded picture and the
 * drawn sample barcode are kept beside them and feed both preview and print. Settings travel from
 * the fields through settings() to the file, and back through applySettings(). Printing turns the
 * fields into a request, checks it, gathers one cell per label, checks the fit, and only then asks
 * for a printer and composes pages. The source choice decides which fields are open and where the
 * cells come from.
 */
#include "labels/LabelWindow.h"
#include "common/DataFolderDoor.h"

#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "labels/LabelSources.h"
#include "print/ANTEP.h"
#include "platform/PrintSystem.h"
#include "platform/WholeFile.h"
#include "print/PrintHooks.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>

#include <unistd.h>

namespace label_window {
namespace {

QString AskEtiFile(QWidget* parent, const QString& title, bool save)
{
    // An empty result means the operator cancelled, and the callers then do nothing.
    NoteWaitingStep(QStringLiteral("file dialog"));
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.eti"));
    // Typing "shop" gives "shop.eti"; a name with its own suffix keeps it.
    dialog.setDefaultSuffix(QStringLiteral("eti"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QLineEdit* NumberField(QWidget* owner, const char* name, const QString& pattern, int width)
{
    auto* field = new QLineEdit(owner);
    field->setObjectName(QLatin1String(name));
    // The validator limits what the operator types, but setText from code goes past it, so values
    // set by the program must already be in range. The field is its parent and deletes it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    field->setFixedWidth(width);
    SetNumericField(field);
    return field;
}

QComboBox* AlignmentCombo(QWidget* owner, const char* name, int chosen)
{
    auto* combo = new QComboBox(owner);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(CellAlignmentItems());
    combo->setCurrentIndex(chosen);
    // The index of the chosen item is used as the alignment code, so the order of the items must
    // not change. The activated signal comes only from the operator's choice; setCurrentIndex, as
    // used when a file is applied, leaves the tooltip alone.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [combo](int) { combo->setToolTip(combo->currentText()); });
    return combo;
}

int FieldInt(const QLineEdit* field)
{
    // A fraction is cut off, not rounded, and an empty field counts as 0.
    return int(LabelFieldNumber(field->text()));
}

// The editor of a count cell: digits only; another character beeps. Up and
// Down store the count and move one row, within the grid's rows.
class CountCellDelegate : public QStyledItemDelegate {
public:
    explicit CountCellDelegate(QTableWidget* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Only the count column gets an editor; without one the view leaves the other cells as
        // they are.
        if (index.column() != 0) return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("TxtEdit"));
        editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), editor));
        // createEditor is const, but an event filter must be a non-const object, hence the cast.
        // The filter lets this delegate see the keys before the editor does.
        editor->installEventFilter(const_cast<CountCellDelegate*>(this));
        return editor;
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
                auto* editor = qobject_cast<QWidget*>(object);
                // The row is taken before the editor closes, since the move below starts from it.
                const int row = m_grid->currentRow();
                // The text has to be committed before the editor is closed, because closing alone
                // would discard what was typed.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                const int next = key->key() == Qt::Key_Up ? row - 1 : row + 1;
                // On the first row Up stores the count and stays there, and so does Down on the
                // last row. The key is consumed in either case.
                if (next >= 0 && next < m_grid->rowCount()) m_grid->setCurrentCell(next, 0);
                return true;
            }
            const QString text = key->text();
            // Backspace, Enter and Ctrl combinations carry no text or a control character, so
            // isPrint lets them through. The validator would refuse a letter silently; this test
            // adds the beep. Pasted text does not come as a printable key and is left to the
            // validator.
            if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isDigit()) {
                Beep();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QTableWidget* m_grid;
};

}  // namespace
}  // namespace label_window

LabelWindowDialogs& LabelDialogs()
{
    // One set of dialog functions serves the whole program and is handed out by reference, so a
    // caller can put its own function in. Where a function is set, the window calls it instead of
    // opening its own dialog.
    static LabelWindowDialogs dialogs;
    return dialogs;
}

ETIC::ETIC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ETIC"));
    setWindowTitle(QStringLiteral("Etichette"));
    setPlacement(WindowTop::Fraction(8));
    // The font must be set before the tabs are built, because buildLabelsTab ends by showing it in
    // the font label.
    m_font.family = QStringLiteral("Courier New");
    m_font.pointSize = 10;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    m_tabs->addTab(buildLabelsTab(), QStringLiteral("Etichette"));
    m_tabs->addTab(buildImageTab(), QStringLiteral("Immagine"));
    m_tabs->addTab(buildBarcodeTab(), QStringLiteral("Cod. barre"));
    m_tabs->addTab(buildArticlesTab(), QStringLiteral("Magazzino"));
    m_tabs->addTab(buildAccountsTab(), QStringLiteral("Clienti/Fornitori"));
    m_preview = new PreviewView(this);
    m_preview->setObjectName(QStringLiteral("VSPrinter1"));
    m_preview->setZoom(60);
    m_tabs->addTab(m_preview, QStringLiteral("Anteprima"));
    layout->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 5 is the preview, the sixth tab added above; a tab put in before it would need
        // another number here. The sheet is drawn when the tab comes to the front, so it shows the
        // fields as they are at that moment.
        if (index == 5) drawSheetPreview();
    });

    auto* foot = new QHBoxLayout;
    auto* warning = new QLabel(QStringLiteral("ATTENZIONE: DEVE ESSERE IN PRIMO PIANO LA SCHEDA ANTEPRIMA"), this);
    warning->setObjectName(QStringLiteral("Label1"));
    foot->addWidget(warning);
    foot->addStretch();
    auto* print = new QPushButton(QStringLiteral("&Stampa"), this);
    print->setObjectName(QStringLiteral("Command4"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command5"));
    foot->addWidget(print);
    foot->addWidget(cancel);
    layout->addLayout(foot);
    connect(print, &QPushButton::clicked, this, [this] { printLabels(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);

    // The tabs take the colour of the window background style.
    if (WindowBackgroundStyle >= 1 && WindowBackgroundStyle <= 3) {
        // Styles 1 to 3 map to indexes 0 to 2; with another style the tabs keep their normal
        // palette. The background fill below is needed for the colour to be painted.
        static const QColor tabColours[3] = {QColor(215, 240, 247), QColor(189, 211, 255), QColor(224, 224, 224)};
        QPalette palette = m_tabs->palette();
        palette.setColor(QPalette::Window, tabColours[WindowBackgroundStyle - 1]);
        m_tabs->setPalette(palette);
        m_tabs->setAutoFillBackground(true);
    }
    m_tabs->setCurrentIndex(0);
    // Called by hand because the first source button was checked before its signal was connected.
    // It must come after all the tabs are built, since it also touches the account list of another
    // tab.
    onSourceChanged();
    // The barcode signals are likewise connected after the starting values are set, so the first
    // sample is drawn here.
    updateSampleBarcode();
    resize(768, 560);
    // The window opens with the focus on the number of columns.
    m_columns->setFocus();
}

QWidget* ETIC::buildLabelsTab()
{
    using namespace label_window;
    // Made without a parent; the tab widget takes ownership when the page is added.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Picture2"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    auto compact = [](QLayout* l) {
        l->setSpacing(2);
        l->setContentsMargins(6, 2, 6, 2);
    };

    // Paper.
    auto* paperBox = new QGroupBox(QStringLiteral("Formato carta"), page);
    auto* paperLayout = new QGridLayout(paperBox);
    const char* paperNames[4] = {"Option8", "Option9", "Option10", "Option11"};
    const char* paperTexts[4] = {"A4", "11 pollici", "12 pollici", "Altezza mm:"};
    auto* paperGroup = new QButtonGroup(paperBox);
    // The position of a button is its meaning: index i stands for paper option i + 1 in the
    // settings file and in the print request. Reordering the buttons would change what saved files
    // mean.
    for (int i = 0; i < 4; ++i) {
        m_paper[i] = new QRadioButton(QString::fromUtf8(paperTexts[i]), paperBox);
        m_paper[i]->setObjectName(QLatin1String(paperNames[i]));
        paperGroup->addButton(m_paper[i]);
        paperLayout->addWidget(m_paper[i], i, 0);
        // The clicked signal does not fire on setChecked, so applying a settings file does not run
        // onPaperChanged and wipe the height. applySettings sets the height field itself.
        connect(m_paper[i], &QRadioButton::clicked, this, [this] { onPaperChanged(); });
    }
    m_customHeight = NumberField(paperBox, "text25", QStringLiteral("\\d{0,3}"), 60);
    SetFieldPopup(m_customHeight, "");  // the one field without the edit popup
    paperLayout->addWidget(m_customHeight, 3, 1);
    m_paper[0]->setChecked(true);
    m_customHeight->setText(QStringLiteral("0"));
    // Starts closed with "0" because A4 is checked; onPaperChanged opens it for the fourth button.
    m_customHeight->setEnabled(false);
    compact(paperLayout);
    grid->addWidget(paperBox, 0, 0);

    // Text and sheet.
    auto* textBox = new QGroupBox(QStringLiteral("Testo"), page);
    auto* textLayout = new QGridLayout(textBox);
    auto* fontButton = new QPushButton(QStringLiteral("Font"), textBox);
    fontButton->setObjectName(QStringLiteral("command1"));
    connect(fontButton, &QPushButton::clicked, this, [this] { chooseFont(); });
    m_fontLabel = new QLabel(textBox);
    m_fontLabel->setObjectName(QStringLiteral("Label2"));
    textLayout->addWidget(fontButton, 0, 0);
    textLayout->addWidget(m_fontLabel, 0, 1, 1, 3);
    auto* alignLabel = new QLabel(QStringLiteral("Allineamento testo"), textBox);
    alignLabel->setObjectName(QStringLiteral("Label3"));
    m_textAlign = AlignmentCombo(textBox, "Combo1", 6);
    textLayout->addWidget(alignLabel, 1, 0);
    textLayout->addWidget(m_textAlign, 1, 1, 1, 3);
    // Each entry holds the address of a member pointer, so the loop below can create the field and
    // store it in its member. The patterns allow at most 999,9 for width and height and 99,9 for
    // the margins, the same limits the file reader applies.
    struct SheetField {
        QLineEdit** field;
        const char* name;
        const char* caption;
        const char* pattern;
    };
    const SheetField sheetFields[6] = {
        {&m_columns, "Text1", "Colonne:", "\\d{0,2}"},
        {&m_rows, "text2", "Righe:", "\\d{0,2}"},
        {&m_width, "text3", "Larghezza mm:", "\\d{0,3}([,.]\\d?)?"},
        {&m_height, "text4", "Altezza mm:", "\\d{0,3}([,.]\\d?)?"},
        {&m_left, "text5", "Margine sn. mm:", "\\d{0,2}([,.]\\d?)?"},
        {&m_top, "text6", "Margine alto mm:", "\\d{0,2}([,.]\\d?)?"},
    };
    for (int i = 0; i < 6; ++i) {
        *sheetFields[i].field = NumberField(textBox, sheetFields[i].name, QString::fromLatin1(sheetFields[i].pattern), 60);
        auto* caption = new QLabel(QString::fromUtf8(sheetFields[i].caption), textBox);
        caption->setBuddy(*sheetFields[i].field);
        // Two fields share a row, each with its caption on the left. For i = 3 the row is 2 + 1 =
        // 3, with the caption in column 2 and the field in column 3.
        textLayout->addWidget(caption, 2 + i / 2, (i % 2) * 2);
        textLayout->addWidget(*sheetFields[i].field, 2 + i / 2, (i % 2) * 2 + 1);
    }
    compact(textLayout);
    grid->addWidget(textBox, 0, 1, 2, 1);

    // Source.
    auto* sourceBox = new QGroupBox(QStringLiteral("Origine"), page);
    auto* sourceLayout = new QVBoxLayout(sourceBox);
    const char* sourceNames[5] = {"Option1", "Option2", "Option3", "Option5", "Option12"};
    const char* sourceTexts[5] = {"Manuale", "Clienti", "Fornitori", "Magazzino", "Unica etich."};
    auto* sourceGroup = new QButtonGroup(sourceBox);
    for (int i = 0; i < 5; ++i) {
        m_sources[i] = new QRadioButton(QString::fromUtf8(sourceTexts[i]), sourceBox);
        m_sources[i]->setObjectName(QLatin1String(sourceNames[i]));
        sourceGroup->addButton(m_sources[i]);
        sourceLayout->addWidget(m_sources[i]);
        // Checked before the connection below, so onSourceChanged does not run while most of the
        // window's widgets do not exist yet.
        if (i == 0) m_sources[i]->setChecked(true);
        // A change of source toggles two buttons, one off and one on. Acting only on the one
        // switched on runs the update once. Unlike clicked, toggled also reports changes made by
        // code.
        connect(m_sources[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on) onSourceChanged();
        });
    }
    compact(sourceLayout);
    grid->addWidget(sourceBox, 1, 0);

    // Typed lines.
    auto* typedBox = new QGroupBox(QStringLiteral("Testo manuale"), page);
    auto* typedLayout = new QVBoxLayout(typedBox);
    for (int i = 0; i < 5; ++i) {
        m_lines[i] = new QLineEdit(typedBox);
        m_lines[i]->setObjectName(QStringLiteral("testo%1").arg(i + 1));
        // The file reader refuses typed lines over 30 characters, so this limit keeps saved files
        // readable.
        m_lines[i]->setMaxLength(30);
        typedLayout->addWidget(m_lines[i]);
    }
    SetSearchHint(m_lines[0], SearchHint::F5);
    // Only the first line is watched: F5 there opens the search, and leaving it looks the account
    // up by name.
    m_lines[0]->installEventFilter(this);
    compact(typedLayout);
    grid->addWidget(typedBox, 2, 0, 2, 1);

    // Labels to print.
    m_countBox = new QGroupBox(QStringLiteral("Etichette da stampare"), page);
    auto* countLayout = new QGridLayout(m_countBox);
    m_single = new QRadioButton(QStringLiteral("Singola"), m_countBox);
    m_single->setObjectName(QStringLiteral("Option6"));
    m_circular = new QRadioButton(QStringLiteral("Circolare"), m_countBox);
    m_circular->setObjectName(QStringLiteral("Option7"));
    auto* kindGroup = new QButtonGroup(m_countBox);
    kindGroup->addButton(m_single);
    kindGroup->addButton(m_circular);
    m_countLabel = new QLabel(QStringLiteral("Numero totale:"), m_countBox);
    m_countLabel->setObjectName(QStringLiteral("Label13"));
    m_count = NumberField(m_countBox, "text7", QStringLiteral("\\d{0,3}"), 60);
    m_countLabel->setBuddy(m_count);
    countLayout->addWidget(m_single, 0, 0);
    countLayout->addWidget(m_circular, 0, 1);
    countLayout->addWidget(m_countLabel, 1, 0);
    countLayout->addWidget(m_count, 1, 1);
    // Runs only on the operator's click. When onSourceChanged checks this button it has to set the
    // count itself.
    connect(m_circular, &QRadioButton::clicked, this, [this] { m_count->setText(QStringLiteral("1")); });
    compact(countLayout);
    grid->addWidget(m_countBox, 2, 1);

    // Single label.
    m_positionBox = new QGroupBox(QStringLiteral("Etichetta singola"), page);
    auto* positionLayout = new QHBoxLayout(m_positionBox);
    auto* rowLabel = new QLabel(QStringLiteral("Riga:"), m_positionBox);
    rowLabel->setObjectName(QStringLiteral("Label40"));
    m_row = NumberField(m_positionBox, "Text200", QStringLiteral("\\d{0,2}"), 50);
    auto* columnLabel = new QLabel(QStringLiteral("Colonna:"), m_positionBox);
    columnLabel->setObjectName(QStringLiteral("Label41"));
    m_column = NumberField(m_positionBox, "Text201", QStringLiteral("\\d{0,2}"), 50);
    rowLabel->setBuddy(m_row);
    columnLabel->setBuddy(m_column);
    positionLayout->addWidget(rowLabel);
    positionLayout->addWidget(m_row);
    positionLayout->addWidget(columnLabel);
    positionLayout->addWidget(m_column);
    // Leaving either field compares it with the number of rows or columns of the sheet.
    m_row->installEventFilter(this);
    m_column->installEventFilter(this);
    // Hidden until the single label source is chosen; it then takes the place of the count box.
    m_positionBox->hide();
    compact(positionLayout);
    grid->addWidget(m_positionBox, 3, 1);

    // Files, image and barcode.
    auto* foot = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("Apri"), page);
    open->setObjectName(QStringLiteral("Command3"));
    auto* save = new QPushButton(QStringLiteral("Salva"), page);
    save->setObjectName(QStringLiteral("Command2"));
    m_withImage = new QCheckBox(QStringLiteral("Immagine"), page);
    m_withImage->setObjectName(QStringLiteral("Check1"));
    m_withBarcode = new QCheckBox(QStringLiteral("Codice a barre"), page);
    m_withBarcode->setObjectName(QStringLiteral("Check2"));
    foot->addWidget(open);
    foot->addWidget(save);
    foot->addStretch();
    foot->addWidget(m_withImage);
    foot->addWidget(m_withBarcode);
    grid->addLayout(foot, 4, 0, 1, 2);
    connect(open, &QPushButton::clicked, this, [this] { openSettingsDialog(); });
    connect(save, &QPushButton::clicked, this, [this] { saveSettingsDialog(); });
    connect(m_withImage, &QCheckBox::toggled, this, [this](bool on) {
        // A label carries an image or a barcode, not both. Checking one box clears and disables
        // the other until it is unchecked again. Clearing the other box makes its own handler run
        // with false, which only enables this one, so the two handlers do not chase each other.
        if (on) m_withBarcode->setChecked(false);
        m_withBarcode->setEnabled(!on);
    });
    connect(m_withBarcode, &QCheckBox::toggled, this, [this](bool on) {
        if (on) m_withImage->setChecked(false);
        m_withImage->setEnabled(!on);
    });

    // Has to follow the creation of the font label, which it writes to.
    setFontChoice(m_font);
    return page;
}

QWidget* ETIC::buildImageTab()
{
    using namespace label_window;
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* fileLabel = new QLabel(QStringLiteral("File"), page);
    m_imagePath = new QLineEdit(page);
    m_imagePath->setObjectName(QStringLiteral("text20"));
    m_imagePath->setMaxLength(255);
    fileLabel->setBuddy(m_imagePath);
    auto* browse = new QPushButton(QStringLiteral("Sfoglia"), page);
    browse->setObjectName(QStringLiteral("XPButton201"));
    connect(browse, &QPushButton::clicked, this, [this] { chooseImage(); });
    auto* alignLabel = new QLabel(QStringLiteral("Allineamento immagine"), page);
    m_imageAlign = AlignmentCombo(page, "Combo2", 0);
    m_imageView = new QLabel(page);
    m_imageView->setObjectName(QStringLiteral("Image1"));
    // This size is also the box into which loadPicture scales the shown copy.
    m_imageView->setMinimumSize(200, 150);
    m_imageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(fileLabel, 0, 0);
    layout->addWidget(m_imagePath, 0, 1);
    layout->addWidget(browse, 0, 2);
    layout->addWidget(alignLabel, 1, 0);
    layout->addWidget(m_imageAlign, 1, 1);
    layout->addWidget(m_imageView, 2, 0, 1, 3);
    layout->setRowStretch(2, 1);
    return page;
}

QWidget* ETIC::buildBarcodeTab()
{
    using namespace label_window;
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("Picture1"));
    auto* panelLayout = new QVBoxLayout(panel);
    m_barcodeView = new QLabel(panel);
    m_barcodeView->setObjectName(QStringLiteral("Barcode"));
    m_barcodeView->setMinimumSize(240, 120);
    m_barcodeView->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(m_barcodeView);
    layout->addWidget(panel, 0, 0, 1, 4);

    auto* numberLabel = new QLabel(QStringLiteral("Numero"), page);
    m_barcodeText = new QLineEdit(QStringLiteral("123456789012"), page);
    m_barcodeText->setObjectName(QStringLiteral("text50"));
    // Twelve digits are typed; the thirteenth of an EAN-13 is the check digit, worked out and
    // shown beside the field.
    m_barcodeText->setMaxLength(12);
    m_barcodeText->setMaximumWidth(160);
    numberLabel->setBuddy(m_barcodeText);
    // The check digit of the starting number: the digits in odd places sum to 26, those in even
    // places to 22, and 26 + 3 * 22 = 92 lacks 8 to reach 100. updateSampleBarcode replaces it on
    // each redraw.
    m_checkValue = new QLabel(QStringLiteral("8"), page);
    m_checkValue->setObjectName(QStringLiteral("label100"));
    layout->addWidget(numberLabel, 1, 0);
    layout->addWidget(m_barcodeText, 1, 1);
    layout->addWidget(m_checkValue, 1, 2);

    // Puts the caption in the given column and the spin box in the next one, so two pairs fit side
    // by side from columns 0 and 2.
    auto spin = [&](const char* name, const char* caption, int row, int column) {
        auto* box = new QSpinBox(page);
        box->setObjectName(QLatin1String(name));
        box->setMaximumWidth(100);
        auto* label = new QLabel(QString::fromUtf8(caption), page);
        label->setBuddy(box);
        layout->addWidget(label, row, column);
        layout->addWidget(box, row, column + 1);
        return box;
    };
    m_barHeight = spin("Spin1", "Altezza", 2, 0);
    m_barWidth = spin("Spin2", "Larghezza", 2, 2);
    m_borderHeight = spin("Spin3", "Altezza bordi", 3, 0);
    m_borderWidth = spin("Spin4", "Larghezza bordi", 3, 2);
    m_notch = spin("Spin5", "Notch", 4, 0);
    // The range comes before the value: a new spin box goes only up to 99, and 975 would be cut to
    // that.
    m_barHeight->setRange(735, 3855);
    m_barHeight->setSingleStep(100);
    m_barHeight->setValue(975);
    m_barWidth->setRange(1665, 8115);
    m_barWidth->setSingleStep(100);
    m_barWidth->setValue(1995);
    m_notch->setRange(0, 100);
    m_notch->setValue(25);
    // The border limits depend on the bar height and width set above, so they are worked out
    // before the borders get their values.
    updateBorderLimits();
    m_borderHeight->setValue(1);
    m_borderWidth->setValue(1);
    m_showNumber = new QCheckBox(QStringLiteral("Mostra numero"), page);
    m_showNumber->setObjectName(QStringLiteral("Check3"));
    m_showNumber->setChecked(true);
    layout->addWidget(m_showNumber, 4, 2, 1, 2);
    auto* alignLabel = new QLabel(QStringLiteral("Allineamento "), page);
    m_barcodeAlign = AlignmentCombo(page, "Combo3", 0);
    alignLabel->setBuddy(m_barcodeAlign);
    layout->addWidget(alignLabel, 5, 0);
    layout->addWidget(m_barcodeAlign, 5, 1, 1, 2);
    layout->setRowStretch(6, 1);

    // Connected last, because updateSampleBarcode reads all the barcode controls, and a value set
    // earlier would have called it before the checkbox existed.
    connect(m_barcodeText, &QLineEdit::textChanged, this, [this] { updateSampleBarcode(); });
    for (QSpinBox* box : {m_barHeight, m_barWidth})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            // The limits come first: a smaller barcode can lower a border that no longer fits, and
            // the redraw must use the lowered value.
            updateBorderLimits();
            updateSampleBarcode();
        });
    for (QSpinBox* box : {m_borderHeight, m_borderWidth, m_notch})
        connect(box, &QSpinBox::valueChanged, this, [this] { updateSampleBarcode(); });
    connect(m_showNumber, &QCheckBox::toggled, this, [this] { updateSampleBarcode(); });
    return page;
}

QWidget* ETIC::buildArticlesTab()
{
    using namespace label_window;
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* filterBox = new QGroupBox(QStringLiteral("Selezione"), page);
    auto* filterLayout = new QGridLayout(filterBox);
    const char* names[3] = {"text2K", "text3K", "text4K"};
    const char* captions[3] = {"Categoria:", "Campo libero 1:", "Campo libero 2:"};
    // Addresses of the member pointers, so one loop creates and stores the three filter fields.
    QLineEdit** fields[3] = {&m_category, &m_free1, &m_free2};
    for (int i = 0; i < 3; ++i) {
        *fields[i] = new QLineEdit(filterBox);
        (*fields[i])->setObjectName(QLatin1String(names[i]));
        (*fields[i])->setMaxLength(10);
        auto* label = new QLabel(QString::fromUtf8(captions[i]), filterBox);
        label->setBuddy(*fields[i]);
        filterLayout->addWidget(label, i, 0);
        filterLayout->addWidget(*fields[i], i, 1);
    }
    auto* byCode = new QPushButton(QStringLiteral("Carica (per &codice)"), filterBox);
    byCode->setObjectName(QStringLiteral("Command7"));
    auto* byDescription = new QPushButton(QStringLiteral("Carica (per &descr.)"), filterBox);
    byDescription->setObjectName(QStringLiteral("command8"));
    filterLayout->addWidget(byCode, 0, 2);
    filterLayout->addWidget(byDescription, 1, 2);
    connect(byCode, &QPushButton::clicked, this, [this] { loadArticleGrid(true); });
    connect(byDescription, &QPushButton::clicked, this, [this] { loadArticleGrid(false); });
    layout->addWidget(filterBox, 0, 0);

    auto* linesBox = new QGroupBox(QStringLiteral("Stampa"), page);
    auto* linesLayout = new QGridLayout(linesBox);
    m_codeLine = new QCheckBox(QStringLiteral("Codice"), linesBox);
    m_codeLine->setObjectName(QStringLiteral("Check8"));
    m_descriptionLine = new QCheckBox(QStringLiteral("Descrizione"), linesBox);
    m_descriptionLine->setObjectName(QStringLiteral("Check7"));
    m_alternativeLine = new QCheckBox(QStringLiteral("Descrizione aggiuntiva"), linesBox);
    m_alternativeLine->setObjectName(QStringLiteral("Check9"));
    m_priceLine = new QCheckBox(QStringLiteral("Listino"), linesBox);
    m_priceLine->setObjectName(QStringLiteral("Check11"));
    m_priceList = new QComboBox(linesBox);
    m_priceList->setObjectName(QStringLiteral("Combo4"));
    // The entries read " 1" to " 50", with a leading blank that gatherCells trims before turning
    // the choice into a number.
    for (int n = 1; n <= 50; ++n) m_priceList->addItem(QLatin1Char(' ') + QString::number(n));
    m_priceList->setCurrentIndex(0);
    m_codeLine->setChecked(true);
    m_descriptionLine->setChecked(true);
    linesLayout->addWidget(m_codeLine, 0, 0);
    linesLayout->addWidget(m_descriptionLine, 1, 0);
    linesLayout->addWidget(m_alternativeLine, 2, 0);
    linesLayout->addWidget(m_priceLine, 3, 0);
    linesLayout->addWidget(m_priceList, 3, 1);
    layout->addWidget(linesBox, 0, 1);

    m_grid = new QTableWidget(0, 3, page);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Codice"), QStringLiteral("Descrizione")});
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 60);
    m_grid->setColumnWidth(1, 120);
    m_grid->setColumnWidth(2, 246);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing on a cell, a double click or the edit key opens the editor; merely moving to a cell
    // does not.
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed);
    m_grid->setItemDelegate(new label_window::CountCellDelegate(m_grid));
    m_grid->setFont(ListFont(9));
    layout->addWidget(m_grid, 1, 0, 1, 2);
    layout->setRowStretch(1, 1);
    return page;
}

QWidget* ETIC::buildAccountsTab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_accounts = new QListWidget(page);
    m_accounts->setObjectName(QStringLiteral("List1"));
    // In this mode a click switches one row and leaves the others selected, so the operator can
    // drop single accounts from a full selection.
    m_accounts->setSelectionMode(QAbstractItemView::MultiSelection);
    m_accounts->setFont(ListFont(9));
    layout->addWidget(m_accounts);
    // The caption is also the state: toggleSelectAll compares this exact text to decide what the
    // next click does.
    m_selectAll = new QPushButton(QStringLiteral("Deseleziona tutto"), page);
    m_selectAll->setObjectName(QStringLiteral("Command6"));
    connect(m_selectAll, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_selectAll);
    row->addStretch();
    layout->addLayout(row);
    return page;
}

// ---------------------------------------------------------------- sources

LabelSource ETIC::source() const
{
    // The indexes follow the order in which buildLabelsTab creates the buttons. When none of these
    // four is checked, the source is the typed text of button 0.
    if (m_sources[1]->isChecked()) return LabelSource::Customers;
    if (m_sources[2]->isChecked()) return LabelSource::Suppliers;
    if (m_sources[3]->isChecked()) return LabelSource::Articles;
    if (m_sources[4]->isChecked()) return LabelSource::Single;
    return LabelSource::Typed;
}

// Brings the count box, the typed lines and the account list into step with the chosen source. It
// reads the buttons afresh, so calling it again for the same source is allowed; for customers and
// suppliers that reloads the list and selects every row again.
void ETIC::onSourceChanged()
{
    const LabelSource s = source();
    const bool single = s == LabelSource::Single;
    m_countBox->setVisible(!single);
    m_positionBox->setVisible(single);
    // The single label prints the typed lines too, so they stay open for it; for the other sources
    // they are greyed.
    const bool typed = s == LabelSource::Typed || single;
    for (QLineEdit* line : m_lines) {
        line->setEnabled(typed);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Base, typed ? QApplication::palette().color(QPalette::Base) : QColor(224, 224, 224));
        line->setPalette(palette);
    }
    if (s == LabelSource::Typed) {
        // The wanted button is enabled and checked before the other is closed. Both are in one
        // exclusive group, so checking one unchecks the other. The count keeps its value here.
        m_single->setEnabled(true);
        m_single->setChecked(true);
        m_circular->setEnabled(false);
        m_countLabel->setText(QStringLiteral("Numero totale:"));
    } else if (!single) {
        m_circular->setEnabled(true);
        m_circular->setChecked(true);
        // Checking the button from code does not fire its clicked handler, so the count is put to
        // 1 here as well.
        m_count->setText(QStringLiteral("1"));
        m_single->setEnabled(false);
        m_countLabel->setText(s == LabelSource::Customers   ? QStringLiteral("Numero per cliente:")
                              : s == LabelSource::Suppliers ? QStringLiteral("Numero per fornitore:")
                                                            : QStringLiteral("Numero per articolo:"));
    }
    // The list is read again on each change to customers or suppliers, so it shows the archive as
    // it is then. For the other sources it is emptied.
    if (s == LabelSource::Customers)
        loadAccountList(QStringLiteral("c"));
    else if (s == LabelSource::Suppliers)
        loadAccountList(QStringLiteral("f"));
    else
        m_accounts->clear();
}

void ETIC::loadAccountList(const QString& kind)
{
    m_accounts->clear();
    for (const AccountListEntry& entry : LoadAccountList(kind)) {
        // Giving the list as parent adds the item to it and hands over ownership.
        auto* item = new QListWidgetItem(entry.line, m_accounts);
        item->setData(Qt::UserRole, entry.code);
    }
    // All accounts start selected, so printing straight away makes labels for the whole list.
    m_accounts->selectAll();
    // NoUpdate moves the current row to the top without touching the selection just made. An empty
    // list has no row to move to.
    if (m_accounts->count() > 0) m_accounts->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void ETIC::toggleSelectAll()
{
    // Tests the caption, not the selection: after rows have been dropped by hand, the first click
    // still does what the button says.
    if (m_selectAll->text() == QLatin1String("Deseleziona tutto")) {
        m_accounts->clearSelection();
        m_selectAll->setText(QStringLiteral("Seleziona tutto"));
    } else {
        m_accounts->selectAll();
        m_selectAll->setText(QStringLiteral("Deseleziona tutto"));
    }
    if (m_accounts->count() > 0) m_accounts->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void ETIC::loadArticleGrid(bool byCode)
{
    // Dropping all the rows first deletes the old items, so counts typed earlier do not survive a
    // new load.
    m_grid->setRowCount(0);
    // The total count field is copied into each row at this moment. Changing that field later does
    // not reach the rows; they are edited one by one or loaded again.
    const std::vector<ArticleGridEntry> rows =
        LoadArticleGrid(byCode, {m_category->text(), m_free1->text(), m_free2->text()}, m_count->text());
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        m_grid->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].count));
        auto* code = new QTableWidgetItem(rows[size_t(r)].code);
        // Only the editable flag is removed, so code and description can still be selected. Both
        // are used as they were loaded.
        code->setFlags(code->flags() & ~Qt::ItemIsEditable);
        auto* description = new QTableWidgetItem(rows[size_t(r)].description);
        description->setFlags(description->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(r, 1, code);
        m_grid->setItem(r, 2, description);
    }
    // Puts the operator on the first count, ready to type.
    if (!rows.empty()) m_grid->setCurrentCell(0, 0);
}

void ETIC::fillFromAccount()
{
    ClearHelpLine();
    const QString name = m_lines[0]->text();
    if (name.isEmpty()) return;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    // A name that matches no account is left as typed, so free text stays possible on the first
    // line.
    if (!read.found()) return;
    // The reference points into the read result, which must live until the last line is filled.
    const AccountRecord& a = *read.record;
    m_lines[0]->setText(QString::fromStdString(a.AccountName));
    m_lines[1]->setText(QString::fromStdString(a.NameLine2));
    m_lines[2]->setText(QString::fromStdString(a.Address));
    // Post code and city share the fourth line. The fifth line is not touched and keeps what was
    // typed.
    m_lines[3]->setText(QString::fromStdString(a.PostCode) + QLatin1Char(' ') + QString::fromStdString(a.City));
}

bool ETIC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lines[0]) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
            const QString chosen = SearchFromField(m_lines[0], CustomerSupplierPickerSpec());
            // The name is expected in the field after the search, and the lookup then fills the
            // other lines from it. An empty choice changes nothing. F5 is consumed either way.
            if (!chosen.isEmpty()) fillFromAccount();
            return true;
        }
        // Closing the window also takes the focus away; the test prevents an archive read at that
        // point. The event itself is passed on, since the field needs it too.
        if (event->type() == QEvent::FocusOut && !closing()) fillFromAccount();
    }
    // The row is checked against the number of rows and the column against the number of columns,
    // again not while the window closes.
    if ((watched == m_row || watched == m_column) && event->type() == QEvent::FocusOut && !closing())
        checkPosition(static_cast<QLineEdit*>(watched), watched == m_row ? m_rows : m_columns);
    return WorkWindow::eventFilter(watched, event);
}

void ETIC::checkPosition(QLineEdit* field, QLineEdit* limit)
{
    // With 8 rows on the sheet, row 9 is put back to 0 and the focus returns. 0 is never above the
    // limit, so the operator can then leave the field. A row count left empty counts as 0 and
    // refuses every position above 0.
    if (label_window::FieldInt(field) > label_window::FieldInt(limit)) {
        Beep();
        field->setText(QStringLiteral("0"));
        field->setFocus();
    }
}

// ---------------------------------------------------------------- paper, font, image

void ETIC::onPaperChanged()
{
    if (m_paper[3]->isChecked()) {
        m_customHeight->setEnabled(true);
        // The placeholder zero is cleared so that typing starts in an empty field. A height
        // already entered is kept.
        if (m_customHeight->text() == QLatin1String("0")) m_customHeight->clear();
    } else {
        // Going back to a fixed paper drops the custom height, so a saved file holds 0 for it.
        m_customHeight->setText(QStringLiteral("0"));
        m_customHeight->setEnabled(false);
    }
}

void ETIC::setFontChoice(const PrintFont& font)
{
    m_font = font;
    m_fontLabel->setText(m_font.family + QLatin1Char(' ') + Str(m_font.pointSize));
    // The label shows the family's shape only: size and attributes are put back to plain so a
    // large font cannot stretch the window. The real choice is in m_font.
    QFont shown = MakeQFont(m_font);
    shown.setPointSizeF(QApplication::font().pointSizeF());
    shown.setBold(false);
    shown.setItalic(false);
    shown.setUnderline(false);
    shown.setStrikeOut(false);
    m_fontLabel->setFont(shown);
}

void ETIC::chooseFont()
{
    // Starts as a copy of the current font, so members that the dialog does not offer keep their
    // values. Nothing is stored unless the dialog was confirmed.
    PrintFont chosen = m_font;
    bool ok = false;
    if (LabelDialogs().chooseFont) {
        ok = LabelDialogs().chooseFont(this, chosen);
    } else {
        QFont initial = MakeQFont(m_font);
        initial.setStrikeOut(m_font.strikeout);
        const QFont f = QFontDialog::getFont(&ok, initial, this, QStringLiteral("Carattere"));
        if (ok) {
            chosen.family = f.family();
            chosen.pointSize = f.pointSizeF();
            chosen.bold = f.bold();
            chosen.italic = f.italic();
            chosen.underline = f.underline();
            chosen.strikeout = f.strikeOut();
        }
    }
    if (ok) setFontChoice(chosen);
}

bool ETIC::loadPicture(const QString& path)
{
    // An empty path counts as success: it removes the picture, and a settings file without an
    // image is read on to its end.
    if (path.isEmpty()) {
        m_picture = QImage();
        m_imageView->clear();
        return true;
    }
    // A file the operator or a label file names, anywhere: a link is
    // resolved once, a FIFO or a device refused (never waited on).
    const QImage image = ReadPictureFile(path);
    // On failure the previous picture and its view stay as they were.
    if (image.isNull()) return false;
    m_picture = image;
    // Only the view gets a scaled copy; m_picture keeps the full image for printing. An image of
    // 800 by 300 is shown as 200 by 75.
    m_imageView->setPixmap(QPixmap::fromImage(image.scaled(m_imageView->minimumSize(), Qt::KeepAspectRatio)));
    return true;
}

void ETIC::chooseImage()
{
    QString path;
    NoteWaitingStep(QStringLiteral("file dialog"));
    if (LabelDialogs().openImage) {
        path = LabelDialogs().openImage(this);
    } else {
        path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Immagini(*.bmp;*.ico;*.jpg;*.gif) (*.bmp *.ico *.jpg *.gif)"));
    }
    // A cancelled dialog keeps the present path and picture.
    if (path.isEmpty()) return;
    m_imagePath->setText(path);
    loadPicture(path);
}

// ---------------------------------------------------------------- settings file

LabelSheetSettings ETIC::settings() const
{
    // Takes a snapshot of the fields. readSettingsFrom also uses it as the starting point, so a
    // setting left out here would fall back to its default on each opening of a file.
    LabelSheetSettings s;
    for (int i = 0; i < 4; ++i)
        if (m_paper[i]->isChecked()) s.paperOption = i + 1;
    s.customHeightMm = label_window::FieldInt(m_customHeight);
    // Columns and rows are kept as text, so an empty field is saved empty and not as 0.
    s.columnsText = m_columns->text();
    s.rowsText = m_rows->text();
    s.labelWidthMm = LabelFieldNumber(m_width->text());
    s.labelHeightMm = LabelFieldNumber(m_height->text());
    s.leftMarginMm = LabelFieldNumber(m_left->text());
    s.topMarginMm = LabelFieldNumber(m_top->text());
    s.fontName = m_font.family;
    s.fontSize = m_font.pointSize;
    s.bold = m_font.bold;
    s.italic = m_font.italic;
    s.underline = m_font.underline;
    s.strikeout = m_font.strikeout;
    s.textAlignment = m_textAlign->currentIndex();
    s.imagePath = m_imagePath->text();
    s.imageAlignment = m_imageAlign->currentIndex();
    for (int i = 0; i < 5; ++i) s.lines[size_t(i)] = m_lines[i]->text();
    return s;
}

void ETIC::applySettings(const LabelSheetSettings& s)
{
    // Checking the button from code does not run onPaperChanged, so the next line opens or closes
    // the height field itself.
    if (s.paperOption >= 1 && s.paperOption <= 4) m_paper[s.paperOption - 1]->setChecked(true);
    m_customHeight->setEnabled(s.paperOption == 4);
    m_customHeight->setText(QString::number(s.customHeightMm));
    m_columns->setText(s.columnsText);
    m_rows->setText(s.rowsText);
    m_width->setText(LabelFieldText(s.labelWidthMm));
    m_height->setText(LabelFieldText(s.labelHeightMm));
    m_left->setText(LabelFieldText(s.leftMarginMm));
    m_top->setText(LabelFieldText(s.topMarginMm));
    // Starting from the present font keeps the members that the file does not hold.
    PrintFont font = m_font;
    font.family = s.fontName;
    font.pointSize = s.fontSize;
    font.bold = s.bold;
    font.italic = s.italic;
    font.underline = s.underline;
    font.strikeout = s.strikeout;
    setFontChoice(font);
    m_textAlign->setCurrentIndex(s.textAlignment);
    // Setting the path does not load the image; ReadLabelSettings has already done so through its
    // callback.
    m_imagePath->setText(s.imagePath);
    m_imageAlign->setCurrentIndex(s.imageAlignment);
    for (int i = 0; i < 5; ++i) m_lines[i]->setText(s.lines[size_t(i)]);
}

bool ETIC::saveSettingsTo(const QString& fileName)
{
    QString savedOver;
    // An empty reason means the file was written. The settings are read from the fields at this
    // moment.
    const QString reason = SaveWholeFile(fileName, WriteLabelSettings(settings()), {}, &savedOver);
    if (!reason.isEmpty()) {
        Beep();
        ShowMessage(QStringLiteral("Impossibile scrivere il file delle etichette \"%1\": %2").arg(fileName, reason),
                    48, QStringLiteral("Errore"));
        return false;
    }
    // Saved, with a word for the operator (saved over right after by another
    // workstation, a group it could not keep): told so.
    if (!savedOver.isEmpty()) ShowMessage(savedOver, MsgInformation, QStringLiteral("Etichette"));
    return true;
}

void ETIC::readSettingsFrom(const QString& fileName)
{
    // The file the operator chose may be anything: a link is resolved once,
    // and a FIFO or a device is refused at once, never waited on.
    DoorRefusal why;
    const int fd = DoorOpenOutside(QFile::encodeName(fileName).toStdString(), &why);
    if (fd < 0) {
        Beep();
        ShowMessage(QStringLiteral("Impossibile aprire il file delle etichette \"%1\": %2")
                        .arg(fileName, DoorRefusalText(why, fileName)),
                    48, QStringLiteral("Errore"));
        return;
    }
    // At most 64 KB is taken, so a huge file chosen by mistake cannot fill the memory.
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    qsizetype got = 0;
    // A read may give fewer bytes than asked, so the pieces are joined until the end of the file
    // or a full buffer. A call interrupted by a signal is repeated.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    // The buffer was not initialised, so the part beyond the bytes read must be cut off before
    // decoding.
    bytes.truncate(got);
    // The present fields are the base: after an early stop the settings not reached keep what the
    // window shows.
    LabelSheetSettings s = settings();
    const LabelSettingsReadResult result =
        ReadLabelSettings(bytes, s, [this](const QString& path) { return loadPicture(path); });
    // Done before the result is looked at, so the lines applied before an error appear in the
    // window together with the message.
    applySettings(s);
    if (!result.complete()) {
        Beep();
        ShowMessage(result.message, 48, QStringLiteral("Errore"));
    }
}

void ETIC::saveSettingsDialog()
{
    // The dialog function is used when one is set. An empty name means cancelled, and nothing is
    // written.
    const QString name = LabelDialogs().saveSettings ? LabelDialogs().saveSettings(this)
                                                     : label_window::AskEtiFile(this, QStringLiteral("Salva"), true);
    if (!name.isEmpty()) saveSettingsTo(name);
}

void ETIC::openSettingsDialog()
{
    const QString name = LabelDialogs().openSettings ? LabelDialogs().openSettings(this)
                                                     : label_window::AskEtiFile(this, QStringLiteral("Apri"), false);
    if (!name.isEmpty()) readSettingsFrom(name);
}

// ---------------------------------------------------------------- barcode

BarcodeSettings ETIC::barcodeSettings() const
{
    BarcodeSettings b;
    b.heightTwips = m_barHeight->value();
    b.widthTwips = m_barWidth->value();
    b.borderHeight = m_borderHeight->value();
    b.borderWidth = m_borderWidth->value();
    b.notch = m_notch->value();
    b.showNumber = m_showNumber->isChecked();
    return b;
}

void ETIC::updateBorderLimits()
{
    // Narrowing a range also lowers a value above the new maximum, so the borders always fit the
    // present size.
    m_borderHeight->setRange(1, MaxBarcodeBorderHeight(m_barHeight->value()));
    m_borderWidth->setRange(1, MaxBarcodeBorderWidth(m_barWidth->value()));
}

void ETIC::updateSampleBarcode()
{
    // The result is kept, not just shown: typedPicture prints this drawing on typed labels. It
    // must therefore be redrawn whenever a barcode control changes.
    m_sample = DrawEan13(m_barcodeText->text(), barcodeSettings());
    m_checkValue->setText(QString::number(m_sample.checkDigit));
    QPalette palette = m_checkValue->palette();
    // For an invalid number the check digit is painted in the background colour. It disappears
    // without the label changing size or place.
    palette.setColor(QPalette::WindowText, m_sample.valid() ? m_barcodeText->palette().color(QPalette::Text)
                                                            : palette.color(QPalette::Window));
    m_checkValue->setPalette(palette);
    if (m_sample.valid())
        m_barcodeView->setPixmap(QPixmap::fromImage(
            m_sample.image.scaled(int(m_barWidth->value() / 15), int(m_barHeight->value() / 15), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation)));
    else
        m_barcodeView->clear();
}

// ---------------------------------------------------------------- printing

LabelSheet ETIC::sheet(double paperWidthMm) const
{
    // Converts the fields into twips for composing the pages. The paper width is passed in because
    // the preview has no printer to ask, while printing uses the width of the chosen paper.
    LabelSheet s;
    s.columns = label_window::FieldInt(m_columns);
    s.rows = label_window::FieldInt(m_rows);
    s.labelWidthTwips = LabelTwips(LabelFieldNumber(m_width->text()));
    s.labelHeightTwips = LabelTwips(LabelFieldNumber(m_height->text()));
    s.leftTwips = LabelFieldNumber(m_left->text()) * kLabelTwipsPerMm;
    s.topTwips = LabelFieldNumber(m_top->text()) * kLabelTwipsPerMm;
    // The buttons exclude one another, so at most one of the tests below replaces A4.
    LabelPaper paper = LabelPaper::A4;
    if (m_paper[1]->isChecked()) paper = LabelPaper::Inches11;
    if (m_paper[2]->isChecked()) paper = LabelPaper::Inches12;
    if (m_paper[3]->isChecked()) paper = LabelPaper::Custom;
    s.paperHeightTwips = LabelPaperHeightTwips(paper, label_window::FieldInt(m_customHeight));
    s.paperWidthMm = paperWidthMm;
    return s;
}

LabelStyle ETIC::style(bool borders) const
{
    LabelStyle st;
    st.font = m_font;
    st.textAlignment = m_textAlign->currentIndex();
    // The preview asks for borders to show where each label lies; printing passes false.
    st.borders = borders;
    return st;
}

QString ETIC::typedText() const
{
    QStringList lines;
    // Empty lines are kept, so each line holds its place on the label: "A", "", "B", "", ""
    // becomes "A\r\rB\r\r".
    for (QLineEdit* line : m_lines) lines << line->text();
    return lines.join(QLatin1Char('\r'));
}

LabelPicture ETIC::typedPicture() const
{
    // The boxes exclude each other, so the order of the tests does not matter. A barcode with an
    // invalid number gives no picture, and the label carries its text alone.
    if (m_withImage->isChecked()) return {m_picture, m_imageAlign->currentIndex()};
    if (m_withBarcode->isChecked() && m_sample.valid())
        return {m_sample.image, m_barcodeAlign->currentIndex(), true};
    return {};
}

void ETIC::drawSheetPreview()
{
    // 210 mm is the width of A4, used here because no printer has been chosen.
    const LabelSheet s = sheet(210);
    // Each cell shows the typed text and picture, whatever the source; accounts and articles are
    // not read for the preview. A negative number per sheet must be stopped at 0, since as size_t
    // it would become a huge one.
    std::vector<LabelCell> cells(size_t(std::max(0, s.perSheet())), LabelCell{typedText(), typedPicture()});
    m_previewDocument = ComposeLabelPages(s, style(true), cells);
    // A sheet that gives no pages, for instance while the fields are still empty, is shown as a
    // blank page of the chosen height. A custom height of 0 falls back to the 297 mm of A4.
    if (m_previewDocument.pages.empty()) {
        Page blank;
        blank.heightMm = LabelTwipsToPageMm(s.paperHeightTwips);
        if (blank.heightMm <= 0) blank.heightMm = 297;
        m_previewDocument.pages.push_back(blank);
    }
    // The view is given the address of the member and not of a local, so the document is still
    // there after this method returns.
    m_preview->setDocument(&m_previewDocument);
    m_preview->showPage(1);
    m_preview->refresh();
}

bool ETIC::printLabels()
{
    LabelPrintRequest request;
    request.source = source();
    for (int i = 0; i < 4; ++i)
        if (m_paper[i]->isChecked()) request.paper = LabelPaper(i + 1);
    request.customHeightMm = label_window::FieldInt(m_customHeight);
    request.columns = label_window::FieldInt(m_columns);
    request.rows = label_window::FieldInt(m_rows);
    request.count = label_window::FieldInt(m_count);
    request.singleRow = label_window::FieldInt(m_row);
    request.singleColumn = label_window::FieldInt(m_column);
    const auto refuse = [](const QString& message) {
        Beep();
        ShowMessage(message, 48, QString());
        return false;
    };
    const LabelPrintCheck check = CheckLabelPrint(request);
    // There are two ways to stop: with a message, which is shown, or with none, which ends without
    // a word.
    if (!check.proceed) return check.message.isEmpty() ? false : refuse(check.message);
    // Labels asked with their barcode are not printed without it.
    if (m_withBarcode->isChecked()) {
        const QString unavailable = BarcodesUnavailable();
        if (!unavailable.isEmpty())
            return refuse(unavailable + QStringLiteral(" Le etichette non sono state stampate."));
    }

    // The labels are gathered and checked before the printer is asked for:
    // a refusal asks nothing and prints nothing.
    std::vector<LabelCell> cells;
    std::vector<ArticleWithoutBarcode> withoutBarcode;
    // gatherCells returns false in one case only, too many labels, so this message fits every
    // refusal from it.
    if (!gatherCells(request, cells, withoutBarcode)) return refuse(TooManyLabelsMessage());
    const LabelStyle st = style(false);
    // Labels too small for their barcode and text are refused whole; the
    // label size does not depend on the printer's paper width.
    const LabelPrintCheck fit = CheckLabelCellsFit(sheet(210), st, cells);
    if (!fit.proceed) return refuse(fit.message);
    // This is a notice and not a refusal: the articles it names are printed without a barcode. It
    // comes after the fit check so that it is not shown for a job that is then refused.
    if (!withoutBarcode.empty()) ShowMessage(ArticlesWithoutBarcodeMessage(withoutBarcode), 48, QString());

    KeepToolkitOffPrintServer();
    QPrinter printer(QPrinter::HighResolution);
    // Cancelling the printer choice ends here, with nothing composed.
    if (!ChoosePrinter(printer, this)) return false;
    // Set after the printer dialog, so the operator does not choose under a wait cursor; it lasts
    // until the method returns.
    const WaitCursor wait;
    const double paperWidth = printer.pageLayout().pageSize().size(QPageSize::Millimeter).width();
    // The page is composed for the real paper width. If the printer reports none, the width of A4
    // is taken, as in the preview.
    const LabelSheet s = sheet(paperWidth > 0 ? paperWidth : 210);
    if (request.source == LabelSource::Single)
        m_lastDocument = ComposeSingleLabelPage(s, st, cells.front(), request.singleRow, request.singleColumn);
    else
        m_lastDocument = ComposeLabelPages(s, st, cells);
    if (m_lastDocument.pages.empty()) return false;
    m_lastDocument.title = QStringLiteral("Etichette");
    return SendToPrinter(m_lastDocument, &printer);
}

bool ETIC::gatherCells(const LabelPrintRequest& request, std::vector<LabelCell>& cells,
                       std::vector<ArticleWithoutBarcode>& withoutBarcode) const
{
    if (request.source == LabelSource::Single) {
        // One cell only; its place on the sheet comes from the request when the page is composed.
        cells.assign(1, LabelCell{typedText(), typedPicture()});
        return true;
    }
    if (request.source == LabelSource::Typed) {
        // The count field allows three digits, so at most 999 equal cells are made.
        cells.assign(size_t(request.count), LabelCell{typedText(), typedPicture()});
        return true;
    }
    const WaitCursor wait;
    CollectedLabels collected;
    if (request.source == LabelSource::Articles) {
        std::vector<ArticleGridRow> rows;
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            const QTableWidgetItem* count = m_grid->item(r, 0);
            const QTableWidgetItem* code = m_grid->item(r, 1);
            // Every grid row is passed on with its count still as text, and a cell without an item
            // counts as empty.
            rows.push_back({count ? count->text() : QString(), code ? code->text() : QString()});
        }
        ArticleLabelLines lines;
        lines.code = m_codeLine->isChecked();
        lines.description = m_descriptionLine->isChecked();
        lines.alternativeDescription = m_alternativeLine->isChecked();
        lines.priceList = m_priceLine->isChecked();
        // " 12" becomes list 12.
        lines.list = m_priceList->currentText().trimmed().toInt();
        lines.barcode = m_withBarcode->isChecked();
        collected = CollectArticleLabels(rows, lines);
    } else {
        QStringList codes;
        // The list order is kept, so the labels come out in the order shown. The code is cut from
        // the end of each selected line.
        for (int i = 0; i < m_accounts->count(); ++i)
            if (m_accounts->item(i)->isSelected()) codes << AccountCodeOfListLine(m_accounts->item(i)->text());
        collected = CollectAccountLabels(codes, request.count);
    }
    // Nothing has been added to cells at this point, and the caller turns false into its message.
    if (collected.tooMany) return false;
    const BarcodeSettings barcode = barcodeSettings();
    const bool articles = request.source == LabelSource::Articles;
    const bool articleBarcodes = articles && m_withBarcode->isChecked() && m_sample.valid();
    const LabelPicture common = typedPicture();
    DrawnBarcode own;
    for (const LabelEntry& entry : collected.labels) {
        // An article label with barcodes asked starts without a picture, so the sample number of
        // the barcode tab is never printed on it. In the other cases all labels share one image or
        // barcode.
        LabelCell cell{entry.text, articles && m_withBarcode->isChecked() ? LabelPicture{} : common};
        // An article without a barcode keeps the empty picture and prints its text only.
        if (articleBarcodes && !entry.barcode.isEmpty()) {
            // Copies of one article share its drawing.
            if (own.data != entry.barcode) own = DrawArticleEan13(entry.barcode, barcode);
            // The same holds when the article's code cannot be drawn. The alignment is the one
            // chosen on the barcode tab.
            if (own.valid()) cell.picture = {own.image, m_barcodeAlign->currentIndex(), true};
        }
        cells.push_back(std::move(cell));
    }
    // The list is handed back only when article barcodes were drawn; otherwise it stays empty and
    // the caller shows no notice.
    if (articleBarcodes) withoutBarcode = std::move(collected.withoutBarcode);
    return true;
}
