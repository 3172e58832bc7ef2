/*
 * Shows the management parameters on a window of tabs and writes back what the operator changes.
 * The constructor builds the controls, then load reads record "1", keeps a copy in m_loaded and
 * fills the controls through showRecord; the network choice comes from the file "rr" instead. Save
 * checks the input and passes setFieldsFromControls and m_loaded to SaveParameters. Unless the
 * operator keeps what another workstation stored, it then refreshes the running program, writes
 * "rr" and closes. The revenue account field has its own key and focus handling in eventFilter,
 * which reads accounts into the shared buffer ReadBufferPc.
 */
#include "common/VbFunctions.h"
#include "archive/ArchiveReads.h"
#include "shell/ParametersWindow.h"
#include "shell/Parameters.h"

#include "print/PrintFonts.h"
#include "print/PrintSettings.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/PosHandOff.h"
#include "common/DirectoryPicker.h"
#include "platform/PlainFiles.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "shell/Installation.h"
#include "shell/MainWindow.h"
#include "shell/PosComponent.h"
#include "shell/ShellParameters.h"
#include "shell/Startup.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr int kParametersWindowArchive = 22;  // "parametri"
// The positions that LoadParameters and SaveParameters put in their error reports; each step has
// its own number, so a report tells a failed load from a failed write or a failed read back.
constexpr int kPositionLoad = 1316;
constexpr int kPositionWrite = 1311;
constexpr int kPositionReadBack = 1312;

// Used twice with different weight: load only warns with it and leaves the window open, while Save
// shows it and refuses to go on.
const char kParamRevenueAccountMissing[] =
    "Non risulta registrato il conto al quale imputare i ricavi dall'emissione fatture";
const char kErrorTitle[] = "Errore";
// addPaymentType stops at this number and setFieldsFromControls writes no further than it. It must
// not exceed the number of elements in DocumentPaymentTypes, which is indexed without a check, and
// the refusal text in addPaymentType repeats the 51.
constexpr int kPaymentTypeSlots = 51;

// Returned by reference to a static made at the first call, so that SetParametersFileChooser can
// replace it for every window opened afterwards. While it is empty, chooseFile opens the Qt
// dialog.
ParametersFileChooser& FileChooser()
{
    static ParametersFileChooser chooser;
    return chooser;
}

// Kept like the file chooser, but there is no built-in list to fall back on: while it is empty,
// searchRevenueAccount only beeps.
ParametersAccountSearch& AccountSearchList()
{
    static ParametersAccountSearch search;
    return search;
}

// While this is empty, chooseColour opens Qt's colour dialog.
ParametersColourChooser& ColourChooser()
{
    static ParametersColourChooser chooser;
    return chooser;
}

// fromStdString takes the bytes as UTF-8, so the texts of the records must be UTF-8 for accented
// letters to show properly.
QString ParamText(const std::string& value)
{
    return QString::fromStdString(value);
}

int Switch(double value)
{
    return value == 1 ? 1 : 0;
}

// Whole numbers of an Integer field: digits with an optional minus sign,
// within -32768..32767; anything else cannot be typed.
class IntegerFieldValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // An empty field and a lone minus sign have to be let through, otherwise the operator
        // could neither clear the field nor begin a negative number. IntegerOf reads both as 0.
        if (input.isEmpty() || input == QLatin1String("-"))
            return Intermediate;
        bool ok = false;
        const int value = input.toInt(&ok);
        // The limits are those of std::int16_t, the type setFieldsFromControls casts these numbers
        // to: 32767 is taken, 32768 is refused while typing.
        if (!ok || value < -32768 || value > 32767)
            return Invalid;
        // toInt alone is not enough, because it also accepts a leading plus sign and surrounding
        // spaces: "+5" converts to 5 but is refused here.
        for (QChar c : input.mid(input.startsWith(QLatin1Char('-')) ? 1 : 0)) {
            if (!c.isDigit())
                return Invalid;
        }
        return Acceptable;
    }
};

// The validator is a child of the field and is deleted with it. Six characters are just enough for
// the longest number allowed, "-32768".
QLineEdit* IntegerField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setValidator(new IntegerFieldValidator(field));
    field->setMaxLength(6);
    SetNumericField(field);
    return field;
}

// An empty text or a lone "-" makes toInt fail, which gives 0. Save and setFieldsFromControls take
// 0 as "nothing entered" and put their fall-back in its place.
int IntegerOf(const QLineEdit* field)
{
    return field->text().trimmed().toInt();
}

void SetInteger(QLineEdit* field, int value)
{
    field->setText(QString::number(value));
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption)
{
    // The captions are read as UTF-8 because some hold accented letters ("quantità"); the object
    // names are plain ASCII, for which Latin-1 is enough.
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QRadioButton* Option(QWidget* parent, const char* name, const char* caption)
{
    auto* option = new QRadioButton(QString::fromUtf8(caption), parent);
    option->setObjectName(QLatin1String(name));
    return option;
}

QLabel* Caption(QWidget* parent, const char* caption, const char* name = nullptr)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A path chosen with a browse button, shown whole in a sunken box.
QLabel* PathBox(QWidget* parent, const char* name)
{
    auto* box = new PathLabel(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    // In a Qt dialog an auto-default button can be pressed by Enter typed in another control. With
    // this off, Enter in a text field does not set off a browse button by that way.
    button->setAutoDefault(false);
    return button;
}

// Selects the option of `index` in a group, or none for an index out of the
// group.
void SelectOption(std::initializer_list<QRadioButton*> group, int index)
{
    int i = 0;
    for (QRadioButton* option : group) {
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted while the state is set. Without this an index of -1 would leave the old option
        // selected. Since the group does not clear the others meanwhile, each button is given its
        // own state.
        option->setAutoExclusive(false);
        option->setChecked(i == index);
        option->setAutoExclusive(true);
        ++i;
    }
}

// The index of the selected option of a group, -1 when none is selected.
int SelectedOption(std::initializer_list<const QRadioButton*> group)
{
    int i = 0;
    for (const QRadioButton* option : group) {
        if (option->isChecked())
            return i;
        ++i;
    }
    return -1;
}

// `ok` separates a file that could not be read (false, with an empty string) from one that was
// read but has an empty first item. `ok` must not be null, as it is written without a check.
QString FirstItemOfFile(const QString& path, bool* ok)
{
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(path);
    *ok = bytes.has_value();
    return bytes ? FirstItem(QString::fromUtf8(*bytes)) : QString();
}

// Folders and programs only, over the file system model of a file dialog.
class ProgramsOnlyFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The file system model sorts (folders first, as the dialog does without
    // a filter); the rows keep its order.
    void sort(int column, Qt::SortOrder order) override
    {
        if (sourceModel())
            sourceModel()->sort(column, order);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // With a source model of another kind there is no path to judge by, so its rows are let
        // through.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        // Folders must pass although they are not programs: a row dropped by the proxy takes
        // everything below it out of the view, and no program inside it could be reached.
        return files->isDir(index) || IsProgramFile(files->filePath(index));
    }
};

}  // namespace

// Sets up the dialog without showing it, and the caller owns the result. chooseFile runs it with
// itself as the caller and the window as the dialog's parent.
std::unique_ptr<QFileDialog> NewParametersFileDialog(const ParametersFileDialog& setup, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    // A proxy model works only in Qt's own dialog; the desktop's native one would list other files
    // as well. Qt wants this option set before the other properties.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Shows the filter "Programmi (*)" as "Programmi".
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // The dialog is the filter's parent and so deletes it; setProxyModel alone does not take it
    // over.
    dialog->setProxyModel(new ProgramsOnlyFilter(dialog.get()));
    dialog->setNameFilters(setup.filters);
    dialog->setDirectory(setup.folder);
    if (!setup.selected.isEmpty())
        dialog->selectFile(setup.selected);
    return dialog;
}

// Setting an empty chooser brings the Qt file dialog back. A path given by a chooser still has to
// pass the IsProgramFile check in chooseFile.
void SetParametersFileChooser(ParametersFileChooser chooser)
{
    FileChooser() = std::move(chooser);
}

// The search gets the text typed in the revenue account field and returns the text to put there.
void SetParametersAccountSearch(ParametersAccountSearch search)
{
    AccountSearchList() = std::move(search);
}

// The chooser gets the present colour and returns the new one; an invalid QColor means that
// nothing was chosen.
void SetParametersColourChooser(ParametersColourChooser chooser)
{
    ColourChooser() = std::move(chooser);
}
// --- Parges -------------------------------------------------------------------

Parges::Parges(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("Parges"));
    setWindowTitle(QStringLiteral("Parametri gestione"));
    // The controls have to exist before load, which fills them, hides some of them and sets their
    // palettes.
    buildControls();
    resize(660, 520);
    load();
}

void Parges::buildControls()
{
    // Each tab is built in a block of its own with its own `row` counter. Controls sharing a grid
    // line use `row`, and the last one uses `row++`: the screen saver's box and path stand in
    // columns 0 and 1, and its browse button in column 2 moves on to the next line. A control
    // added at the end of a line must take over the increment.
    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(m_tabs, 1);

    // --- Ambiente
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        m_toolbar = CheckBox(page, "CheckToolbar", "Mostra Toolbar");
        m_statusBar = CheckBox(page, "CheckStatusBar", "Mostra barra di stato");
        m_backgroundImage = CheckBox(page, "CheckBackgroundImage", "Immagine sfondo programma");
        m_agenda = CheckBox(page, "CheckAgenda", "Mostra agenda all'avvio del programma");
        m_autoComplete = CheckBox(page, "CheckAutoComplete", "Completamento automatico descrizioni");
        m_alternativeVat =
            CheckBox(page, "CheckAlternativeVat", "Finestra alternativa liquidazione iva");
        for (QCheckBox* box :
             {m_toolbar, m_statusBar, m_backgroundImage, m_agenda, m_autoComplete, m_alternativeVat})
            grid->addWidget(box, row++, 0, 1, 3);

        m_screenSaver = CheckBox(page, "CheckScreenSaver", "Blocco con screen saver:");
        m_screenSaverFile = new QLineEdit(page);
        m_screenSaverFile->setObjectName(QStringLiteral("TextScreenSaver"));
        auto* screenSaverBrowse = Button(page, "CommandScreenSaver", "...");
        grid->addWidget(m_screenSaver, row, 0);
        grid->addWidget(m_screenSaverFile, row, 1);
        grid->addWidget(screenSaverBrowse, row++, 2);
        connect(screenSaverBrowse, &QPushButton::clicked, this, [this] { chooseProgram(m_screenSaverFile); });

        m_swatch = new QLabel(page);
        m_swatch->setObjectName(QStringLiteral("PictureColour"));
        m_swatch->setFixedSize(48, 20);
        m_swatch->setAutoFillBackground(true);
        m_swatch->setFrameShape(QFrame::Box);
        auto* colourBrowse = Button(page, "CommandColour", "...");
        grid->addWidget(Caption(page, "Colore di sfondo programma:"), row, 0);
        grid->addWidget(m_swatch, row, 1, Qt::AlignLeft);
        grid->addWidget(colourBrowse, row++, 2);
        connect(colourBrowse, &QPushButton::clicked, this, &Parges::chooseColour);

        m_backupDays = IntegerField(page, "TextBackupDays");
        grid->addWidget(Caption(page, "Segnalazione backup giorni:"), row, 0);
        grid->addWidget(m_backupDays, row++, 1);
        m_searchRows = IntegerField(page, "TextSearchRows");
        grid->addWidget(Caption(page, "Numero massimo descrizioni nelle finestre di ricerca:"), row, 0);
        grid->addWidget(m_searchRows, row++, 1);
        m_calculator = new QLineEdit(page);
        m_calculator->setObjectName(QStringLiteral("TextCalculator"));
        grid->addWidget(Caption(page, "Calcolatrice:"), row, 0);
        grid->addWidget(m_calculator, row++, 1);

        // Radio buttons exclude one another among those with the same parent. The two groups of
        // this tab therefore need a box each as parent; directly on the page, choosing a window
        // style would clear the notes option.
        auto* notes = new QGroupBox(QStringLiteral("Notes"), page);
        notes->setObjectName(QStringLiteral("FrameNotes"));
        auto* notesLayout = new QVBoxLayout(notes);
        m_notebook = Option(notes, "OptionNotebook", "Notebook");
        m_notecards = Option(notes, "OptionNotecards", "Notecards");
        notesLayout->addWidget(m_notebook);
        notesLayout->addWidget(m_notecards);
        auto* background = new QGroupBox(QStringLiteral("Sfondo finestra"), page);
        background->setObjectName(QStringLiteral("FrameBackground"));
        auto* backgroundLayout = new QVBoxLayout(background);
        const char* styleNames[] = {"OptionStyle0", "OptionStyle1", "OptionStyle2", "OptionStyle3"};
        const char* styleCaptions[] = {"Senza sfondo", "Stile 1", "Stile 2", "Stile 3"};
        // The position in m_style is the very number kept in WindowBackgroundStyle, 0 for no
        // background and 1 to 3 for the styles, so the order of names and captions must not
        // change.
        for (int i = 0; i < 4; ++i) {
            m_style[i] = Option(background, styleNames[i], styleCaptions[i]);
            backgroundLayout->addWidget(m_style[i]);
        }
        auto* frames = new QHBoxLayout;
        frames->addWidget(notes);
        frames->addWidget(background);
        frames->addStretch();
        grid->addLayout(frames, row++, 0, 1, 3);
        // `row` is now one past the last line used. Giving that empty line the stretch makes it
        // take the spare height and keeps the controls together at the top; the other tabs do the
        // same.
        grid->setRowStretch(row, 1);
        m_tabs->addTab(page, QStringLiteral("Ambiente"));
    }

    // --- Stampante
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        m_font = new QComboBox(page);
        m_font->setObjectName(QStringLiteral("ComboFont"));
        grid->addWidget(Caption(page, "Carattere di stampa"), row, 0);
        grid->addWidget(m_font, row++, 1);
        grid->addWidget(Caption(page,
                                "Il carattere non deve essere proporzionale (selezionare ad esempio il "
                                "Courier New)"),
                        row++, 0, 1, 2);
        m_pointSize = IntegerField(page, "TextPointSize");
        grid->addWidget(Caption(page, "Dimensione:"), row, 0);
        grid->addWidget(m_pointSize, row++, 1);
        m_pageRows = IntegerField(page, "TextPageRows");
        grid->addWidget(Caption(page, "Numero righe per pagina:"), row, 0);
        grid->addWidget(m_pageRows, row++, 1);
        m_leftMargin = IntegerField(page, "TextLeftMargin");
        grid->addWidget(Caption(page, "Margine sinistro mm:"), row, 0);
        grid->addWidget(m_leftMargin, row++, 1);
        m_topMargin = IntegerField(page, "TextTopMargin");
        grid->addWidget(Caption(page, "Margine alto mm:"), row, 0);
        grid->addWidget(m_topMargin, row++, 1);
        m_zoom = new QComboBox(page);
        m_zoom->setObjectName(QStringLiteral("ComboZoom"));
        grid->addWidget(Caption(page, "Zoom anteprima:"), row, 0);
        grid->addWidget(m_zoom, row++, 1);
        auto* orientation = new QGroupBox(page);
        orientation->setObjectName(QStringLiteral("FrameOrientation"));
        auto* orientationLayout = new QVBoxLayout(orientation);
        m_portrait = Option(orientation, "OptionPortrait", "Orientamento verticale");
        m_landscape = Option(orientation, "OptionLandscape", "Orientamento orizzontale");
        orientationLayout->addWidget(m_portrait);
        orientationLayout->addWidget(m_landscape);
        grid->addWidget(orientation, row++, 0, 1, 2);
        m_setPrinter = CheckBox(page, "CheckSetPrinter", "Imposta stampante nell'emissione documenti");
        m_posReceipt = CheckBox(page, "CheckPosReceipt", "Stampa ricevuta fiscale su stampante POS");
        m_posLayout = CheckBox(page, "CheckPosLayout", "Seleziona modulo stampante POS");
        for (QCheckBox* box : {m_setPrinter, m_posReceipt, m_posLayout})
            grid->addWidget(box, row++, 0, 1, 2);
        m_posPrint = new QLineEdit(page);
        m_posPrint->setObjectName(QStringLiteral("TextPosPrint"));
        grid->addWidget(Caption(page, "Programma di stampa POS:"), row, 0);
        grid->addWidget(m_posPrint, row++, 1);
        m_reportManager = new QLineEdit(page);
        m_reportManager->setObjectName(QStringLiteral("TextReportManager"));
        grid->addWidget(Caption(page, "Gestore report POS:"), row, 0);
        grid->addWidget(m_reportManager, row++, 1);
        grid->setRowStretch(row, 1);
        m_tabs->addTab(page, QStringLiteral("Stampante"));
    }

    // --- Contabile
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        grid->addWidget(Caption(page, "Conto al quale imputare i ricavi dall'emissione fatture:"), row++, 0,
                        1, 2);
        m_revenueAccount = new QLineEdit(page);
        m_revenueAccount->setObjectName(QStringLiteral("TextRevenueAccount"));
        SetSearchHint(m_revenueAccount, SearchHint::F5);
        // Sends the field's events through eventFilter, which gives it the F5 search, the
        // completion while typing and the check on leaving.
        m_revenueAccount->installEventFilter(this);
        grid->addWidget(m_revenueAccount, row++, 0, 1, 2);
        m_minimumVat = new AmountField(page);
        m_minimumVat->setObjectName(QStringLiteral("TextMinimumVat"));
        grid->addWidget(Caption(page, "Importo minimo iva a debito:"), row, 0);
        grid->addWidget(m_minimumVat, row++, 1);
        m_creditNoteDueDates = CheckBox(
            page, "CheckCreditNoteDueDates",
            "Registrazione nello scadenzario rimesse dirette della nota credito (importo negativo)");
        m_nonDeductibleCost = CheckBox(page, "CheckNonDeductibleCost",
                                       "Registrazione automatica costo iva indetraibile durante "
                                       "registrazione fattura d'acquisto");
        grid->addWidget(m_creditNoteDueDates, row++, 0, 1, 2);
        grid->addWidget(m_nonDeductibleCost, row++, 0, 1, 2);
        grid->setRowStretch(row, 1);
        m_tabs->addTab(page, QStringLiteral("Contabile"));
    }

    // --- Rete
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        m_singleUser = Option(page, "OptionSingleUser", "Monoutente");
        m_network = Option(page, "OptionNetwork", "Rete ");
        grid->addWidget(m_singleUser, row++, 0, 1, 2);
        grid->addWidget(m_network, row++, 0, 1, 2);
        m_serverCaption = Caption(page, "Percorso completo del programma (Zundo7-Tolvane.exe) sul server",
                                  "LabelServerCaption");
        grid->addWidget(m_serverCaption, row++, 0, 1, 2);
        m_serverPath = PathBox(page, "LabelServerPath");
        m_serverBrowse = Button(page, "CommandServer", "Sfoglia");
        grid->addWidget(m_serverPath, row, 0);
        grid->addWidget(m_serverBrowse, row++, 1);
        grid->addWidget(
            Caption(page, "Dopo aver confermato riavviare  il programma per rendere effettiva la scelta"),
            row++, 0, 1, 2);
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(0, 1);
        // `clicked` is sent for the operator's choice but not for setChecked. Selecting an option
        // from readDataFolderSetting therefore does not run setNetworkEnabled, and that method
        // sets the state of the path controls itself.
        connect(m_singleUser, &QRadioButton::clicked, this, [this] { setNetworkEnabled(false); });
        connect(m_network, &QRadioButton::clicked, this, [this] { setNetworkEnabled(true); });
        connect(m_serverBrowse, &QPushButton::clicked, this, &Parges::chooseServerFolder);
        m_tabs->addTab(page, QStringLiteral("Rete"));
    }

    // --- Documenti
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        m_quantityOne = CheckBox(page, "CheckQuantityOne",
                                 "Inserimento automatico quantità '1' in emissione documenti");
        m_rowBeep = CheckBox(page, "CheckRowBeep", "Segnalazione acustica inserimento riga");
        m_barcode = CheckBox(page, "CheckBarcode", "Lettore codice barre senza invio automatico");
        for (QCheckBox* box : {m_quantityOne, m_rowBeep, m_barcode})
            grid->addWidget(box, row++, 0, 1, 3);
        m_decimals = new QComboBox(page);
        m_decimals->setObjectName(QStringLiteral("ComboDecimals"));
        grid->addWidget(Caption(page, "Numero decimali prezzo unitario:"), row, 0);
        grid->addWidget(m_decimals, row, 1);
        grid->addWidget(
            Caption(page, "(Il programma deve essere       riavviato per rendere effettiva la scelta)"), row++,
            2);
        m_withholdingRate = new AmountField(page);
        m_withholdingRate->setObjectName(QStringLiteral("TextWithholdingRate"));
        grid->addWidget(Caption(page, "Aliquota ritenuta d'acconto:"), row, 0);
        grid->addWidget(m_withholdingRate, row++, 1);
        grid->addWidget(Caption(page, "Tipo pagamento (documento)"), row++, 0, 1, 3);
        m_paymentType = new QLineEdit(page);
        m_paymentType->setObjectName(QStringLiteral("TextPaymentType"));
        auto* add = Button(page, "CommandAddPayment", "Aggiungi");
        auto* remove = Button(page, "CommandRemovePayment", "Elimina");
        grid->addWidget(m_paymentType, row, 0);
        grid->addWidget(add, row, 1);
        grid->addWidget(remove, row++, 2);
        m_paymentTypes = new QListWidget(page);
        m_paymentTypes->setObjectName(QStringLiteral("ListPaymentTypes"));
        grid->addWidget(m_paymentTypes, row++, 0, 1, 3);
        connect(add, &QPushButton::clicked, this, &Parges::addPaymentType);
        connect(remove, &QPushButton::clicked, this, &Parges::removePaymentType);
        m_tabs->addTab(page, QStringLiteral("Documenti"));
    }

    // --- Immagine
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        m_imagePurchase = CheckBox(page, "CheckImagePurchase", "Registra immagine fattura acquisto");
        m_imageSale = CheckBox(page, "CheckImageSale", "Registra immagine fattura vendita");
        m_imageQuestion = CheckBox(page, "CheckImageQuestion", "Richiesta conferma");
        for (QCheckBox* box : {m_imagePurchase, m_imageSale, m_imageQuestion})
            grid->addWidget(box, row++, 0, 1, 3);
        auto* format = new QGroupBox(QStringLiteral("Formato"), page);
        format->setObjectName(QStringLiteral("FrameFormat"));
        auto* formatLayout = new QVBoxLayout(format);
        m_jpeg = Option(format, "OptionJpeg", "JPEG");
        m_bmp = Option(format, "OptionBmp", "BMP");
        m_tif = Option(format, "OptionTif", "TIF");
        for (QRadioButton* option : {m_jpeg, m_bmp, m_tif})
            formatLayout->addWidget(option);
        grid->addWidget(format, row++, 0, 1, 3);
        m_imageFolder = new QLineEdit(page);
        m_imageFolder->setObjectName(QStringLiteral("TextImageFolder"));
        auto* folderBrowse = Button(page, "CommandImageFolder", "...");
        grid->addWidget(Caption(page, "Percorso"), row, 0);
        grid->addWidget(m_imageFolder, row, 1);
        grid->addWidget(folderBrowse, row++, 2);
        grid->setRowStretch(row, 1);
        connect(folderBrowse, &QPushButton::clicked, this, &Parges::chooseImageFolder);
        m_tabs->addTab(page, QStringLiteral("Immagine"));
    }

    // --- Excel
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        m_useExcel = CheckBox(page, "CheckUseExcel",
                              "Carica dati in Excel al posto del foglio elettronico di Zundo");
        grid->addWidget(m_useExcel, row++, 0, 1, 2);
        grid->addWidget(Caption(page, "Percorso completo del programma Excel.exe "), row++, 0, 1, 2);
        m_excelPath = PathBox(page, "LabelExcelPath");
        auto* browse = Button(page, "CommandExcel", "Sfoglia");
        grid->addWidget(m_excelPath, row, 0);
        grid->addWidget(browse, row++, 1);
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(0, 1);
        // The known programs only decide what the dialog selects first; any program the operator
        // picks is taken.
        connect(browse, &QPushButton::clicked, this,
                [this] { chooseProgram(m_excelPath, KnownSpreadsheetPrograms()); });
        m_tabs->addTab(page, QStringLiteral("Excel"));
    }

    // --- Posta elettr.
    {
        auto* page = new QWidget(m_tabs);
        auto* grid = new QGridLayout(page);
        int row = 0;
        m_outlook = Option(page, "OptionOutlook", "Outlook");
        m_thunderbird = Option(page, "OptionThunderbird", "Thunderbird");
        m_otherMail = Option(page, "OptionOtherMail", "Altro (senza allegati)");
        for (QRadioButton* option : {m_outlook, m_thunderbird, m_otherMail})
            grid->addWidget(option, row++, 0, 1, 2);
        grid->addWidget(Caption(page, "Nome e percorso"), row++, 0, 1, 2);
        m_thunderbirdPath = PathBox(page, "LabelThunderbirdPath");
        auto* browse = Button(page, "CommandThunderbird", "...");
        grid->addWidget(m_thunderbirdPath, row, 0);
        grid->addWidget(browse, row++, 1);
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(0, 1);
        connect(browse, &QPushButton::clicked, this,
                [this] { chooseProgram(m_thunderbirdPath, KnownMailPrograms()); });
        m_tabs->addTab(page, QStringLiteral("Posta elettr."));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = Button(this, "command1", "OK");
    auto* cancel = Button(this, "Command2", "&Annulla");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Save(); });
    // Closing is enough to drop the changes, because the controls are copied into a record only
    // during Save.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void Parges::applyStyleColours()
{
    // The style comes from the loaded copy, so load must have called LoadParameters before this.
    // At 0 or below, the window keeps the desktop's colours and gets no picture.
    const int style = static_cast<int>(Parameters().WindowBackgroundStyle);
    if (Parameters().WindowBackgroundStyle <= 0)
        return;
    QColor tab;
    QColor controls;
    switch (style) {
    case 1: tab = QColor(215, 240, 247); controls = tab; break;
    case 2: tab = QColor(195, 229, 247); controls = QColor(189, 211, 255); break;
    case 3: tab = QColor(224, 224, 224); controls = QColor(244, 244, 244); break;
    default: break;
    }
    // The window's picture: the main window's background copy.
    ApplyWindowBackground(this);
    // A style above 3 matches no case and leaves `tab` invalid: the window gets its picture, but
    // tabs and controls keep their own palettes.
    if (!tab.isValid())
        return;
    auto paint = [](QWidget* w, const QColor& colour) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::Button, colour);
        w->setPalette(palette);
        // Without this a child widget normally lets its parent show through, and the Window colour
        // set above would not be seen.
        w->setAutoFillBackground(true);
    };
    for (int i = 0; i < m_tabs->count(); ++i)
        paint(m_tabs->widget(i), tab);
    // findChildren searches the whole tree below the window, so frames, options and boxes on each
    // tab are reached without a list to maintain. They take the second colour: in style 2 they are
    // (189, 211, 255) on pages of (195, 229, 247).
    for (QGroupBox* frame : findChildren<QGroupBox*>())
        paint(frame, controls);
    for (QRadioButton* option : findChildren<QRadioButton*>())
        paint(option, controls);
    for (QCheckBox* box : findChildren<QCheckBox*>())
        paint(box, controls);
}

void Parges::load()
{
    // The option buttons of orientation, use and image format in black.
    for (QRadioButton* option : {m_portrait, m_landscape, m_singleUser, m_network, m_jpeg, m_bmp, m_tif}) {
        QPalette palette = option->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        option->setPalette(palette);
    }

    // The lists are filled before the record is shown, because showRecord selects font, zoom and
    // decimals by looking them up or by position in these lists.
    m_font->addItems(PrintFontNames());
    m_zoom->addItems({QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60"),
                      QStringLiteral("70"), QStringLiteral("75"), QStringLiteral("80"), QStringLiteral("85"),
                      QStringLiteral("90"), QStringLiteral("95"), QStringLiteral("100"), QStringLiteral("150")});
    m_decimals->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    m_decimals->setCurrentIndex(0);

    LoadParameters(kPositionLoad);
    // Taken before the row default below is put in the loaded copy, and the order matters. With a
    // stored 0 the window shows 50, and Save sees a change from 0 to 50 and writes it; a copy
    // taken later would hold 50 already, and the field would count as unchanged.
    m_loaded = LoadedParameters();
    applyStyleColours();

    if (ReadBufferParam.SearchListMaxRows == 0)
        ReadBufferParam.SearchListMaxRows = 50;
    // Parameters() is the loaded copy, so the window shows the default of 50 rows set just above.
    showRecord(Parameters());

    // The point-of-sale options only where the component's database is.
    if (!PosDatabaseExists(DataFolder)) {
        // Hiding alone would not do: setFieldsFromControls reads hidden boxes too, so one left
        // ticked would be saved as on.
        for (QCheckBox* box : {m_posReceipt, m_posLayout}) {
            box->setChecked(false);
            box->hide();
        }
    }

    // A missing account does not close the window: the stored name is shown all the same, so that
    // the operator can correct it before Save, which insists on an account that exists.
    if (!AccountByName(HandlePc, ParamText(Parameters().RevenueAccountName)).found()) {
        Beep();
        ShowMessage(QString::fromUtf8(kParamRevenueAccountMissing), MsgWarning, QString::fromLatin1(kErrorTitle));
    }
    m_revenueAccount->setText(ParamText(Parameters().RevenueAccountName));

    readDataFolderSetting();
}

void Parges::showRecord(const ParameterRecord& p)
{
    // A font the list does not offer (no longer installed) is still the
    // record's: it is shown, and kept unless another is chosen.
    const QString font = ParamText(p.PrintFont);
    // The search is exact and minds the case, so a stored name differing only in capitals is added
    // as an item of its own. An empty name stays at -1 and shows nothing, and
    // setFieldsFromControls then writes "Courier New".
    int fontIndex = m_font->findText(font, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (fontIndex < 0 && !font.isEmpty()) {
        m_font->addItem(font);
        fontIndex = m_font->count() - 1;
    }
    m_font->setCurrentIndex(fontIndex);
    // A zoom missing from the list, such as "65", gives -1 and an empty box. setFieldsFromControls
    // skips the field in that case, so the stored zoom is kept.
    m_zoom->setCurrentIndex(m_zoom->findText(ParamText(p.PreviewZoom), Qt::MatchExactly | Qt::MatchCaseSensitive));

    // Only 1 counts as on, here and for the other boxes compared with 1. A different number, 2 for
    // example, shows unticked and is set to 0 on saving.
    m_toolbar->setChecked(p.ShowToolbar == 1);
    m_statusBar->setChecked(p.ShowStatusBar == 1);
    m_backgroundImage->setChecked(p.ShowBackgroundImage == 1);
    m_agenda->setChecked(p.ShowAgendaAtStart == 1);
    m_autoComplete->setChecked(p.AutoCompleteNames == 1);
    m_alternativeVat->setChecked(p.AlternativeVatSettlement == 1);
    m_screenSaver->setChecked(p.ScreenSaverLock == 1);
    m_screenSaverFile->setText(ParamText(p.ScreenSaverProgram));
    setSwatch(ColorFromParameter(p.BackgroundColor));
    SetInteger(m_backupDays, p.BackupReminderDays);
    SetInteger(m_searchRows, p.SearchListMaxRows);
    m_calculator->setText(ParamText(p.Reserved73));
    // 0 and 1 both select the notebook and 2 the notecards; other values select nothing. Saving
    // writes the position plus one, so a stored 0 becomes 1.
    SelectOption({m_notebook, m_notecards},
                 p.NotesWindowStyle == 0 || p.NotesWindowStyle == 1 ? 0 : (p.NotesWindowStyle == 2 ? 1 : -1));
    // The field is a double and is compared with whole numbers before the cast: 1.5 selects no
    // option instead of being cut down to style 1.
    const double style = p.WindowBackgroundStyle;
    SelectOption({m_style[0], m_style[1], m_style[2], m_style[3]},
                 style == 0 || style == 1 || style == 2 || style == 3 ? static_cast<int>(style) : -1);

    SetInteger(m_pointSize, p.PrintPointSize);
    SetInteger(m_pageRows, p.PrintPageRows);
    SetInteger(m_leftMargin, p.PrintLeftMargin);
    SetInteger(m_topMargin, p.PrintTopMargin);
    SelectOption({m_portrait, m_landscape}, p.PrintOrientation == 0 ? 0 : (p.PrintOrientation == 1 ? 1 : -1));
    m_setPrinter->setChecked(p.SetPrinterOnIssue == 1);
    m_posReceipt->setChecked(p.PosFiscalReceipt == 1);
    m_posLayout->setChecked(p.PosLayoutChoice == 1);
    m_posPrint->setText(ParamText(p.Reserved75));
    m_reportManager->setText(ParamText(p.Reserved74));

    m_minimumVat->setAmount(Currency::FromDouble(p.MinimumVatDebt));
    m_creditNoteDueDates->setChecked(p.CreditNoteDueDates == 1);
    m_nonDeductibleCost->setChecked(p.AutoNonDeductibleVatCost == 1);

    m_quantityOne->setChecked(p.AutoQuantityOne == 1);
    m_rowBeep->setChecked(p.BeepOnRowEntry == 1);
    m_barcode->setChecked(p.BarcodeWithoutEnter == 1);
    const int decimals = p.UnitPriceDecimals;
    // The list starts at 2, so the position is the number less 2: 4 decimals give position 2, the
    // item "4". A number outside 3 to 5, 0 included, shows as "2".
    m_decimals->setCurrentIndex(decimals >= 3 && decimals <= 5 ? decimals - 2 : 0);
    m_withholdingRate->setAmount(Currency::FromDouble(p.WithholdingTaxRate));
    // showRecord runs again when Save ends with the stored record kept, and without this the types
    // would be listed twice. Empty elements are skipped, so saving the list closes any gaps
    // between the types.
    m_paymentTypes->clear();
    for (const std::string& type : p.DocumentPaymentTypes) {
        if (!type.empty())
            m_paymentTypes->addItem(ParamText(type));
    }

    bool purchase = m_imagePurchase->isChecked();
    bool sale = m_imageSale->isChecked();
    bool question = m_imageQuestion->isChecked();
    // For an unknown value such as 7 the function returns false, and the three boxes stay as they
    // were.
    if (DocumentImageCaptureBoxes(p.DocumentImageCapture, purchase, sale, question)) {
        m_imagePurchase->setChecked(purchase);
        m_imageSale->setChecked(sale);
        m_imageQuestion->setChecked(question);
    }
    // The stored formats 1, 2 and 3 become positions 0, 1 and 2 in the order JPEG, BMP, TIF.
    // Another value selects none, and a save then leaves the field alone.
    const double format = p.DocumentImageFormat;
    SelectOption({m_jpeg, m_bmp, m_tif}, format == 1 || format == 2 || format == 3 ? static_cast<int>(format) - 1 : -1);
    m_imageFolder->setText(ParamText(p.DocumentImageFolder));

    m_useExcel->setChecked(p.UseExcel == 1);
    m_excelPath->setText(ParamText(p.ExcelProgramPath));

    // Stored number and position differ: 1 is Outlook at position 0, 2 is Thunderbird at 1, and 0
    // is the other program at 2. setFieldsFromControls holds the reverse table, so the two must be
    // changed together.
    SelectOption({m_outlook, m_thunderbird, m_otherMail},
                 p.MailClient == 1 ? 0 : (p.MailClient == 2 ? 1 : (p.MailClient == 0 ? 2 : -1)));
    m_thunderbirdPath->setText(ParamText(p.ThunderbirdProgramPath));
}

void Parges::readDataFolderSetting()
{
    bool ok = false;
    const QString item = FirstItemOfFile(ProgramFolder() + QStringLiteral("rr"), &ok);
    // A file that cannot be read, an empty item and "mono" all count as single-user use, so an
    // installation without "rr" opens on that option.
    if (!ok || item.isEmpty() || item == QLatin1String("mono")) {
        SelectOption({m_singleUser, m_network}, 0);
        m_serverPath->clear();
        m_serverBrowse->setEnabled(false);
        m_serverPath->setVisible(false);
        m_serverCaption->setVisible(false);
        return;
    }
    SelectOption({m_singleUser, m_network}, 1);
    // The folder in "rr" ends with its "/", because Save cuts off only the program name.
    // "/srv/dati/" is therefore shown as "/srv/dati/Zundo7-Tolvane.exe" with nothing added
    // between.
    m_serverPath->setText(item + QString::fromLatin1(kServerProgramFile));
    m_serverBrowse->setEnabled(true);
    m_serverPath->setVisible(true);
    m_serverCaption->setVisible(true);
}

// Choosing the network shows the path and its caption too, hidden when the
// window opened on single-user use; choosing single-user use only disables them.
void Parges::setNetworkEnabled(bool enabled)
{
    m_serverBrowse->setEnabled(enabled);
    m_serverPath->setEnabled(enabled);
    m_serverCaption->setEnabled(enabled);
    if (enabled) {
        m_serverPath->setVisible(true);
        m_serverCaption->setVisible(true);
    }
}

void Parges::setSwatch(const QColor& colour)
{
    // m_colour is the value that Save writes and that the colour dialog starts from; the palette
    // only displays it. Changing the swatch without it would show a colour that is not saved.
    m_colour = colour;
    QPalette palette = m_swatch->palette();
    palette.setColor(QPalette::Window, colour);
    m_swatch->setPalette(palette);
}

bool Parges::Save()
{
    // The checks come first, so a refusal returns false with nothing written and the window still
    // open. The path is read once here and used again for "rr" further down.
    const QString serverPath = m_serverPath->text();
    // 18 is the length of "Zundo7-Tolvane.exe", and the same number cuts the name off again when
    // "rr" is written; a change of kServerProgramFile must reach both places. The comparison
    // ignores case, and an empty path, with the network chosen but no folder picked, is refused
    // too.
    if (m_network->isChecked() && serverPath.right(18).toUpper() != QLatin1String("ZUNDO7-TOLVANE.EXE")) {
        Beep();
        ShowMessage(QStringLiteral("Non è stato inserito il percorso di rete"), MsgWarning,
                    QString::fromLatin1(kErrorTitle));
        return false;
    }
    // Thunderbird is the one mail choice for which a path is demanded; the other two options are
    // accepted without it.
    if (m_thunderbird->isChecked() && m_thunderbirdPath->text().isEmpty()) {
        Beep();
        ShowMessage(QStringLiteral("Non è stato inserito il percorso di Thunderbird"), MsgWarning,
                    QString::fromLatin1(kErrorTitle));
        return false;
    }

    // Fall-backs shown on screen as well.
    if (IntegerOf(m_searchRows) == 0)
        SetInteger(m_searchRows, 10);
    // The fall-backs 10 and 1 stand again in setFieldsFromControls. The two places must agree, or
    // the operator would see one number and the record would get another.
    if (IntegerOf(m_backupDays) == 0)
        SetInteger(m_backupDays, 1);

    // The account is looked up again here, because the typed name may have changed since load or
    // the account may be gone by now.
    const ArchiveRead<AccountRecord> revenue = AccountByName(HandlePc, m_revenueAccount->text());
    if (!revenue.found()) {
        Beep();
        ShowMessage(QString::fromUtf8(kParamRevenueAccountMissing), MsgWarning, QString::fromLatin1(kErrorTitle));
        return false;
    }
    // The record keeps the account's name, while the running program works with the key found
    // here. It is held in the member until applySaved hands it over after the write.
    m_revenueCode = ParamText(revenue.key);

    // A question about images makes sense only when one of the two kinds is registered; clearing
    // the box keeps the screen in line with the 0 that is stored in that case.
    if (!m_imagePurchase->isChecked() && !m_imageSale->isChecked())
        m_imageQuestion->setChecked(false);

    bool kept = false;
    // m_loaded decides which fields count as changed here. If 65 page rows were loaded and still
    // stand in the window, and another workstation has stored 60 meanwhile, the 60 stays; if this
    // window says 70, the operator is asked.
    SaveParameters([this](ParameterRecord& w) { setFieldsFromControls(w); }, kPositionWrite, kPositionReadBack,
                   m_loaded, AskOverwriteChangedElsewhere, &kept);
    // The stored record becomes the new base of comparison. With the old m_loaded, the next Save
    // would take the differences now on screen for changes made here and elsewhere, and ask about
    // them again. The window stays open.
    if (kept) {
        // What the other workstation stored, shown for the operator to see.
        m_loaded = LoadedParameters();
        showRecord(Parameters());
        return false;
    }
    // Runs only now because the working copies are made from the loaded copy, which SaveParameters
    // has just read back.
    applySaved();

    // "rr": the data folder takes effect at the next start; a failure is told.
    QString rrFailure;
    // The parameters are already stored at this point, so a failure here undoes nothing: the
    // message is shown and the window closes all the same. From "/srv/dati/Zundo7-Tolvane.exe" the
    // last 18 characters are cut, leaving "/srv/dati/".
    if (m_singleUser->isChecked())
        WriteRrFile(ProgramFolder(), QStringLiteral("mono"), &rrFailure);
    else if (m_network->isChecked())
        WriteRrFile(ProgramFolder(), serverPath.left(serverPath.size() - 18), &rrFailure);
    if (!rrFailure.isEmpty())
        ShowMessage(rrFailure, MsgWarning, QString());

    close();
    return true;
}

void Parges::setFieldsFromControls(ParameterRecord& w) const
{
    // Fields cleared by every save.
    for (std::string& type : w.DocumentPaymentTypes)
        type.clear();
    // These fields have no control on the window. A loaded value that differs from the one set
    // here therefore counts as changed by this window, and the operator can be asked about it if
    // another workstation changed it as well.
    w.Reserved6.clear();
    w.Reserved7.clear();
    w.Reserved8.clear();
    w.Reserved9.clear();
    for (double* reserved : {&w.Reserved12, &w.Reserved13, &w.Reserved14, &w.Reserved15, &w.Reserved16,
                             &w.Reserved17, &w.Reserved18, &w.Reserved19})
        *reserved = 0;
    for (std::int16_t* reserved : {&w.Reserved23, &w.Reserved28, &w.WarnMissingArticle,
                                   &w.WarnUnavailableArticle, &w.DocumentSwitch31, &w.DocumentSwitch32,
                                   &w.Reserved33, &w.Reserved34, &w.Reserved35})
        *reserved = 0;
    w.Reserved45 = 1;
    w.SearchListBackwardPass = 0;

    // 0 stands for "nothing entered": an empty row count becomes 65, while the margins have 0 as
    // fall-back and so can really be 0. IntegerFieldValidator limits what is typed to the range of
    // the cast.
    auto integer = [](const QLineEdit* field, int fallback) {
        const int value = IntegerOf(field);
        return static_cast<std::int16_t>(value == 0 ? fallback : value);
    };
    auto on = [](const QCheckBox* box) { return static_cast<std::int16_t>(box->isChecked() ? 1 : 0); };
    // Some switches are doubles in the record. They still hold exactly 0 or 1, which the
    // comparisons with 1 in showRecord depend on.
    auto onDouble = [](const QCheckBox* box) { return box->isChecked() ? 1.0 : 0.0; };

    // Ambiente
    w.ShowToolbar = on(m_toolbar);
    w.ShowStatusBar = on(m_statusBar);
    w.ShowBackgroundImage = on(m_backgroundImage);
    w.ShowAgendaAtStart = on(m_agenda);
    w.AutoCompleteNames = on(m_autoComplete);
    w.AlternativeVatSettlement = onDouble(m_alternativeVat);
    w.ScreenSaverLock = onDouble(m_screenSaver);
    w.ScreenSaverProgram = Std(m_screenSaverFile->text());
    // Red 255, green 128 and blue 0 are stored as 255 + 256 x 128 = 33023.
    w.BackgroundColor = ParameterFromColor(m_colour);
    w.BackupReminderDays = integer(m_backupDays, 1);
    w.SearchListMaxRows = integer(m_searchRows, 10);
    // Trimming turns a command of spaces alone into an empty one, which stands for the first
    // calculator found on the machine.
    w.Reserved73 = Std(m_calculator->text().trimmed());
    // With no option selected the field is left as it came. A stored notes style of 5 shows no
    // option and is still 5 after a save, unless the operator chooses one; the other option groups
    // follow the same rule.
    if (const int notes = SelectedOption({m_notebook, m_notecards}); notes >= 0)
        w.NotesWindowStyle = notes + 1;
    if (const int style = SelectedOption({m_style[0], m_style[1], m_style[2], m_style[3]}); style >= 0)
        w.WindowBackgroundStyle = style;

    // Stampante
    const QString font = m_font->currentIndex() >= 0 ? m_font->currentText() : QString();
    // The combo box has no current item when the record held no font and none was chosen.
    w.PrintFont = font.isEmpty() ? std::string("Courier New") : Std(font);
    w.PrintPointSize = integer(m_pointSize, 9);
    w.PrintPageRows = integer(m_pageRows, 65);
    w.PrintLeftMargin = integer(m_leftMargin, 0);
    w.PrintTopMargin = integer(m_topMargin, 0);
    if (m_zoom->currentIndex() >= 0)
        w.PreviewZoom = Std(m_zoom->currentText());
    if (const int orientation = SelectedOption({m_portrait, m_landscape}); orientation >= 0)
        w.PrintOrientation = static_cast<std::int16_t>(orientation);
    w.SetPrinterOnIssue = on(m_setPrinter);
    w.PosFiscalReceipt = onDouble(m_posReceipt);
    w.PosLayoutChoice = onDouble(m_posLayout);
    w.Reserved75 = Std(m_posPrint->text().trimmed());
    w.Reserved74 = Std(m_reportManager->text().trimmed());

    // Contabile
    w.RevenueAccountName = Std(m_revenueAccount->text());
    w.MinimumVatDebt = m_minimumVat->amount().ToDouble();
    w.CreditNoteDueDates = on(m_creditNoteDueDates);
    w.AutoNonDeductibleVatCost = onDouble(m_nonDeductibleCost);

    // Documenti
    w.AutoQuantityOne = on(m_quantityOne);
    w.BeepOnRowEntry = onDouble(m_rowBeep);
    w.BarcodeWithoutEnter = on(m_barcode);
    // The number is read from the item's text, not its position, so "4" gives 4; without a current
    // item it is 2.
    w.UnitPriceDecimals =
        static_cast<std::int16_t>(m_decimals->currentIndex() >= 0 ? m_decimals->currentText().toInt() : 2);
    w.WithholdingTaxRate = m_withholdingRate->amount().ToDouble();
    // The elements were all emptied at the top, which is what removes deleted types: with three
    // stored and two left in the list, the first two are filled and the third stays empty.
    for (int i = 0; i < m_paymentTypes->count() && i < kPaymentTypeSlots; ++i)
        w.DocumentPaymentTypes[static_cast<std::size_t>(i)] = Std(m_paymentTypes->item(i)->text());

    // Immagine
    w.DocumentImageCapture =
        DocumentImageCaptureValue(m_imagePurchase->isChecked(), m_imageSale->isChecked(), m_imageQuestion->isChecked());
    if (const int format = SelectedOption({m_jpeg, m_bmp, m_tif}); format >= 0)
        w.DocumentImageFormat = format + 1;
    w.DocumentImageFolder = Std(m_imageFolder->text());

    // Excel
    w.UseExcel = onDouble(m_useExcel);
    w.ExcelProgramPath = Std(m_excelPath->text());

    // Posta elettr.
    if (const int mail = SelectedOption({m_outlook, m_thunderbird, m_otherMail}); mail >= 0)
        w.MailClient = static_cast<std::int16_t>(mail == 0 ? 1 : (mail == 1 ? 2 : 0));
    w.ThunderbirdProgramPath = Std(m_thunderbirdPath->text());
}

// Brings the running program in line with the saved record. The working copies must be renewed
// before the main window is refreshed, because it draws its bars, background and commands from
// them.
void Parges::applySaved()
{
    RevenueAccount = m_revenueCode;
    EuroMode = 1;
    ApplyParameterWorkingCopies();
    ApplyParametersToMainWindow();
}

void Parges::addPaymentType()
{
    // Trimming makes a text of spaces alone count as missing. The type goes only into the list on
    // screen and reaches the record with Save.
    const QString text = m_paymentType->text().trimmed();
    if (text.isEmpty()) {
        Beep();
        ShowMessage(QStringLiteral("Non è stata inserita la descrizione"), MsgWarning,
                    QString::fromLatin1(kErrorTitle));
        return;
    }
    // Refused here because setFieldsFromControls stops at the same limit and would drop a 52nd
    // type without a word.
    if (m_paymentTypes->count() >= kPaymentTypeSlots) {
        Beep();
        ShowMessage(QStringLiteral("Non è possibile inserire più di 51 tipi di pagamento"), MsgWarning,
                    QString::fromLatin1(kErrorTitle));
        return;
    }
    m_paymentTypes->addItem(text);
    m_paymentType->clear();
    // Puts the cursor back so that several types can be entered one after the other.
    m_paymentType->setFocus();
}

void Parges::removePaymentType()
{
    const int row = m_paymentTypes->currentRow();
    // In Qt a row can be current without being selected, so the highlight is checked too;
    // otherwise Elimina could remove a row the operator has not marked.
    if (row < 0 || !m_paymentTypes->currentItem() || !m_paymentTypes->currentItem()->isSelected())
        return;
    // takeItem only detaches the item and leaves its ownership to the caller, so it has to be
    // deleted here.
    delete m_paymentTypes->takeItem(row);
}

void Parges::chooseColour()
{
    QColor chosen;
    if (ColourChooser())
        chosen = ColourChooser()(m_colour);
    else
        chosen = QColorDialog::getColor(m_colour, this);
    // Cancelling the colour dialog gives an invalid colour, and the swatch keeps the old one.
    if (chosen.isValid())
        setSwatch(chosen);
}

// Takes a path from the chooser set from outside or else from the Qt dialog, and puts it in
// `target`. An empty result, as after cancelling, leaves the target's text alone; so does a file
// that is no program, after a message.
void Parges::chooseFile(QWidget* target, const ParametersFileDialog& setup)
{
    QString chosen;
    NoteWaitingStep(QStringLiteral("file dialog"));
    if (FileChooser()) {
        chosen = FileChooser()(setup);
    } else {
        const std::unique_ptr<QFileDialog> dialog = NewParametersFileDialog(setup, this);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return;
    // The dialog lists programs only, but a name can still be typed into it.
    if (!IsProgramFile(chosen)) {
        Beep();
        ShowMessage(NotAProgramMessage(chosen), MsgWarning, QString::fromLatin1(kErrorTitle));
        return;
    }
    // Some programs are shown in an edit field (the screen saver) and others in a label (Excel,
    // Thunderbird). QWidget has no setText, so the actual type is tried; a target of a third kind
    // would be left unchanged.
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->setText(chosen);
    else if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(chosen);
}

// A dialog of the desktop's programs, the first of `known` found on the search
// path selected, in its folder.
void Parges::chooseProgram(QWidget* target, const QStringList& known)
{
    ParametersFileDialog setup;
    setup.filters = {QStringLiteral("Programmi (*)")};
    // FindProgram gives a full path, so the folder can be taken from it: "/usr/local/bin/prog"
    // opens the dialog in "/usr/local/bin". With none of the programs found, nothing is selected
    // and the dialog opens in /usr/bin.
    setup.selected = FindProgram(known);
    setup.folder = setup.selected.isEmpty() ? QString::fromLatin1(kDesktopProgramFolder)
                                            : QFileInfo(setup.selected).absolutePath();
    chooseFile(target, setup);
}

// The data folder on the server, through the folder picker: a folder without
// the company registry would stop the next start, and is refused.
void Parges::chooseServerFolder()
{
    const QString folder = ChooseFolder();
    if (folder.isEmpty())
        return;
    if (!HasInstallation(folder)) {
        Beep();
        ShowMessage(NotADataFolderMessage(folder), MsgWarning, QString::fromLatin1(kErrorTitle));
        return;
    }
    // Adds the program name that Save looks for at the end of the path and takes off again before
    // writing "rr".
    m_serverPath->setText(ServerProgramPath(folder));
}

void Parges::chooseImageFolder()
{
    m_imageFolder->setText(ChooseFolder());
}

// --- the revenue account field ------------------------------------------------

bool Parges::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_revenueAccount) {
        // The event is not swallowed here: it goes on to the base class and the focus really
        // leaves the field. leaveRevenueAccount brings it back afterwards if need be.
        if (IsFocusLeftByMove(event)) {
            leaveRevenueAccount();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
                searchRevenueAccount();
                return true;
            }
            // The switch is the saved one in the loaded copy, so ticking the box on the Ambiente
            // tab has no effect here before a save. When the key has been dealt with, true keeps
            // it from the field, which would otherwise insert the character a second time.
            if (Parameters().AutoCompleteNames == 1 && typeAheadRevenueAccount(key))
                return true;
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void Parges::leaveRevenueAccount()
{
    // An empty field may be left freely; Save is the place that demands an account. A name must
    // belong to an existing account of kind "cc", the same kind that the completion offers.
    const QString name = m_revenueAccount->text();
    if (name.isEmpty())
        return;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    if (read.found() && read.record->AccountKind == "cc")
        return;
    Beep();
    // The focus is still moving while this event is handled, so setting it back is put off until
    // the event loop runs again. The field as context drops the call if it is destroyed first, and
    // the visibility test covers a closed window or another tab brought to the front.
    QTimer::singleShot(0, m_revenueAccount, [field = m_revenueAccount] {
        if (field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void Parges::searchRevenueAccount()
{
    // The account-name search list of the chart of accounts.
    if (!AccountSearchList()) {
        Beep();
        return;
    }
    // The typed text has to be read before the field is cleared, because the search list is given
    // it. Whatever the list returns becomes the field's text, an empty answer included.
    const QString typed = m_revenueAccount->text();
    m_revenueAccount->clear();
    m_revenueAccount->setText(AccountSearchList()(typed));
}

// Completes the account name while it is typed. It builds the new text itself, looks for an
// account beginning with it and selects the part it added. True means the key is used up; false
// leaves it to the field.
bool Parges::typeAheadRevenueAccount(QKeyEvent* key)
{
    const int k = key->key();
    // These keys must keep their usual work of moving on or confirming.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter)
        return false;
    QString typed = key->text();
    const bool backspace = k == Qt::Key_Backspace;
    if (!backspace && (typed.isEmpty() || !typed.at(0).isPrint()))
        return false;  // arrows, function keys...: the field's own handling

    QString text = m_revenueAccount->text();
    const int selected = m_revenueAccount->hasSelectedText() ? m_revenueAccount->selectedText().size() : 0;
    // The completion leaves its added part selected at the end, so cutting as many characters as
    // are selected restores what was typed. From "Ricavi vendite" with 11 selected, "Ric" is left,
    // and an "a" makes it "Rica".
    text.chop(selected);
    auto showTyped = [this](const QString& t) {
        m_revenueAccount->setText(t);
        m_revenueAccount->setCursorPosition(t.size());
    };
    // After the selected part, one typed character goes too: "Ricavi vendite" with 11 selected
    // becomes "Ri". There is no search here, or the completion would put back what was just
    // deleted.
    if (backspace) {
        text.chop(1);
        showTyped(text);
        return true;
    }
    text += typed;
    // The search begins with the third character; shorter texts are shown as typed.
    if (text.size() <= 2) {
        showTyped(text);
        return true;
    }

    std::string name = Std(text);
    std::string key2;
    std::string code;
    // When the text is already the full name of a "cc" account there is nothing to add. Otherwise
    // this call is still needed, because the Next calls below go on from the place it sets in the
    // name order. Both overwrite ReadBufferPc, so its former content is lost.
    VmxStatus status = VmxGet(HandlePc, 1, VmxOp::Find, name, key2, code, ReadBufferPc);
    if (status == VmxStat::Ok && ReadBufferPc.AccountKind == "cc") {
        showTyped(text);
        return true;
    }
    // Both sides are compared in capitals, so "ric" also finds "Ricavi vendite".
    const QString prefix = text.toUpper();
    // Accounts of another kind or with another beginning are passed over. The loop ends at the
    // first match or when Next returns something other than Ok, at the end of the archive for
    // example.
    for (;;) {
        status = VmxGet(HandlePc, 1, VmxOp::Next, name, key2, code, ReadBufferPc);
        if (status != VmxStat::Ok)
            break;
        const QString found = ParamText(ReadBufferPc.AccountName);
        if (ReadBufferPc.AccountKind == "cc" && found.toUpper().startsWith(prefix)) {
            m_revenueAccount->setText(found);
            // For "ric" the field shows "Ricavi vendite" with the selection from position 3, and
            // the next key replaces that part. Qt cuts the length of 50 at the end of the text.
            m_revenueAccount->setSelection(text.size(), 50);
            return true;
        }
    }
    // Without a match the typed text stays as it is; whether it names an account is checked on
    // leaving the field and in Save.
    showTyped(text);
    return true;
}
