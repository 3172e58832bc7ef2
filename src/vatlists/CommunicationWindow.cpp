/*
 * Builds and drives the eleven-tab window in which the operator prepares the yearly VAT
 * communication. Rows of the seven lists live in m_data, and the tree widgets are redrawn from it
 * after each change, so a position in a view is also an index into its vector. Taxpayer fields and
 * VAT code choices live in the widgets and are read when communicationData() assembles a full set
 * for saving or for the file actions. Rows arrive from register loads, manual windows, entry
 * panels or a restored save. m_saved holds the data last restored or saved here, and save()
 * compares against it to decide what this window changed.
 */
#include "vatlists/CommunicationWindow.h"

#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/TabRows.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "platform/WholeFile.h"
#include "vatlists/CommunicationColumns.h"
#include "vatlists/CommunicationFile.h"
#include "vatlists/CommunicationFileActions.h"
#include "vatlists/CommunicationLoads.h"
#include "vatlists/CommunicationManualWindows.h"
#include "vatlists/CommunicationSaveFiles.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace communication_window {
namespace {

// Asked before a register load when the target list already holds rows, because the load empties
// that list first.
const QString kConfirmReplace =
    QString::fromUtf8("I dati caricati sostituiranno quelli già presenti. Confermare l'operazione ?");

// Texts with accented letters go through here, since the source literals are UTF-8; plain ASCII
// texts can use QStringLiteral directly.
QString U(const char* text) { return QString::fromUtf8(text); }

// A maxLength of zero or less leaves Qt's default limit in place. The name is copied into a
// QString, so a caller may pass a temporary buffer, as buildForeignTab does.
QLineEdit* NewText(QWidget* parent, const char* name, int maxLength)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    if (maxLength > 0) f->setMaxLength(maxLength);
    return f;
}

// The pattern also accepts an empty field. The validator is a child of the field and is deleted
// with it. It governs what is typed or pasted; text set by the program through setText does not
// pass through it.
QLineEdit* NewDigits(QWidget* parent, const char* name, int maxLength)
{
    QLineEdit* f = NewText(parent, name, maxLength);
    f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), f));
    return f;
}

DateField* NewDate(QWidget* parent, const char* name)
{
    auto* f = new DateField(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// The size policy ties the width to the minimum contents length, so a long item does not stretch
// the box. Four characters suit short codes; callers with longer items raise the number to 18 or
// 24.
QComboBox* NewChoice(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(4);
    return c;
}

// The blank first item stands for no rental, so reading currentText() with nothing picked gives an
// empty string.
QComboBox* NewVehicleChoice(QWidget* parent, const char* name)
{
    QComboBox* c = NewChoice(parent, name);
    c->addItem(QString());
    for (const QString& kind : kCommunicationVehicleKinds) c->addItem(kind);
    c->setCurrentIndex(0);
    c->setMinimumContentsLength(18);
    return c;
}

// The text a choice box holds: its chosen item, empty when none.
QString Chosen(const QComboBox* box) { return box->currentIndex() < 0 ? QString() : box->currentText(); }
// A text that is not among the items gives -1 from findText, so a stored value the box no longer
// offers leaves it blank instead of keeping the previous choice.
void Choose(QComboBox* box, const QString& text) { box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text)); }

// Disables the field and also greys its background, so a group that does not apply can be told
// apart at a glance. The text is left alone; callers that want it gone clear it themselves.
void SwitchField(QWidget* field, bool on)
{
    field->setEnabled(on);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, on ? QColor(255, 255, 255) : QColor(224, 224, 224));
    field->setPalette(p);
}

// Codes other than centre and right fall back to left alignment.
Qt::Alignment CellAlignment(int code)
{
    switch (code) {
    case kAlignCentre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case kAlignRight: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Sets up one list from its row type: CommunicationListShape supplies the object name, headers,
// widths and alignments. Call it once per list, after the widget exists and before ShowRowsIn
// fills it.
template <class Row>
void SetUpColumns(QTreeWidget* list)
{
    using Shape = CommunicationListShape<Row>;
    list->setObjectName(QLatin1String(Shape::kListName));
    list->setFont(ListFont(9));
    list->header()->setFont(ListFont(9));
    list->setRootIsDecorated(false);
    // Sorting has to stay off, and the header unclickable: deleteRow and setRental use a row's
    // position in the view as its index in the vector, and a reordered view would make them change
    // the wrong row.
    list->setSortingEnabled(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(false);
    // Without this the style's minimum could hold a column wider than the width its shape
    // declares.
    list->header()->setMinimumSectionSize(0);
    list->header()->setStretchLastSection(false);
    QStringList headers;
    for (const CommunicationColumn& c : Shape::kColumns) headers << QString::fromUtf8(c.header);
    // The column count comes first so that the labels, alignments and widths below have columns to
    // apply to.
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(Shape::kColumns.size()); ++i) {
        const CommunicationColumn& c = Shape::kColumns[i];
        // Headers know two alignments: a column marked centre is centred, and the rest,
        // right-aligned ones included, get a left header.
        list->headerItem()->setTextAlignment(i, c.headerAlign == kAlignCentre ? Qt::AlignHCenter | Qt::AlignVCenter
                                                                               : Qt::AlignLeft | Qt::AlignVCenter);
        list->setColumnWidth(i, c.width);
        // A zero width means a column that carries data without being shown. It is hidden and not
        // dropped, so cell number and column number stay the same.
        if (c.width == 0) list->setColumnHidden(i, true);
    }
    // Selected rows turn light grey with black text, which keeps them readable.
    QPalette p = list->palette();
    p.setColor(QPalette::Highlight, QColor(192, 192, 192));
    p.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
    list->setPalette(p);
}

// Rebuilds the whole view from the vector. The old items are deleted, so the selection is lost; a
// caller that needs it must note the positions first, as setRental does.
template <class Row>
void ShowRowsIn(QTreeWidget* list, const std::vector<Row>& rows)
{
    using Shape = CommunicationListShape<Row>;
    // Painting is held back until the new rows are in, which avoids flicker and a repaint per row.
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem;
        // Cells and columns are matched by index, so the shape needs at least as many columns as
        // cells.
        for (int i = 0; i < static_cast<int>(Shape::kCells.size()); ++i) {
            // The name is kept with "&" doubled and shown as typed.
            item->setText(i, i == 0 ? ElencoName(row.*(Shape::kCells[i])) : row.*(Shape::kCells[i]));
            item->setTextAlignment(i, CellAlignment(Shape::kColumns[i].cellAlign));
        }
        // Decided at compile time, so row types without an accountCode member still compile. For
        // the others the code travels with the item under UserRole in column 0, out of sight.
        if constexpr (Shape::kSavesTag || std::is_same_v<Row, CommunicationNrRow>)
            item->setData(0, Qt::UserRole, row.accountCode);
        items << item;
    }
    // One call for the whole batch is cheaper than inserting rows one at a time into a long list.
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(true);
}

// The position of the first selected row, or -1.
int FirstSelected(const QTreeWidget* list)
{
    // In lists that allow several selected rows the topmost one is returned, whatever order they
    // were clicked in.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) return i;
    return -1;
}

// The guide refers to tabs by number and to buttons by caption. If the captions or the tab order
// in the constructor change, this text has to change with them.
const char* const kGuide =
    "GUIDA ALLA COMUNICAZIONE DELLE OPERAZIONI RILEVANTI AI FINI IVA (SPESOMETRO)\n\n"
    "La procedura genera il file per la trasmissione telematica secondo le specifiche tecniche "
    "dell'Agenzia delle Entrate. I dati sono inviati in forma analitica.\n\n"
    "Gli elenchi sono riempiti, dove possibile, dalle registrazioni effettuate con il programma; "
    "quanto non si trova nelle registrazioni deve essere inserito manualmente.\n\n"
    "La procedura non può verificare la coerenza delle registrazioni, un codice iva errato, le operazioni "
    "con soggetti non residenti, i pagamenti effettuati con mezzi che escludono l'operazione dalla "
    "comunicazione, i dati già comunicati con altre dichiarazioni, né i noleggi e i leasing. "
    "L'utente deve attenersi alle istruzioni dell'Agenzia delle Entrate.\n\n"
    "L'UTENTE E' TENUTO A CONTROLLARE L'ESATTEZZA E LA CORRISPONDENZA DEI DATI INSERITI.\n\n"
    "Gli importi inseriti sono troncati all'unità.\n\n"
    "PARAMETRI IVA (scheda 2): indicare i codici iva delle registrazioni da escludere, i codici delle "
    "operazioni con iva non esposta in fattura e quelli del reverse charge registrati negli acquisti.\n\n"
    "FATTURE EMESSE (scheda 3): \"Carica dati\" legge il registro iva vendite dell'anno. Le fatture dei "
    "soggetti senza partita iva né codice fiscale registrati non sono caricate. Una registrazione con la "
    "partita iva uguale a quella del dichiarante è marcata come autofattura.\n\n"
    "FATTURE RICEVUTE (scheda 4): \"Carica dati\" legge il registro iva acquisti dell'anno. I documenti "
    "riepilogativi e le schede carburante si inseriscono manualmente come \"riepilogativo\".\n\n"
    "NOTE VARIAZIONE EMESSE E RICEVUTE (schede 5 e 6): caricate dai registri iva o inserite "
    "manualmente; con \"Nota di credito\" selezionato gli importi sono negativi.\n\n"
    "OPERAZIONI SENZA FATTURA A RESIDENTI (scheda 7): le vendite senza fattura di importo pari o "
    "superiore a 3600 euro, iva compresa, si inseriscono manualmente.\n\n"
    "OPERAZIONI CON SOGGETTI NON RESIDENTI (scheda 8) e ACQUISTI DA NON RESIDENTI (scheda 9): si "
    "inseriscono manualmente.\n\n"
    "GENERAZIONE DEL FILE (scheda 10): il nome del file è il codice fiscale seguito dall'anno; una nuova "
    "generazione sovrascrive il file. Prima dell'invio il file deve essere controllato con il software "
    "di controllo dell'Agenzia delle Entrate.\n\n"
    "\"Salva\" e \"Apri\" salvano e ricaricano i dati come sono visualizzati; salvare non è generare il file.\n\n"
    "NOTE PER SEGNALAZIONE ERRORI DEL SOFTWARE DI CONTROLLO\n"
    "Partita iva o codice fiscale errati: correggere l'anagrafica e ricaricare i dati, oppure correggere "
    "la riga. Fattura con imponibile e imposta entrambi a zero (anche perché gli importi inferiori a 1 "
    "euro sono troncati a zero): eliminare la riga e inserirla manualmente con 1 euro. Imposta superiore "
    "al 22% dell'imponibile: verificare la registrazione.\n";

}  // namespace
}  // namespace communication_window

using namespace communication_window;

// Works in a fixed order: empty tab pages, then their contents, then the bottom buttons, and
// loadDefaults() last, because it fills and switches widgets that the build methods create.
ELENCO::ELENCO(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ELENCO"));
    setWindowTitle(QStringLiteral("Comunicazione Operazioni IVA Spesometro (del 2013)"));
    setPlacement(WindowTop::Twips(0));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    const char* captions[] = {"1) Dati contribuente",
                              "2) Parametri Iva",
                              "3) Fatture emesse (vendite)",
                              "4) Fatture ricevute (acquisti)",
                              "5) Note variazione emesse",
                              "6) Note variazione ricevute",
                              "7) Operazioni senza fattura a residenti",
                              "8) Operazioni con soggetti non residenti",
                              "9) Acquisti da non residenti",
                              "10) Generazione file/Stampa",
                              "11) Guida"};
    std::array<QWidget*, 11> tabs{};
    for (int i = 0; i < 11; ++i) {
        // Created without a parent: addTab, or the scroll area for tab 1, takes ownership a few
        // lines below.
        tabs[i] = new QWidget;
        if (i == 0) {
            // Tab 1 scrolls inside the window's height.
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(tabs[i]);
            m_tabs->addTab(scroll, U(captions[i]));
        } else {
            m_tabs->addTab(tabs[i], U(captions[i]));
        }
    }
    buildTaxpayerTab(tabs[0]);
    buildCodesTab(tabs[1]);

    // Describes the four tabs that share one layout. list points at the member to fill, so the
    // loop can create the widget and store it. tab is the zero-based page index: 2 is the page
    // captioned "3) Fatture emesse (vendite)".
    struct ListTab { QTreeWidget** list; int tab; const char* load; const char* loadCaption; const char* manual;
                     const char* remove; };
    const ListTab listTabs[] = {
        {&m_fe, 2, "command2", "Carica dati", "command3", "command4"},
        {&m_fr, 3, "command10", "Carica dati", "command11", "command12"},
        {&m_ne, 4, "XPButton204", "Carica dati ", "XPButton206", "XPButton205"},
        {&m_nr, 5, "XPButton202", "Carica dati ", "XPButton203", "XPButton2011"},
    };
    // i + 1 is the list number that openManual and deleteRow expect. For i = 2, the issued
    // variation notes, both get 3.
    for (int i = 0; i < 4; ++i) {
        const ListTab& t = listTabs[i];
        auto* layout = new QVBoxLayout(tabs[t.tab]);
        *t.list = new QTreeWidget(tabs[t.tab]);
        layout->addWidget(*t.list, 1);
        auto* row = new QHBoxLayout;
        auto* load = new QPushButton(U(t.loadCaption), tabs[t.tab]);
        load->setObjectName(QLatin1String(t.load));
        auto* manual = new QPushButton(QStringLiteral("Inserimento dati manuale"), tabs[t.tab]);
        manual->setObjectName(QLatin1String(t.manual));
        auto* remove = new QPushButton(QStringLiteral("Elimina riga"), tabs[t.tab]);
        remove->setObjectName(QLatin1String(t.remove));
        row->addWidget(load);
        row->addWidget(manual);
        // Rental data can be set on existing rows only in the issued invoices list, so only that
        // tab gets the extra button.
        if (i == 0) {
            auto* rental = new QPushButton(QStringLiteral("Inserisci manualmente dati noleggio alle righe selezionate"),
                                           tabs[t.tab]);
            rental->setObjectName(QStringLiteral("Command110"));
            row->addWidget(rental);
            connect(rental, &QPushButton::clicked, this, [this] { setRental(); });
        }
        row->addStretch(1);
        row->addWidget(remove);
        layout->addLayout(row);
        // i is captured by value because the loop variable is gone when the button is clicked.
        // Even positions are issued documents and odd ones received; 0 and 1 are the invoices. So
        // i = 3 calls loadReceived(false), the received credit notes.
        connect(load, &QPushButton::clicked, this, [this, i] {
            if (i == 0 || i == 2) loadIssued(i == 0);
            else loadReceived(i == 1);
        });
        connect(manual, &QPushButton::clicked, this, [this, i] { openManual(i + 1); });
        connect(remove, &QPushButton::clicked, this, [this, i] { deleteRow(i + 1); });
    }
    // Has to follow the loop above, which creates the four widgets.
    SetUpColumns<CommunicationFeRow>(m_fe);
    SetUpColumns<CommunicationFrRow>(m_fr);
    SetUpColumns<CommunicationNeRow>(m_ne);
    SetUpColumns<CommunicationNrRow>(m_nr);
    // Several rows can be selected here so that setRental can mark them in one go. deleteRow still
    // removes a single row, the first selected.
    m_fe->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fr->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_ne->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_nr->setSelectionMode(QAbstractItemView::SingleSelection);

    buildDfTab(tabs[6]);
    buildForeignTab(tabs[7], false);
    buildForeignTab(tabs[8], true);
    buildFileTab(tabs[9]);
    buildGuideTab(tabs[10]);

    auto* open = new QPushButton(QStringLiteral("Apri"), this);
    open->setObjectName(QStringLiteral("command51"));
    auto* saveButton = new QPushButton(QStringLiteral("Salva"), this);
    saveButton->setObjectName(QStringLiteral("command52"));
    auto* close = new QPushButton(QStringLiteral("Chiudi"), this);
    close->setObjectName(QStringLiteral("command1"));
    connect(open, &QPushButton::clicked, this, [this] { restore(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // Eleven long captions: on rows of their own, every one whole.
    layout->addWidget(WithTabRows(m_tabs), 1);
    layout->addLayout(buttons);
    // Low enough that the frame stands whole in the main window on a
    // 1024 x 720 screen, its buttons above the status line.
    resize(990, 590);

    // Needs the widgets of every tab: it fills the choice boxes, sets the first options and
    // switches the field groups to match.
    loadDefaults();
}

// ---------------------------------------------------------------- tab 1

void ELENCO::buildTaxpayerTab(QWidget* tab)
{
    // Lays out a four-column grid holding two label and field pairs side by side. row is the next
    // free grid row and is carried from block to block, so a new block must advance it by the rows
    // it uses.
    auto* layout = new QVBoxLayout(tab);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    // The width limits make long captions wrap instead of squeezing the fields beside them.
    auto label = [&](const char* text, QWidget* buddy, int r, int c) {
        auto* l = new QLabel(U(text), tab);
        l->setBuddy(buddy);
        l->setWordWrap(true);
        l->setMinimumWidth(120);
        l->setMaximumWidth(230);
        grid->addWidget(l, r, c);
    };

    m_ordinary = new QRadioButton(QStringLiteral("Comunicazione ordinaria"), tab);
    m_ordinary->setObjectName(QStringLiteral("Option10"));
    m_replacing = new QRadioButton(QStringLiteral("Comunicazione sostitutiva"), tab);
    m_replacing->setObjectName(QStringLiteral("Option11"));
    // The group keeps this pair exclusive on its own. Radio buttons with the same parent and no
    // group exclude one another, so choosing the kind of person would otherwise clear the kind of
    // communication.
    auto* kindGroup = new QButtonGroup(tab);
    kindGroup->addButton(m_ordinary);
    kindGroup->addButton(m_replacing);
    m_protocol = NewDigits(tab, "Text650", 17);
    m_document = NewDigits(tab, "Text651", 6);
    grid->addWidget(m_ordinary, row, 0);
    grid->addWidget(m_replacing, row, 1);
    label("Protocollo comunicazione:", m_protocol, row, 2);
    grid->addWidget(m_protocol, row, 3);
    ++row;
    label("Protocollo documento:", m_document, row, 2);
    grid->addWidget(m_document, row, 3);
    ++row;

    m_legal = new QRadioButton(QStringLiteral("Persona giuridica"), tab);
    m_legal->setObjectName(QStringLiteral("Option1"));
    m_natural = new QRadioButton(QStringLiteral("Persona fisica"), tab);
    m_natural->setObjectName(QStringLiteral("Option2"));
    auto* personGroup = new QButtonGroup(tab);
    personGroup->addButton(m_legal);
    personGroup->addButton(m_natural);
    grid->addWidget(m_legal, row, 0);
    grid->addWidget(m_natural, row, 2);
    ++row;

    m_taxCode = NewText(tab, "Text1", 16);
    m_vatNumber = NewDigits(tab, "text2", 11);
    m_companyName = NewText(tab, "text3", 60);
    m_activity = NewText(tab, "text1xx", 6);
    m_phone = NewDigits(tab, "Text9a", 12);
    m_email = NewText(tab, "Text9b", 50);
    m_surname = NewText(tab, "text500", 24);
    m_firstName = NewText(tab, "text501", 20);
    m_birthDate = NewDate(tab, "text502");
    m_birthPlace = NewText(tab, "text503", 40);
    m_birthProvince = NewText(tab, "text504", 2);
    m_sex = NewChoice(tab, "Combo500");
    // Kept off the layout and hidden: it carries the working year set by loadDefaults, which
    // gatherForm, checkYear and refreshFileLabel read back.
    m_year = NewText(tab, "text10", 5);
    m_year->hide();
    // left and right are walked together, so entries with the same index share a grid row. Both
    // need six entries, the bound of the loop below.
    const std::pair<const char*, QWidget*> left[] = {
        {"Codice fiscale:", m_taxCode}, {"Partita IVA:", m_vatNumber}, {"Ragione sociale:", m_companyName},
        {"Codice attività ATECO:", m_activity}, {"Telefono:", m_phone}, {"Email:", m_email}};
    const std::pair<const char*, QWidget*> right[] = {
        {"Cognome:", m_surname}, {"Nome:", m_firstName}, {"Data di nascita:", m_birthDate},
        {"Comune di nascita:", m_birthPlace}, {"Prov. di nascita:", m_birthProvince}, {"Sesso:", m_sex}};
    for (int i = 0; i < 6; ++i) {
        label(left[i].first, left[i].second, row + i, 0);
        grid->addWidget(left[i].second, row + i, 1);
        label(right[i].first, right[i].second, row + i, 2);
        grid->addWidget(right[i].second, row + i, 3);
    }
    row += 6;

    auto* heading = new QLabel(
        QStringLiteral("IMPEGNO ALLA TRASMISSIONE TELEMATICA (nel caso non si trasmette direttamente)"), tab);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, row++, 0, 1, 4);
    m_intermediary = NewText(tab, "text7", 16);
    m_caf = NewDigits(tab, "text8", 5);
    m_commitment = NewChoice(tab, "Combo2");
    m_commitment->setMinimumContentsLength(24);
    m_commitmentDate = NewDate(tab, "text9");
    // Blank until entered, then with its mask.
    m_commitmentDate->setMaskOnEntry();
    label("Codice fiscale dell'intermediario che presenta la dichiarazione:", m_intermediary, row, 0);
    grid->addWidget(m_intermediary, row, 1);
    label("Numero di iscrizione all'albo del C.A.F.:", m_caf, row, 2);
    grid->addWidget(m_caf, row++, 3);
    label("Impegno a trasmettere in via telematica la comunicazione:", m_commitment, row, 0);
    grid->addWidget(m_commitment, row, 1);
    label("Data dell'impegno:", m_commitmentDate, row, 2);
    grid->addWidget(m_commitmentDate, row++, 3);

    m_declarantPresent = new QCheckBox(
        QStringLiteral("Deve essere selezionato e compilato soltanto nel caso in cui il dichiarante sia un soggetto "
                       "diverso dal contribuente"),
        tab);
    m_declarantPresent->setObjectName(QStringLiteral("Check1"));
    grid->addWidget(m_declarantPresent, row++, 0, 1, 4);
    m_decTaxCode = NewText(tab, "Text601", 16);
    m_decStart = NewDate(tab, "Text602");
    m_decName = NewText(tab, "Text604", 60);
    m_decRole = NewChoice(tab, "Combo601");
    m_decRole->setMinimumContentsLength(24);
    m_decEnd = NewDate(tab, "Text603");
    m_decSurname = NewText(tab, "Text605", 24);
    m_decFirstName = NewText(tab, "Text606", 20);
    m_decBirthDate = NewDate(tab, "Text607");
    m_decBirthPlace = NewText(tab, "Text608", 40);
    m_decBirthProvince = NewText(tab, "Text609", 2);
    m_decSex = NewChoice(tab, "Combo602");
    const std::pair<const char*, QWidget*> decLeft[] = {
        {"Codice fiscale:", m_decTaxCode}, {"Denominazione:", m_decName}, {"Codice carica:", m_decRole},
        {"Cognome:", m_decSurname}, {"Nome:", m_decFirstName}, {"Sesso:", m_decSex}};
    // One entry shorter than decLeft, which is why the loop below stops filling the right side
    // after i = 4.
    const std::pair<const char*, QWidget*> decRight[] = {
        {"Data inizio procedura:", m_decStart}, {"Data fine procedura:", m_decEnd}, {"Data nascita:", m_decBirthDate},
        {"Comune nasc.:", m_decBirthPlace}, {"Prov. di nascita:", m_decBirthProvince}};
    for (int i = 0; i < 6; ++i) {
        label(decLeft[i].first, decLeft[i].second, row + i, 0);
        grid->addWidget(decLeft[i].second, row + i, 1);
        if (i < 5) {
            label(decRight[i].first, decRight[i].second, row + i, 2);
            grid->addWidget(decRight[i].second, row + i, 3);
        }
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Caps the width of the edits and choice boxes made so far, so a wide window does not stretch
    // them. It must run after the last field is created; one added later would not be capped.
    for (QWidget* f : tab->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(f) || qobject_cast<QComboBox*>(f)) f->setMaximumWidth(330);
    }
    layout->addStretch(1);

    // Listening to one button of the pair is enough: in an exclusive group, choosing m_replacing
    // unchecks m_ordinary, and that fires toggled as well.
    connect(m_ordinary, &QRadioButton::toggled, this, [this] { switchReplacement(); });
    connect(m_legal, &QRadioButton::toggled, this, [this] { switchPerson(); });
    connect(m_natural, &QRadioButton::toggled, this, [this] { switchPerson(); });
    connect(m_declarantPresent, &QCheckBox::toggled, this, [this] { switchDeclarant(); });
    // The box can be narrower than a role's text, so the tooltip gives it whole. With no role
    // chosen the tooltip becomes empty.
    connect(m_decRole, &QComboBox::currentIndexChanged, this,
            [this] { m_decRole->setToolTip(Chosen(m_decRole)); });
    // eventFilter recognises these fields by pointer: the tax code refreshes the file label when
    // left, the digit fields beep at other characters, and the dates are checked when focus moves
    // on. A field not registered here gets none of that.
    m_taxCode->installEventFilter(this);
    for (QLineEdit* f : {m_vatNumber, m_caf, m_protocol, m_document, m_phone}) f->installEventFilter(this);
    for (DateField* date : {m_birthDate, m_decStart, m_decEnd, m_decBirthDate, m_commitmentDate})
        date->installEventFilter(this);
}

// ---------------------------------------------------------------- tab 2

void ELENCO::buildCodesTab(QWidget* tab)
{
    // Creates the choice boxes empty. Their items are the VAT codes that loadDefaults reads from
    // the archive.
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(
        U("Escludere le registrazioni effettuate con i seguenti codici IVA. (Per cancellare un codice selezionato: "
          "tasto canc)"),
        tab));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        m_excluded[i] = NewChoice(tab, "Combo1A");
        // Replaces the shared name with a distinct one per box. The boxes stand in two rows of
        // six: i = 7 becomes Combo1A_8 in the second row, second column.
        m_excluded[i]->setObjectName(QStringLiteral("Combo1A_%1").arg(i + 1));
        grid->addWidget(m_excluded[i], i / 6, i % 6);
    }
    layout->addLayout(grid);
    // The two boxes are taken as references to the member pointers, so the lambda both creates
    // them and stores them in the window.
    auto pair = [&](const char* caption, QComboBox*& a, const char* aName, QComboBox*& b, const char* bName) {
        layout->addSpacing(12);
        layout->addWidget(new QLabel(U(caption), tab));
        auto* row = new QHBoxLayout;
        a = NewChoice(tab, aName);
        b = NewChoice(tab, bName);
        row->addWidget(a);
        row->addWidget(b);
        row->addStretch(1);
        layout->addLayout(row);
    };
    pair("Codice IVA per le operazioni con IVA non esposta in fattura", m_notShown1, "ComboX1", m_notShown2,
         "ComboX2");
    pair("Codice IVA per le operazioni in reverse charge registrate nel registro IVA ACQUISTI", m_reverse1, "ComboY1",
         m_reverse2, "ComboY2");
    layout->addStretch(1);
    // The filter gives these boxes the Delete key. They hold no blank item, so that key is how the
    // operator takes a choice back.
    for (QComboBox* box : m_excluded) box->installEventFilter(this);
    for (QComboBox* box : {m_notShown1, m_notShown2, m_reverse1, m_reverse2}) box->installEventFilter(this);
}

// ---------------------------------------------------------------- tabs 7 to 9

void ELENCO::buildDfTab(QWidget* tab)
{
    // List on the left, entry panel on the right, sharing the width three to two. insertDf reads
    // the panel and adds the row.
    auto* layout = new QHBoxLayout(tab);
    m_df = new QTreeWidget(tab);
    SetUpColumns<CommunicationDfRow>(m_df);
    m_df->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_df, 3);
    auto* panel = new QGridLayout;
    m_dfName = NewText(tab, "Text700", 30);
    AttachAccountNameSearch(m_dfName, [] { return QStringLiteral("c"); }, SearchHint::F5);
    // Needed so that eventFilter sees focus leaving the name and starts dfNameLookup.
    m_dfName->installEventFilter(this);
    m_dfTaxCode = NewText(tab, "Text702", 16);
    m_dfDate = NewDate(tab, "Text703");
    // Registered so that entering the date puts the empty mask in it.
    m_dfDate->installEventFilter(this);
    m_dfAmount = NewWholeEuroField(tab, "Text705");
    m_dfRental = NewVehicleChoice(tab, "Combo800x");
    int row = 0;
    // A note takes a grid row of its own under the field, so a field with one advances row by two.
    // The name uses rows 0 and 1, the tax code 2, the date 3, the amount 4 and 5, the rental 6,
    // the buttons 7 and 8, and row 9 takes the stretch.
    auto add = [&](const char* caption, QWidget* field, const char* note = nullptr) {
        auto* l = new QLabel(U(caption), tab);
        l->setBuddy(field);
        panel->addWidget(l, row, 0);
        panel->addWidget(field, row++, 1);
        if (note) {
            auto* n = new QLabel(U(note), tab);
            n->setWordWrap(true);
            panel->addWidget(n, row++, 0, 1, 2);
        }
    };
    add("Nominativo:", m_dfName,
        "(Non Obbligatorio. Non viene inserito nella comunicazione. Ricerca con F5 se registrato)");
    add("Codice fiscale:", m_dfTaxCode);
    add("Data:", m_dfDate);
    add("Importo:", m_dfAmount, "(importo => 3600 euro)");
    add("Noleggio/Leasing:", m_dfRental);
    auto* insert = new QPushButton(QStringLiteral("Inserisci"), tab);
    insert->setObjectName(QStringLiteral("XPButton2013"));
    auto* remove = new QPushButton(QStringLiteral("Elimina riga"), tab);
    remove->setObjectName(QStringLiteral("XPButton2014"));
    panel->addWidget(insert, row++, 1);
    panel->addWidget(remove, row++, 1);
    panel->setRowStretch(row, 1);
    layout->addLayout(panel, 2);
    connect(insert, &QPushButton::clicked, this, [this] { insertDf(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteRow(5); });
    // Each call places its second widget right after the first, so the chain has to be written
    // from front to back.
    setTabOrder(m_df, m_dfName);
    setTabOrder(m_dfName, m_dfTaxCode);
    setTabOrder(m_dfTaxCode, m_dfDate);
    setTabOrder(m_dfDate, m_dfAmount);
    setTabOrder(m_dfAmount, m_dfRental);
    setTabOrder(m_dfRental, insert);
    setTabOrder(insert, remove);
}

void ELENCO::buildForeignTab(QWidget* tab, bool purchases)
{
    // One method builds both foreign tabs. The references select the panel and list members to
    // fill, so the code below is the same for either direction.
    ForeignPanel& p = purchases ? m_sePanel : m_fnPanel;
    QTreeWidget*& list = purchases ? m_se : m_fn;
    auto* layout = new QVBoxLayout(tab);
    list = new QTreeWidget(tab);
    if (purchases) SetUpColumns<CommunicationSeRow>(list);
    else SetUpColumns<CommunicationFnRow>(list);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list, 1);

    const char* pre = purchases ? "Text9" : "Text8";
    // Gives "Text901" for purchases and "Text801" for sales from the suffix "01". The result is a
    // temporary that lives until the end of the call using it, long enough for the field to copy
    // its name. Names outside this pattern are written out in full.
    auto name = [&](const char* suffix) { return QByteArray(pre) + suffix; };
    p.companyName = NewText(tab, name("01"), 31);
    p.address = NewText(tab, name("02"), 31);
    p.city = NewText(tab, name("03"), 31);
    p.stateCode = NewText(tab, name("04"), 3);
    p.surname = NewText(tab, name("05"), 31);
    p.firstName = NewText(tab, name("06"), 31);
    p.birthDate = NewDate(tab, name("07"));
    p.birthPlace = NewText(tab, name("08"), 31);
    p.birthProvince = NewText(tab, name("09"), 2);
    p.domicile = NewText(tab, name("10"), 3);
    p.date = NewDate(tab, name("11"));
    p.date->installEventFilter(this);
    p.number = NewText(tab, purchases ? "Text912" : "text812", 16);
    p.taxable = NewWholeEuroField(tab, name("13"));
    p.vat = NewWholeEuroField(tab, name("14"));
    // Purchases have a VAT identifier and sales have a rental choice, never both. insertForeign
    // tests the two pointers, so the one not created here must stay null.
    if (purchases) p.vatId = NewText(tab, "Text920", 16);
    else p.rental = NewVehicleChoice(tab, "Combo800");

    auto* grid = new QGridLayout;
    // The caption goes in column c and the field in c + 1, so c has to be 0, 2 or 4. The stretch
    // set further down falls on the field columns 1, 3 and 5.
    auto put = [&](const char* caption, QWidget* field, int r, int c) {
        auto* l = new QLabel(U(caption), tab);
        l->setBuddy(field);
        grid->addWidget(l, r, c);
        grid->addWidget(field, r, c + 1);
    };
    put("Ragione sociale:", p.companyName, 0, 0);
    put("Indirizzo sede legale:", p.address, 1, 0);
    put("Città estera sede legale:", p.city, 2, 0);
    put("Codice stato estero:", p.stateCode, 3, 0);
    if (purchases) put("Codice identificativo iva:", p.vatId, 4, 0);
    put("Cognome:", p.surname, 0, 2);
    put("Nome:", p.firstName, 1, 2);
    put("Data di nascita:", p.birthDate, 2, 2);
    put("Comune o stato estero di nascita:", p.birthPlace, 3, 2);
    put("Prov. di nascita:", p.birthProvince, 4, 2);
    put("Codice stato estero del domicilio:", p.domicile, 5, 2);
    put("Data registrazione:", p.date, 0, 4);
    put("Numero:", p.number, 1, 4);
    put("Imponibile:", p.taxable, 2, 4);
    put("Imposta:", p.vat, 3, 4);
    if (!purchases) put("Noleggio/Leasing:", p.rental, 4, 4);
    auto* insert = new QPushButton(QStringLiteral("Inserisci"), tab);
    insert->setObjectName(purchases ? QStringLiteral("XPButton209") : QStringLiteral("XPButton2016"));
    auto* remove = new QPushButton(QStringLiteral("Elimina riga"), tab);
    remove->setObjectName(purchases ? QStringLiteral("XPButton2010") : QStringLiteral("XPButton2017"));
    grid->addWidget(insert, 5, 5);
    grid->addWidget(remove, 6, 5);
    for (int c : {1, 3, 5}) grid->setColumnStretch(c, 1);
    layout->addLayout(grid);
    // purchases is captured by value, so each tab's buttons keep acting on their own panel and
    // list.
    connect(insert, &QPushButton::clicked, this, [this, purchases] { insertForeign(purchases); });
    connect(remove, &QPushButton::clicked, this, [this, purchases] { deleteRow(purchases ? 7 : 6); });

    // The two tabs are walked differently: purchases start at the list and reach the insert button
    // before the personal data, while sales go through every field first. The loop below links
    // each widget to the one before it.
    std::vector<QWidget*> order;
    if (purchases)
        order = {list, p.companyName, p.address, p.city, p.stateCode, p.vatId, p.date, p.number, p.taxable, p.vat,
                 insert, p.surname, p.firstName, p.birthDate, p.birthPlace, p.birthProvince, p.domicile, remove};
    else
        order = {p.companyName, p.address, p.city, p.stateCode, p.surname, p.firstName, p.birthDate, p.birthPlace,
                 p.birthProvince, p.domicile, p.date, p.number, p.taxable, p.vat, p.rental, insert, list, remove};
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// ---------------------------------------------------------------- tabs 10, 11

void ELENCO::buildFileTab(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);
    auto* generate = new QPushButton(QStringLiteral("Generazione file"), tab);
    generate->setObjectName(QStringLiteral("Command50"));
    // Stays hidden until refreshFileLabel finds a tax code to build the text from.
    m_fileLabel = new QLabel(tab);
    m_fileLabel->setObjectName(QStringLiteral("Label5"));
    m_fileLabel->setWordWrap(true);
    m_fileLabel->hide();
    layout->addWidget(generate, 0, Qt::AlignLeft);
    layout->addWidget(m_fileLabel);
    layout->addSpacing(16);
    layout->addWidget(new QLabel(QStringLiteral("File comunicazione da stampare (deve essere prima generato)"), tab));
    auto* row = new QHBoxLayout;
    m_printPath = new QLabel(tab);
    m_printPath->setObjectName(QStringLiteral("Label999"));
    m_printPath->setFrameShape(QFrame::Box);
    m_printPath->setMinimumHeight(24);
    auto* browse = new QPushButton(QStringLiteral("Sfoglia"), tab);
    browse->setObjectName(QStringLiteral("XPButton2028"));
    row->addWidget(m_printPath, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* print = new QPushButton(QStringLiteral("Stampa"), tab);
    print->setObjectName(QStringLiteral("XXButton"));
    auto* preview = new QCheckBox(QStringLiteral("Anteprima di stampa "), tab);
    preview->setObjectName(QStringLiteral("Check999"));
    preview->setChecked(true);
    auto* printRow = new QHBoxLayout;
    printRow->addWidget(print);
    printRow->addWidget(preview);
    printRow->addStretch(1);
    layout->addLayout(printRow);
    layout->addStretch(1);
    // The explicit this-> is required: the local button named browse hides the method of the same
    // name.
    connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
    // "Generazione file" and "Stampa" write and print the communication file.
    AttachCommunicationFileActions(tab, [this] { return communicationData(); });
}

void ELENCO::buildGuideTab(QWidget* tab)
{
    // A plain text widget keeps the guide's line breaks, wraps its long paragraphs and lets the
    // operator select and copy from it.
    auto* layout = new QVBoxLayout(tab);
    auto* guide = new QPlainTextEdit(tab);
    guide->setObjectName(QStringLiteral("Text1ww"));
    guide->setFont(ListFont(9));
    guide->setReadOnly(true);
    guide->setPlainText(U(kGuide));
    layout->addWidget(guide);
}

// ---------------------------------------------------------------- load

void ELENCO::loadDefaults()
{
    // Runs once, at the end of the constructor. Items are added here and not on restore, so a
    // second call would double them.
    m_commitment->addItems({kCommitmentItems[0], kCommitmentItems[1]});
    m_commitment->setCurrentIndex(-1);
    m_year->setText(WorkingYear);

    // The VAT codes of the table, in slot order.
    for (int slot = 0; slot < kVatSlotCount; ++slot) {
        const ArchiveRead<VatCodeRecord> read = VatCodeBySlot(HandleCiva, slot);
        // An unused slot is normal in the table, so NotFound is turned into 0 before the reporting
        // call. Another failure keeps its status, and the loop still goes on to the next slot.
        ArchiveStatus = read.status == VmxStat::NotFound ? 0 : read.status;
        ReportArchiveError(5, 9, 1264);
        // Blank codes are skipped, so an index in m_codes is not a slot number: with slots 0, 1
        // and 3 filled, index 2 is the code of slot 3. The same vector is handed to the save and
        // restore functions.
        if (read.found() && !read.record->Code.empty()) m_codes.push_back(QString::fromStdString(read.record->Code));
    }
    ArchiveStatus = 0;
    for (QComboBox* box : m_excluded) {
        for (const QString& code : m_codes) box->addItem(code);
        // Qt selects the first item added to an empty box. Without this reset each box would start
        // with the first VAT code chosen, and twelve boxes would exclude it unasked.
        box->setCurrentIndex(-1);
    }
    for (QComboBox* box : {m_notShown1, m_notShown2, m_reverse1, m_reverse2}) {
        for (const QString& code : m_codes) box->addItem(code);
        box->setCurrentIndex(-1);
    }
    // The window opens on the guide, the eleventh tab.
    m_tabs->setCurrentIndex(10);
    m_sex->addItems({QStringLiteral("M"), QStringLiteral("F")});
    m_sex->setCurrentIndex(0);
    // The company's VAT number starts off both fields. The tax code can then be overtyped where it
    // differs.
    const QString vat = QString::fromStdString(ReadBufferDataz.VatNumber);
    m_taxCode->setText(vat);
    m_vatNumber->setText(vat);
    m_companyName->setText(QString::fromStdString(ReadBufferDataz.Name));
    m_decSex->addItems({QStringLiteral("M"), QStringLiteral("F")});
    m_decSex->setCurrentIndex(0);
    for (const QString& item : kDeclarantRoleItems) m_decRole->addItem(item);
    m_decRole->setCurrentIndex(-1);

    m_ordinary->setChecked(true);
    m_legal->setChecked(true);
    // Called outright because a toggled signal comes only with a change of state. The declarant
    // box starts unchecked and stays so, so no signal would ever grey its fields.
    switchReplacement();
    switchPerson();
    switchDeclarant();
    // Comes after the tax code is set, since the label depends on it.
    refreshFileLabel();
}

void ELENCO::firstShown()
{
    checkYear();
}

void ELENCO::checkYear()
{
    // The year is compared as text, which orders four-digit years the same way as numbers. 2012
    // gives a warning and leaves the tabs usable, 2013 passes silently, and a later year such as
    // 2014 disables them.
    const QString year = m_year->text();
    if (year == QLatin1String("2012")) {
        ShowMessage(U("L'anno contabile è il 2012. Il termine per l'invio è scaduto. Se si richiama una comunicazione "
                      "potrebbe essere stata effettuata con una versione precedente del programma. Verificare bene "
                      "tutti i dati."),
                    MsgWarning, QStringLiteral("Attenzione"));
    } else if (year > QLatin1String("2013")) {
        ShowMessage(U("L'anno contabile non è il 2013. Questa funzione è solo per la comunicazione relativa all'anno "
                      "2013. Per anni successivi attendere nuove disposizioni."),
                    MsgWarning, QStringLiteral("Attenzione"));
        // Disabling the tab widget blocks its pages together. The buttons below are not inside it,
        // so the window can still be closed.
        m_tabs->setEnabled(false);
    }
}

// ---------------------------------------------------------------- field groups

void ELENCO::switchPerson()
{
    // Personal fields and company name are enabled in opposition. Nothing is cleared, so switching
    // to the other kind and back keeps what was typed, and gatherForm returns the greyed texts
    // too.
    const bool natural = m_natural->isChecked();
    for (QWidget* f : std::initializer_list<QWidget*>{m_surname, m_firstName, m_birthDate, m_birthPlace,
                                                      m_birthProvince, m_sex})
        SwitchField(f, natural);
    SwitchField(m_companyName, !natural);
}

void ELENCO::switchReplacement()
{
    // Going back to an ordinary communication empties both protocol fields. gatherForm reads them
    // whether enabled or not, so leftovers would otherwise travel with the data.
    const bool replacing = m_replacing->isChecked();
    if (!replacing) {
        m_protocol->clear();
        m_document->clear();
    }
    SwitchField(m_protocol, replacing);
    SwitchField(m_document, replacing);
}

void ELENCO::switchDeclarant()
{
    // Unchecking the box wipes the texts and dates as well as greying them, so checking it again
    // starts from blank fields.
    const bool on = m_declarantPresent->isChecked();
    const std::initializer_list<QLineEdit*> texts = {m_decTaxCode,  m_decStart,      m_decEnd,         m_decName,
                                                     m_decSurname,  m_decFirstName,  m_decBirthDate,   m_decBirthPlace,
                                                     m_decBirthProvince};
    for (QLineEdit* f : texts) {
        SwitchField(f, on);
        if (!on) {
            // DateField has its own setter for its content, so dates are emptied through setValue
            // and the other fields through clear().
            if (auto* date = qobject_cast<DateField*>(f)) date->setValue(QString());
            else f->clear();
        }
    }
    SwitchField(m_decRole, on);
    SwitchField(m_decSex, on);
    // With no declarant the role rests on its first item, also at start-up, where loadDefaults
    // calls this after filling the box. The count test skips a box that has no items yet.
    if (!on && m_decRole->count() > 0) m_decRole->setCurrentIndex(0);
}

void ELENCO::refreshFileLabel()
{
    // Without a tax code there is no file name to announce, so the label disappears instead of
    // showing a partial one.
    if (m_taxCode->text().isEmpty()) {
        m_fileLabel->hide();
        return;
    }
    // The label needs just the tax code and the year, so a form with those two filled is enough
    // and the full gatherForm is not run.
    CommunicationForm form;
    form.taxCode = m_taxCode->text();
    form.year = m_year->text();
    m_fileLabel->setText(CommunicationFileLabel(form, DataFolder));
    m_fileLabel->show();
}

void ELENCO::browse()
{
    // No separator is added, so DataFolder has to end with one for the dialog to start in the
    // folder inside it.
    const QString start = DataFolder + QStringLiteral("Spesometro");
    NoteWaitingStep(QStringLiteral("file dialog"));
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), start, QString(), nullptr,
                                                        QFileDialog::ReadOnly);
    // Cancelling returns an empty name. The path chosen earlier is then kept and shown again.
    if (!chosen.isEmpty()) m_lastBrowsed = chosen;
    // Qt uses forward slashes internally; only the displayed text is changed to the platform's
    // form, and m_lastBrowsed keeps Qt's.
    m_printPath->setText(QDir::toNativeSeparators(m_lastBrowsed));
}

bool ELENCO::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the event, so the widget never sees the key. Every other path falls
    // through to the base class at the end, which lets the field handle the event as usual.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* box = qobject_cast<QComboBox*>(watched);
        // Reaches the VAT code boxes of tab 2, the choice boxes that have this filter. Index -1 is
        // read back as an empty code by Chosen.
        if (box && key->key() == Qt::Key_Delete) {
            box->setCurrentIndex(-1);
            return true;
        }
        // The digit fields drop any other character with a beep.
        const bool digitField = watched == m_vatNumber || watched == m_caf || watched == m_protocol ||
                                watched == m_document || watched == m_phone;
        const QString text = key->text();
        // A typed "A" beeps and is dropped, while "7" goes through. Arrows have no text and
        // Backspace gives an unprintable character, so editing keys pass. Ctrl and Alt
        // combinations pass too, and what Ctrl+V pastes is left to the field's validator.
        if (digitField && !text.isEmpty() && !text.at(0).isDigit() && text.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            Beep();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back from another application or closing a popup also delivers FocusIn. Those are
        // not counted as entering, or a half-typed date would be wiped by the mask.
        const bool entered = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (entered && (watched == m_dfDate || watched == m_fnPanel.date || watched == m_sePanel.date))
            static_cast<DateField*>(watched)->setValue(DateMask);
    }
    // While the window closes, focus leaves its fields as well; a lookup or a focus call pulling
    // the operator back must not start then.
    if (event->type() == QEvent::FocusOut && !closing()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool moved = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        // Runs whatever made the focus leave, because redoing the label has no side effects.
        if (watched == m_taxCode) {
            refreshFileLabel();
        } else if (watched == m_dfName && moved) {
            dfNameLookup();
        } else if (moved) {
            for (DateField* date : {m_birthDate, m_decStart, m_decEnd, m_decBirthDate, m_commitmentDate}) {
                if (watched != date) continue;
                // A blank date and an untouched mask are accepted, so the operator can leave an
                // optional date empty. Anything else that fails CheckDate brings the focus back to
                // the field.
                const QString text = date->value();
                if (!text.isEmpty() && text != DateField::EmptyText() && !CheckDate(text)) date->setFocus();
            }
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- data

CommunicationForm ELENCO::gatherForm() const
{
    // Takes a snapshot of tab 1 as it stands, disabled fields included. Choice boxes go through
    // Chosen, so no choice becomes an empty string, and dates go through value().
    CommunicationForm f;
    f.ordinary = m_ordinary->isChecked();
    f.replacing = m_replacing->isChecked();
    f.replacedProtocol = m_protocol->text();
    f.replacedDocument = m_document->text();
    f.legalPerson = m_legal->isChecked();
    f.naturalPerson = m_natural->isChecked();
    f.taxCode = m_taxCode->text();
    f.vatNumber = m_vatNumber->text();
    f.companyName = m_companyName->text();
    f.activityCode = m_activity->text();
    f.telephone = m_phone->text();
    f.email = m_email->text();
    f.surname = m_surname->text();
    f.firstName = m_firstName->text();
    f.birthDate = m_birthDate->value();
    f.birthPlace = m_birthPlace->text();
    f.birthProvince = m_birthProvince->text();
    f.sex = Chosen(m_sex);
    f.year = m_year->text();
    f.intermediaryTaxCode = m_intermediary->text();
    f.cafNumber = m_caf->text();
    f.commitment = Chosen(m_commitment);
    f.commitmentDate = m_commitmentDate->value();
    f.declarantPresent = m_declarantPresent->isChecked();
    f.declarantTaxCode = m_decTaxCode->text();
    f.declarantStartDate = m_decStart->value();
    f.declarantEndDate = m_decEnd->value();
    f.declarantName = m_decName->text();
    f.declarantRole = Chosen(m_decRole);
    f.declarantSurname = m_decSurname->text();
    f.declarantFirstName = m_decFirstName->text();
    f.declarantSex = Chosen(m_decSex);
    f.declarantBirthDate = m_decBirthDate->value();
    f.declarantBirthPlace = m_decBirthPlace->text();
    f.declarantBirthProvince = m_decBirthProvince->text();
    return f;
}

CommunicationVatCodes ELENCO::gatherCodes() const
{
    // Boxes left blank become empty strings at their own position; the twelve exclusions are not
    // packed together.
    CommunicationVatCodes c;
    for (int i = 0; i < 12; ++i) c.excluded[i] = Chosen(m_excluded[i]);
    c.notShown1 = Chosen(m_notShown1);
    c.notShown2 = Chosen(m_notShown2);
    c.reverseCharge1 = Chosen(m_reverse1);
    c.reverseCharge2 = Chosen(m_reverse2);
    return c;
}

void ELENCO::showForm(const CommunicationForm& f)
{
    // Only what the save files keep; the options switch their groups as a click does.
    if (f.legalPerson) m_legal->setChecked(true);
    if (f.naturalPerson) m_natural->setChecked(true);
    // Needed even after setChecked: an option already chosen emits no signal, and the groups would
    // keep their earlier state. When the data has neither flag set, the current option stays.
    switchPerson();
    m_taxCode->setText(f.taxCode);
    m_vatNumber->setText(f.vatNumber);
    m_companyName->setText(f.companyName);
    m_activity->setText(f.activityCode);
    m_phone->setText(f.telephone);
    m_email->setText(f.email);
    m_surname->setText(f.surname);
    m_firstName->setText(f.firstName);
    m_birthDate->setValue(f.birthDate);
    m_birthPlace->setText(f.birthPlace);
    m_birthProvince->setText(f.birthProvince);
    Choose(m_sex, f.sex);
    m_intermediary->setText(f.intermediaryTaxCode);
    m_caf->setText(f.cafNumber);
    m_commitmentDate->setValue(f.commitmentDate);
    Choose(m_commitment, f.commitment);
}

void ELENCO::showCodes(const CommunicationVatCodes& c)
{
    // A saved code that is no longer in the VAT table has no matching item, so its box is left
    // blank.
    for (int i = 0; i < 12; ++i) Choose(m_excluded[i], c.excluded[i]);
    Choose(m_notShown1, c.notShown1);
    Choose(m_notShown2, c.notShown2);
    Choose(m_reverse1, c.reverseCharge1);
    Choose(m_reverse2, c.reverseCharge2);
}

void ELENCO::showLists()
{
    // Redraws the seven lists from m_data, which also drops whatever was selected in them.
    ShowRowsIn(m_fe, m_data.fe);
    ShowRowsIn(m_fr, m_data.fr);
    ShowRowsIn(m_ne, m_data.ne);
    ShowRowsIn(m_nr, m_data.nr);
    ShowRowsIn(m_df, m_data.df);
    ShowRowsIn(m_fn, m_data.fn);
    ShowRowsIn(m_se, m_data.se);
}

CommunicationData ELENCO::communicationData() const
{
    // The rows come from m_data, while form and codes are read from the widgets now. The form and
    // codes inside m_data are not kept current, so code that needs a complete set has to go
    // through here.
    CommunicationData d = m_data;
    d.form = gatherForm();
    d.codes = gatherCodes();
    return d;
}

void ELENCO::appendFeRow(const CommunicationFeRow& row)
{
    // The row goes into the vector first and the view follows. A row put only in the widget would
    // vanish at the next redraw and never reach the saved data. The next three methods follow the
    // same order for their own lists.
    m_data.fe.push_back(row);
    ShowRowsIn(m_fe, m_data.fe);
}

void ELENCO::appendFrRow(const CommunicationFrRow& row)
{
    m_data.fr.push_back(row);
    ShowRowsIn(m_fr, m_data.fr);
}

void ELENCO::appendNeRow(const CommunicationNeRow& row)
{
    m_data.ne.push_back(row);
    ShowRowsIn(m_ne, m_data.ne);
}

void ELENCO::appendNrRow(const CommunicationNrRow& row)
{
    m_data.nr.push_back(row);
    ShowRowsIn(m_nr, m_data.nr);
}

// ---------------------------------------------------------------- loads

std::optional<CommunicationLoadSettings> ELENCO::loadSettings(bool holdsRows)
{
    // An empty list is loaded without a question. A refusal, like the code conflict below, returns
    // nullopt before the caller has cleared anything, so the present rows survive.
    if (holdsRows && ShowMessage(kConfirmReplace, MsgConfirmDefaultNo, QString()) != MsgYes) return std::nullopt;
    CommunicationLoadSettings settings;
    settings.codes = gatherCodes();
    // Checks the exclusions against the codes that have to be included, since a code in both
    // places would leave its registrations undecided.
    if (ExcludedCodesConflict(settings.codes)) {
        ShowMessage(U("Nella scheda parametri iva sono stati inseriti dei codici da escludere che corrispondono a "
                      "quelli che invece devono essere inclusi. Verificare i codici selezionati. I dati non saranno "
                      "caricati."),
                    MsgWarning, QString());
        return std::nullopt;
    }
    settings.year = WorkingYear;
    settings.companyVatNumber = QString::fromStdString(ReadBufferDataz.VatNumber);
    return settings;
}

void ELENCO::loadIssued(bool invoices)
{
    // Serves tabs 3 and 5. One pass over the sales register yields both invoices and credit notes;
    // the flag picks which half is kept, and the other list stays as it was.
    const bool holdsRows = invoices ? !m_data.fe.empty() : !m_data.ne.empty();
    const std::optional<CommunicationLoadSettings> chosen = loadSettings(holdsRows);
    if (!chosen) return;
    const CommunicationLoadSettings& settings = *chosen;
    if (invoices) m_data.fe.clear();
    else m_data.ne.clear();
    showLists();
    // Lets the emptied list be painted before the long read begins, so old rows do not stay on
    // screen meanwhile.
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenIv();
    VmxStatus status = VmxStat::Ok;
    // A register that did not open has a null handle; the load is then an empty result and status
    // stays Ok.
    const IssuedCommunicationLoad load =
        HandleIv ? LoadIssuedFromRegister(HandleIv, HandlePc, settings, &status) : IssuedCommunicationLoad{};
    if (status != VmxStat::Ok) {
        // The register could not be read to its end: the rows read are shown, and the failure too.
        ArchiveStatus = status;
        ReportArchiveError(5, 5, 1);
    }
    if (HandleIv) CloseIv();
    if (invoices) m_data.fe = load.invoices;
    else m_data.ne = load.creditNotes;
    showLists();
    // The normal cursor is back before the warning below, so the operator does not face a message
    // under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (invoices && load.vatNotShownWithVat)
        ShowMessage(U("Risulta una fatture marcata con iva non esposta, ma l'importo dell'iva non è zero."),
                    MsgWarning, QStringLiteral("Attenziane"));
}

void ELENCO::loadReceived(bool invoices)
{
    // The counterpart of loadIssued for tabs 4 and 6, reading the purchase register in the same
    // order of steps.
    const bool holdsRows = invoices ? !m_data.fr.empty() : !m_data.nr.empty();
    const std::optional<CommunicationLoadSettings> chosen = loadSettings(holdsRows);
    if (!chosen) return;
    const CommunicationLoadSettings& settings = *chosen;
    if (invoices) m_data.fr.clear();
    else m_data.nr.clear();
    showLists();
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenIa();
    VmxStatus status = VmxStat::Ok;
    const ReceivedCommunicationLoad load =
        HandleIa ? LoadReceivedFromRegister(HandleIa, HandlePc, settings, &status) : ReceivedCommunicationLoad{};
    // A read that stops early is reported, and the rows gathered up to then are still shown below.
    if (status != VmxStat::Ok) {
        ArchiveStatus = status;
        ReportArchiveError(5, 6, 1);
    }
    if (HandleIa) CloseIa();
    if (invoices) m_data.fr = load.invoices;
    else m_data.nr = load.creditNotes;
    showLists();
    QApplication::restoreOverrideCursor();
    // The warnings below concern invoices, so a credit note load ends here. An invoice load can
    // raise both, one after the other.
    if (!invoices) return;
    if (load.vatNotShownWithVat)
        ShowMessage(U("Risulta una fatture marcata con iva non esposta, ma l'importo dell'iva non è zero."),
                    MsgWarning, QStringLiteral("Attenziane"));
    if (load.reverseChargeSelfInvoice)
        ShowMessage(U("Risulta una fatture marcata sia come reverse charge, sia come autofattura. Non è ammesso."),
                    MsgWarning, QStringLiteral("Attenziane"));
}

// ---------------------------------------------------------------- rows

void ELENCO::deleteRow(int list)
{
    // The question comes before the selection is looked at, so confirming with no row selected
    // changes nothing.
    if (ShowMessage(QStringLiteral("Eliminare dall'elenco la riga selezionata? "), MsgConfirmDefaultNo,
                    QStringLiteral("Attenzione")) != MsgYes)
        return;
    // Generic over the row type, so one body serves the seven lists. The view's position is used
    // directly as the vector index, and the range test keeps erase away from -1 or a position past
    // the end.
    auto remove = [](QTreeWidget* view, auto& rows) {
        const int at = FirstSelected(view);
        if (at < 0 || at >= static_cast<int>(rows.size())) return;
        rows.erase(rows.begin() + at);
        ShowRowsIn(view, rows);
    };
    // Numbers 1 to 4 come from the buttons wired in the constructor, 5 from buildDfTab, and 6 and
    // 7 from buildForeignTab.
    switch (list) {
    case 1: remove(m_fe, m_data.fe); break;
    case 2: remove(m_fr, m_data.fr); break;
    case 3: remove(m_ne, m_data.ne); break;
    case 4: remove(m_nr, m_data.nr); break;
    case 5: remove(m_df, m_data.df); break;
    case 6: remove(m_fn, m_data.fn); break;
    case 7: remove(m_se, m_data.se); break;
    default: break;
    }
}

void ELENCO::openManual(int list)
{
    // Uses the same list numbers as deleteRow, but just the first four have a manual window.
    // show() returns at once, so this method ends before the operator has entered anything.
    CommunicationManualWindow* window = nullptr;
    switch (list) {
    case 1: window = new ELENCO2(this, this); break;
    case 2: window = new ELENCO3(this, this); break;
    case 3: window = new ELENCO2CC(this, this); break;
    case 4: window = new ELENCO3CA(this, this); break;
    // Leaving here for other numbers guarantees that window is not null below.
    default: return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void ELENCO::setRental()
{
    // The blank first item lets the operator take rental data off the selected rows. Cancel is
    // told apart from that choice by ok, not by the returned text.
    QStringList items{QString()};
    for (const QString& kind : kCommunicationVehicleKinds) items << kind;
    bool ok = false;
    NoteWaitingStep(QStringLiteral("input dialog"));
    const QString kind = QInputDialog::getItem(this, QStringLiteral("Noleggio"), QStringLiteral("Noleggio:"), items, 0,
                                               false, &ok);
    if (!ok) return;
    for (int i = 0; i < m_fe->topLevelItemCount() && i < static_cast<int>(m_data.fe.size()); ++i)
        if (m_fe->topLevelItem(i)->isSelected()) m_data.fe[i].rental = kind;
    // The positions are noted before the redraw, which destroys the selected items. The number of
    // rows does not change, so the same positions can be selected again afterwards.
    QList<int> selected;
    for (int i = 0; i < m_fe->topLevelItemCount(); ++i)
        if (m_fe->topLevelItem(i)->isSelected()) selected << i;
    ShowRowsIn(m_fe, m_data.fe);
    for (int i : selected) m_fe->topLevelItem(i)->setSelected(true);
}

void ELENCO::dfNameLookup()
{
    // Called when focus leaves the name. The name is optional, so an empty or unknown one is
    // accepted silently and the tax code stays as typed; a match overwrites it with the account's.
    ClearHelpLine();
    const QString name = m_dfName->text();
    if (name.isEmpty()) return;
    // Surrounding spaces are removed for the search, while the field keeps them.
    const ArchiveRead<AccountRecord> found = AccountByName(HandlePc, name.trimmed());
    ArchiveStatus = found.status;
    if (found.found()) m_dfTaxCode->setText(QString::fromStdString(found.record->TaxCode));
}

void ELENCO::insertDf()
{
    // Order matters: read the panel, check, and only then touch m_data. A rejected entry leaves
    // both the list and the typed values in place for correction.
    ManualDfEntry e;
    e.name = m_dfName->text();
    e.taxCode = m_dfTaxCode->text();
    e.date = m_dfDate->value();
    e.amount = WholeEuros(m_dfAmount);
    e.rental = m_dfRental->currentText();
    const ManualEntryCheck check = CheckManualDf(e, [](const QString& d) { return CheckDateInYear(d); });
    // A wrong date gets no message from here, just the focus. Gaining it also puts the empty mask
    // back, through eventFilter, so the date is typed afresh.
    if (check == ManualEntryCheck::BadDate) {
        m_dfDate->setFocus();
        return;
    }
    if (check != ManualEntryCheck::Ok) {
        ShowMessage(ManualEntryMessage(check), MsgWarning, QString());
        return;
    }
    m_data.df.push_back(ManualDfRow(e));
    ShowRowsIn(m_df, m_data.df);
    // The rental choice is not reset, so it carries over to the next entry. Focus returns to the
    // name for entering rows in series.
    m_dfName->clear();
    m_dfTaxCode->clear();
    m_dfDate->setValue(QString());
    m_dfAmount->clear();
    m_dfName->setFocus();
}

void ELENCO::insertForeign(bool purchases)
{
    // The flag picks the panel here and the target list further down; reading and checking are
    // shared by both foreign tabs.
    ForeignPanel& p = purchases ? m_sePanel : m_fnPanel;
    ManualForeignEntry e;
    e.companyName = p.companyName->text();
    e.address = p.address->text();
    e.city = p.city->text();
    e.stateCode = p.stateCode->text();
    e.surname = p.surname->text();
    e.firstName = p.firstName->text();
    e.birthDate = p.birthDate->value();
    e.birthPlace = p.birthPlace->text();
    e.birthProvince = p.birthProvince->text();
    e.domicileStateCode = p.domicile->text();
    // Null on the sales panel, as p.rental is on the purchases panel; the entry's matching text
    // then keeps its default.
    if (p.vatId) e.vatIdCode = p.vatId->text();
    e.registrationDate = p.date->value();
    e.number = p.number->text();
    e.taxable = WholeEuros(p.taxable);
    e.vat = WholeEuros(p.vat);
    if (p.rental) e.rental = p.rental->currentText();
    // Two date tests are handed over because the dates differ in kind: a registration has to fall
    // in the accounting year, while a birth date just has to be a real date.
    const ManualEntryCheck check = CheckManualForeign(
        e, [](const QString& d) { return CheckDateInYear(d); }, [](const QString& d) { return CheckDate(d); });
    if (check == ManualEntryCheck::BadDate) {
        p.date->setFocus();
        return;
    }
    if (check == ManualEntryCheck::BadBirthDate) {
        p.birthDate->setFocus();
        return;
    }
    if (check != ManualEntryCheck::Ok) {
        ShowMessage(ManualEntryMessage(check), MsgWarning, QString());
        return;
    }
    if (purchases) {
        m_data.se.push_back(ManualSeRow(e));
        ShowRowsIn(m_se, m_data.se);
    } else {
        m_data.fn.push_back(ManualFnRow(e));
        ShowRowsIn(m_fn, m_data.fn);
    }
    // These fields exist on both panels, so they need no null test. The VAT identifier does, and
    // the dates are emptied through their own setter.
    for (QLineEdit* f : {p.companyName, p.address, p.city, p.stateCode, p.surname, p.firstName, p.birthPlace,
                         p.birthProvince, p.domicile, p.number, p.taxable, p.vat})
        f->clear();
    if (p.vatId) p.vatId->clear();
    p.birthDate->setValue(QString());
    p.date->setValue(QString());
    p.companyName->setFocus();
}

// ---------------------------------------------------------------- save and restore

void ELENCO::save()
{
    // Over the data this window restored (or saved), only what it changed
    // goes over what is saved now; over data it never read, the operator
    // confirms replacing them.
    if (!ConfirmSaveOverSet(CommunicationSaveFilesNotRead(DataFolder, WorkingYear, CompanyCode),
                            !m_saved && CommunicationSaveExists(DataFolder, WorkingYear, CompanyCode)))
        return;
    // An empty string means success on both paths below.
    QString failed;
    // With a baseline from an earlier restore or save, the three-way call can tell this window's
    // changes from those saved elsewhere. Without one, everything shown is written as a whole.
    if (m_saved) {
        const CommunicationSave saved =
            SaveCommunicationOver(*m_saved, communicationData(), m_codes, DataFolder, WorkingYear, CompanyCode);
        failed = saved.error;
        if (saved.outcome != CommunicationSave::Failed) {
            // The other workstation's parts (kept, or saved beside this
            // window's), shown for the operator to go on from them.
            showData(saved.data);
            // Read back from the widgets and not copied from saved.data: showForm leaves some
            // fields alone and Choose can blank an unknown code. The baseline has to match what
            // the window really shows, or the next save would take those differences for edits.
            m_saved = communicationData();
        }
        // Nothing of this window's was written in this case, so the success message is skipped.
        if (saved.outcome == CommunicationSave::Kept) return;
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        failed = SaveCommunication(communicationData(), m_codes, DataFolder, WorkingYear, CompanyCode);
        QApplication::restoreOverrideCursor();
        // Set only after a successful write. After a failed first save the window still counts as
        // never having read the saved data, and the next attempt asks again before replacing it.
        if (failed.isEmpty()) m_saved = communicationData();
    }
    if (!failed.isEmpty()) {
        ShowMessage(QStringLiteral("Impossibile scrivere i dati nei file:\n") + failed +
                        QStringLiteral("\nI dati non sono stati salvati."),
                    MsgWarning, QString());
        return;
    }
    ShowMessage(QStringLiteral("Operazione effettuata"), MsgInformation, QString());
}

void ELENCO::showData(const CommunicationData& data)
{
    // Form and codes go into the widgets and rows into m_data, the same split that
    // communicationData puts back together. The lists are redrawn last, once their vectors are
    // replaced.
    showForm(data.form);
    showCodes(data.codes);
    m_data.fe = data.fe;
    m_data.fr = data.fr;
    m_data.ne = data.ne;
    m_data.nr = data.nr;
    m_data.df = data.df;
    m_data.fn = data.fn;
    m_data.se = data.se;
    showLists();
}

void ELENCO::restore()
{
    // Checked before the question, so the operator is not asked to confirm loading something that
    // does not exist.
    if (!CommunicationSaveExists(DataFolder, WorkingYear, CompanyCode)) {
        ShowMessage(QStringLiteral("Non esistono dati salvati"), MsgWarning, QString());
        return;
    }
    if (ShowMessage(U("I dati salvati saranno caricati al posto di quelli eventualmente già visualizzati. "
                      "Confermare l'operazione ?"),
                    MsgConfirmDefaultNo, QString()) != MsgYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failed;
    QString notice;
    QStringList notRead;
    // The current data goes in as the starting point. Three results come back beside it: failed
    // means nothing should be shown, while notice and notRead accompany data that was loaded.
    const CommunicationData restored = RestoreCommunication(communicationData(), m_codes, DataFolder, WorkingYear,
                                                            CompanyCode, &failed, &notice, &notRead);
    // Leaves before showData, so a failed restore changes neither the window nor the baseline. The
    // cursor is restored on this path too, since each override needs its own restore.
    if (!failed.isEmpty()) {
        QApplication::restoreOverrideCursor();
        ShowMessage(QStringLiteral("I dati salvati non sono stati caricati:\n") + failed, MsgWarning, QString());
        return;
    }
    showData(restored);
    // Taken after showData so that it reflects the widgets. From here on, save() writes over the
    // saved set by comparing with this copy.
    m_saved = communicationData();
    // Setting the tax code from the program causes no loss of focus, so eventFilter does not
    // refresh the label and it has to be done here.
    refreshFileLabel();
    QApplication::restoreOverrideCursor();
    // Shown after the load is complete, with the normal cursor back: these messages qualify the
    // data now on screen and do not undo it.
    if (!notRead.isEmpty()) ShowMessage(WholeFilesNotReadNotice(notRead), MsgWarning, QString());
    if (!notice.isEmpty()) ShowMessage(notice, MsgWarning, QString());
}
