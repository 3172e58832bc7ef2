/*
 * Builds the windows that list, delete and print stock movements and the one that rebuilds the
 * article totals. The list and deletion windows share a base whose event filter empties the list
 * when the date is entered and queues a refill when it is left; the stock print uses the same
 * filter pattern only to check its date. Dates pass through TakeListDate before they are turned
 * into keys for the archive functions. Long work runs under guards or a wait cursor that end
 * before the user is given control again.
 */
#include "warehouse/StockWindows.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "common/StayAlive.h"
#include "print/PrintFonts.h"
#include "warehouse/StockAtDate.h"
#include "warehouse/StockMovementDeletion.h"
#include "warehouse/StockMovementList.h"
#include "warehouse/StockRebuild.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <optional>

namespace {

// The six type options of the movement lists, "Tutti" selected.
void AddStockTypeOptions(QWidget* parent, QRadioButton* (&options)[6], QBoxLayout* layout)
{
    static const char* const names[] = {"OptionT", "Option1", "Option2", "Option3", "Option4", "Option5"};
    static const char* const captions[] = {"Tutti", "Carico", "Scarico", "Reso clienti", "Reso fornitori",
                                           "Scarico generico"};
    for (int i = 0; i < 6; ++i) {
        options[i] = new QRadioButton(QString::fromUtf8(captions[i]), parent);
        options[i]->setObjectName(QLatin1String(names[i]));
        layout->addWidget(options[i]);
    }
    // The buttons share one parent, so Qt keeps them exclusive: with the first one checked here, a
    // choice exists from the start.
    options[0]->setChecked(true);
}

// The answer is the position in the captions of AddStockTypeOptions, which StockListTypeCode turns
// into a type; reordering one needs the other changed too. With none checked it is 0, the same as
// "Tutti".
int CheckedStockOption(QRadioButton* const (&options)[6])
{
    for (int i = 0; i < 6; ++i)
        if (options[i]->isChecked()) return i;
    return 0;
}

QLabel* StockCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The date field's text taken as today when left untouched, then checked;
// false (message shown) when it is no date of the working year.
bool TakeListDate(DateField* field)
{
    const QString text = field->value();
    if (DateField::IsUntouched(text) || text.trimmed().isEmpty()) field->setValue(Today);
    // Read again, because the line above may have replaced the text with today.
    QString date = field->value();
    return CheckDateInYear(date);
}

}  // namespace

// --- the date and its list ----------------------------------------------------

StockDateListWindow::StockDateListWindow(const QString& dateCaption, QWidget* parent) : WorkWindow(parent)
{
    const QFont fixed = ListFont(9);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text1"));
    auto* heading = new QLabel(StockMovementListHeading(), this);
    heading->setObjectName(QStringLiteral("Label3"));
    // Heading and list take the same font, so that the captions stand over the columns of the
    // rows.
    heading->setFont(fixed);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(fixed);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(StockCaption(dateCaption, m_date, this));
    top->addWidget(m_date);
    AddStockTypeOptions(this, m_options, top);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(heading);
    layout->addWidget(m_list);
    // Without the filter the focus changes of the field would not reach eventFilter, and leaving
    // the date would fill nothing.
    m_date->installEventFilter(this);
    m_date->setFocus();
}

// The cast holds because the constructor installs a QVBoxLayout as the window's layout; a change
// of layout there must be followed here.
QVBoxLayout* StockDateListWindow::columnLayout() const { return static_cast<QVBoxLayout*>(layout()); }

int StockDateListWindow::chosenOption() const { return CheckedStockOption(m_options); }

bool StockDateListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date) {
        if (IsFocusEnteredByMove(event)) {
            // The old rows go together with the old date, so the list does not show movements of a
            // date that is being retyped.
            m_date->setValue(DateMask);
            m_list->clear();
        } else if (IsFocusLeftByMove(event) && isVisible()) {
            // The fill may show a message or move the focus, so it is queued instead of run inside
            // the focus event. Visibility is tested again when it runs, since the window may have
            // been closed in between.
            QueueCheckOutsideWaits(this, [this] {
                if (isVisible()) fillFromDate();
            });
        }
    }
    // The filter only observes: the event still goes on to the base class and the field.
    return WorkWindow::eventFilter(watched, event);
}

// --- VISMOVM ----------------------------------------------------------------

VISMOVM::VISMOVM(QWidget* parent)
    : StockDateListWindow(QStringLiteral("Dalla data:"), parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("VISMOVM"));
    setWindowTitle(QStringLiteral("Movimenti di magazzino"));
    resize(900, 440);
    // A click on a type refills the list at once, with the date now in the field. The signal is
    // `clicked`, which setChecked does not emit, so checking "Tutti" during construction starts no
    // fill.
    for (QRadioButton* option : m_options)
        connect(option, &QRadioButton::clicked, this, [this] {
            m_list->clear();
            fillStockMovementList();
        });
}

void VISMOVM::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_date->setValue(DateMask);  // the field is entered as the window opens
    m_date->setFocus();
}

void VISMOVM::fillStockMovementList()
{
    // A refused date leaves an empty list and the focus back in the field. This return comes
    // before the wait cursor is set, so there is none to restore.
    if (!TakeListDate(m_date)) {
        m_list->clear();
        m_date->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Repainting is held back while rows are added, so a long list is drawn once at the end.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const ListedStockMovement& m :
         StockMovementsFrom(ConvertDateToKey(m_date->value()), StockListTypeCode(chosenOption())))
        m_list->addItem(StockMovementListLine(m));
    m_list->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

// --- ANNMOVM ----------------------------------------------------------------

ANNMOVM::ANNMOVM(QWidget* parent)
    : StockDateListWindow(QStringLiteral("Data:"), parent)
{
    setObjectName(QStringLiteral("ANNMOVM"));
    setWindowTitle(QStringLiteral("Annullamento movimenti di magazzino"));
    // In this mode each click switches one row on or off without touching the others.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* remove = new QPushButton(QStringLiteral("&Elimina"), this);
    remove->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    columnLayout()->addLayout(buttons);
    resize(960, 440);

    // Unlike VISMOVM, a change of type only empties the list here; it is filled again when the
    // date field is next entered and left. Rows of the former type cannot stay selected for
    // deletion.
    for (QRadioButton* option : m_options) connect(option, &QRadioButton::clicked, m_list, &QListWidget::clear);
    connect(remove, &QPushButton::clicked, this, &ANNMOVM::deleteSelectedStockMovements);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void ANNMOVM::firstShown()
{
    CentreOnScreen(this);
    m_date->setValue(DateMask);
    m_date->setFocus();
}

void ANNMOVM::fillDateList()
{
    // Emptied before the check, so a refused date leaves no rows that could be deleted.
    m_list->clear();
    if (!TakeListDate(m_date)) {
        m_date->setFocus();
        return;
    }
    m_list->setUpdatesEnabled(false);
    for (const ListedStockMovement& m :
         StockMovementsOfDate(ConvertDateToKey(m_date->value()), StockListTypeCode(chosenOption())))
        m_list->addItem(StockMovementDeletionLine(m));
    m_list->setUpdatesEnabled(true);
}

void ANNMOVM::deleteSelectedStockMovements()
{
    // Covers both an empty list and a list with nothing selected; the archive is not touched.
    if (m_list->count() == 0 || m_list->selectedItems().isEmpty()) {
        ShowMessage(QStringLiteral("Non ci sono movimenti da annullare"), MsgWarning, QString());
        return;
    }
    if (ShowMessage(QStringLiteral("Annullare i movimenti selezionati  ?"), MsgConfirmDefaultNo, QString()) != MsgYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Row numbers of the movements to take off the list, in ascending order. Rows are removed only
    // after the loop, so the numbers stay valid while it runs.
    std::vector<int> done;
    for (int i = 0; i < m_list->count(); ++i) {
        // The last eight characters of the row identify the movement for DeleteStockMovement, so
        // StockMovementDeletionLine must keep them at the end of its text.
        QListWidgetItem* item = m_list->item(i);
        if (!item->isSelected()) continue;
        // Each movement with its article in a group of its own: one that
        // fails (reported) stays listed and leaves the others.
        if (DeleteStockMovement(item->text().right(8)) != StockMovementDeletion::Failed) done.push_back(i);
    }
    m_list->setUpdatesEnabled(false);
    // From the last row to the first: with rows 2 and 5 done, taking 5 leaves 2 in place, while
    // taking 2 first would turn 5 into 4. takeItem hands the item over to the caller, hence the
    // delete.
    for (auto it = done.rbegin(); it != done.rend(); ++it) delete m_list->takeItem(*it);
    m_list->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

// --- SITMAG -----------------------------------------------------------------

SITMAG::SITMAG(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("SITMAG"));
    setWindowTitle(QStringLiteral("Stampa magazzino ad una determinata data"));
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text1"));
    m_category = new QLineEdit(this);
    m_category->setObjectName(QStringLiteral("text2"));
    m_free1 = new QLineEdit(this);
    m_free1->setObjectName(QStringLiteral("text3"));
    m_free2 = new QLineEdit(this);
    m_free2->setObjectName(QStringLiteral("text4"));
    m_preview = new QCheckBox(QStringLiteral("Anteprima"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // The call sets `ok` and `cancel`, which are connected further down.
    auto* buttons = NewOkCancelRow(this, ok, cancel);

    auto* grid = new QGridLayout;
    grid->addWidget(StockCaption(QStringLiteral("Fino alla data:"), m_date, this), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(StockCaption(QStringLiteral("Categoria:"), m_category, this), 1, 0);
    grid->addWidget(m_category, 1, 1);
    grid->addWidget(StockCaption(QStringLiteral("Campo libero 1:"), m_free1, this), 2, 0);
    grid->addWidget(m_free1, 2, 1);
    grid->addWidget(StockCaption(QStringLiteral("Campo libero 2:"), m_free2, this), 3, 0);
    grid->addWidget(m_free2, 3, 1);
    grid->addWidget(m_preview, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    resize(420, 260);

    connect(ok, &QPushButton::clicked, this, &SITMAG::printStockAtDate);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_date->installEventFilter(this);
    m_date->setFocus();
}

void SITMAG::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_date->setValue(DateMask);
    m_date->setFocus();
}

bool SITMAG::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date) {
        if (IsFocusEnteredByMove(event)) {
            m_date->setValue(DateMask);
        } else if (IsFocusLeftByMove(event) && isVisible()) {
            // Queued for the same reason as in StockDateListWindow, but here leaving the field
            // only checks the date; the computation waits for "OK".
            QueueCheckOutsideWaits(this, [this] {
                if (isVisible() && !TakeListDate(m_date)) m_date->setFocus();
            });
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void SITMAG::printStockAtDate()
{
    // A date never checked (the button pressed from the field) is checked
    // here: the report never runs on a date that is no date of the year.
    if (!TakeListDate(m_date)) {
        m_date->setFocus();
        return;
    }
    // The 2 added keeps the length above zero even with no articles; a Qt bar whose range is 0 to
    // 0 shows a busy animation instead of progress.
    m_progress->setMaximum(CountArticles() + 2);
    m_progress->setValue(0);
    int read = 0;
    // Declared outside the block, because the rows must outlive the two guards that end with it.
    std::vector<StockAtDateRow> rows;
    {
        // The walk over the movements: the window alive, its bar moving.
        AliveWhileWorking alive;
        // Ends with the block, so the buttons work again before the print or its preview starts.
        ButtonsDisabledWhileWorking disabled(this);
        rows = ComputeStockAtDate(ConvertDateToKey(m_date->value()),
                                  {m_category->text(), m_free1->text(), m_free2->text()}, [&] {
                                      // The count stops at the bar's maximum, and further calls
                                      // only keep the window alive.
                                      if (read < m_progress->maximum()) m_progress->setValue(++read);
                                      StayAlive();
                                  });
    }
    PrintStockAtDate(m_date->value(), rows, m_preview->isChecked());
    m_progress->setValue(0);
}

// --- RICMAG -----------------------------------------------------------------

RICMAG::RICMAG(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("RICMAG"));
    setWindowTitle(QStringLiteral("Ricostruzione progressivi del piano dei magazzino"));
    auto* label = new QLabel(QStringLiteral("Ricostruzione dei progressivi del magazzino"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    resize(420, 140);
    connect(ok, &QPushButton::clicked, this, &RICMAG::rebuild);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    ok->setFocus();
}

void RICMAG::firstShown()
{
    CentreOnScreen(this);
}

void RICMAG::rebuild()
{
    // The totals are rebuilt from a walk over the whole year: no other
    // workstation may move stock or register documents of the year meanwhile.
    CompanyUseAlone alone({{CompanyCode, WorkingYear}});
    // When the exclusive use is refused the method returns with no total touched and the window
    // still open for another try.
    if (!GrantedOrShown(alone))
        return;
    // Held in optionals so that both guards can be ended by reset before the messages below, while
    // `result` stays in scope.
    std::optional<AliveWhileWorking> alive(std::in_place);  // hourglass, the window alive, no input
    std::optional<ButtonsDisabledWhileWorking> disabled(std::in_place, this);  // "OK" and "Annulla" take no click
    // The number of the last movement, twice, as the bar's length.
    const ArchiveRead<CounterRecord> counter = CounterByName(HandlePr, QStringLiteral("mm"));
    // A last number of 350 gives a length of 700. It is only an estimate of movements plus
    // documents; without a counter, or with 0, the bar keeps the maximum it had.
    if (counter.found() && counter.record->Value != 0) m_progress->setMaximum(2 * counter.record->Value);
    const StockRebuildResult result = RebuildArticleTotals([this](int count) {
        // The count may pass the estimate; the bar then stays where it is while the work goes on.
        if (count <= m_progress->maximum()) m_progress->setValue(count);
        StayAlive();
    });
    // Input must be back before the loop below, whose messages wait for an answer.
    alive.reset();
    disabled.reset();
    alone.Release();  // the work is done: the others may come in while the outcome is read
    // The list holds one entry per occurrence, so a code named by three movements is shown three
    // times.
    for (const QString& code : result.missing) {
        Beep();
        ShowMessage(QStringLiteral("Non è stato trovato l'articolo ") + code, MsgWarning, QStringLiteral("Errore"));
    }
    // Reached after a failed rebuild too, which RebuildArticleTotals has already reported itself.
    close();
}
