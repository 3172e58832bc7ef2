/*
 * Builds and runs three windows that find a fixed asset by the description typed in a pick field,
 * then show it, delete it or let its depreciation plan be edited by hand. Each window filters the
 * pick field's events, so leaving the field starts the lookup, while deleting and storing wait for
 * a button. The manual plan window also remembers the number, description and record it loaded;
 * registra stores only against these, and entering the pick field again discards the plan. Plans
 * pass through the grid whole: a method takes a copy, changes it and sets it back.
 */
#include "assets/AssetOtherWindows.h"

#include "archive/Archives.h"
#include "assets/AssetSaves.h"
#include "assets/AssetSearchList.h"
#include "assets/FixedAssetArchive.h"
#include "assets/PlanGrid.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace asset_other_windows {
namespace {

QLineEdit* NewPickField(QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QStringLiteral("text17"));
    f->setMaxLength(30);
    return f;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The cast holds only for focus events, so callers must test the event type first, as the order of
// the && conditions in the eventFilter methods does.
bool LeftByOperator(QEvent* event) { return IsFocusMove(static_cast<QFocusEvent*>(event)); }

}  // namespace
}  // namespace asset_other_windows

using namespace asset_other_windows;

// ---------------------------------------------------------------- VISBENE

VISBENE::VISBENE(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VISBENE"));
    setWindowTitle(QStringLiteral("Bene ammortizzabile"));
    setPlacement(WindowTop::Twips(1).AtLeft(1));
    // The window has no buttons of its own, so Escape is set up to close it.
    setClosesOnEscape(true);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->setVerticalSpacing(1);
    outer->addLayout(top);

    m_pick = NewPickField(this);
    auto* pickLabel = new QLabel(QStringLiteral("Bene ammortizzabile"), this);
    pickLabel->setBuddy(m_pick);
    top->addWidget(pickLabel, 0, 0);
    top->addWidget(m_pick, 1, 0, 1, 2);
    m_disposed = new QLabel(this);
    m_disposed->setObjectName(QStringLiteral("Label300"));
    m_disposed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_disposed->font();
    bold.setBold(true);
    m_disposed->setFont(bold);
    top->addWidget(m_disposed, 0, 3);

    // caption, row, column, span
    const struct {
        const char* caption;
        int row, column, span;
    } cells[10] = {{"Descrizione", 1, 0, 2},         {"Categoria", 2, 0, 2},         {"Classe", 2, 2, 2},
                   {"Data", 3, 0, 1},                {"Documento", 3, 1, 1},         {"Importo", 3, 2, 1},
                   {"Importo già ammort.", 4, 0, 1}, {"Importo da ammort.", 4, 1, 1}, {"%", 4, 2, 1},
                   {"Note", 5, 0, 3}};
    // The order of cells is also the order of m_values and of texts in showAsset. An entry moved
    // in one must move in the other, or a value appears under the wrong caption. The object names
    // count from 1 with two digits: i = 0 gives Label101 and i = 9 gives Label110.
    for (int i = 0; i < 10; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(cells[i].caption), this);
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("Label1%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        value->setFrameShape(QFrame::Box);
        value->setFont(ListFont(10));
        value->setMinimumHeight(20);
        // Indexes 5 to 8 are the three amounts and the percentage.
        if (i >= 5 && i <= 8) value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_values[size_t(i)] = value;
        // Each cell takes two grid rows, the caption above its value: "Importo" has row 3, so its
        // caption is on grid row 6 and its value on row 7. Cell rows start at 1 because grid rows
        // 0 and 1 hold the pick field.
        top->addWidget(caption, cells[i].row * 2, cells[i].column, 1, cells[i].span);
        top->addWidget(value, cells[i].row * 2 + 1, cells[i].column, 1, cells[i].span);
    }
    m_halved = new QLabel(this);
    m_halved->setObjectName(QStringLiteral("Label200"));
    // Row 9 is the value row of cell row 4 (4 * 2 + 1), where column 3 is free beside the
    // percentage.
    top->addWidget(m_halved, 9, 3);
    for (int c = 0; c < 4; ++c) top->setColumnStretch(c, 1);

    m_grid = new PlanGrid(this);
    m_grid->setEditableColumns({}, {});
    outer->addWidget(m_grid, 1);

    InstallAssetSearchKey(m_pick, [this] { showAsset(); });
    m_pick->installEventFilter(this);
    resize(1000, 560);
}

void VISBENE::firstShown() { m_pick->setFocus(); }

// Leaving the pick field shows the asset, except while the window closes or when IsFocusMove does
// not accept the focus change. The event still goes on to WorkWindow.
bool VISBENE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pick && event->type() == QEvent::FocusOut && !closing() && LeftByOperator(event)) showAsset();
    return WorkWindow::eventFilter(watched, event);
}

// Fills the window from the asset named in the pick field. When none is found it returns before
// touching a label, so the asset shown earlier stays on screen.
void VISBENE::showAsset()
{
    const ArchiveRead<FixedAssetRecord> read = AssetNamedInField(m_pick);
    if (!read.found()) return;
    const FixedAssetRecord& r = *read.record;
    // This label and m_halved get an empty text when their flag is not 1, so a note about the
    // previous asset does not stay beside the new one.
    m_disposed->setText(r.Disposed == 1 ? QStringLiteral("Bene dismesso") : QString());
    const QString amountMask = QStringLiteral("###,###,##0.00");
    const QString texts[10] = {QString::fromStdString(r.Description), QString::fromStdString(r.Category),
                               QString::fromStdString(r.AssetClass),  QString::fromStdString(r.PurchaseDate),
                               QString::fromStdString(r.DocumentRef), Format(r.Amount, amountMask),
                               Format(r.AlreadyDepreciated, amountMask), Format(r.AmountToDepreciate, amountMask),
                               Format(r.RatePercent, QStringLiteral("#0.00")), QString::fromStdString(r.Notes)};
    for (int i = 0; i < 10; ++i) m_values[size_t(i)]->setText(texts[i]);
    m_halved->setText(r.FirstYearHalved == 1 ? QStringLiteral("Riduzione 50% primo anno") : QString());
    m_grid->setCaption(r.ManualPlan == 1 ? QStringLiteral("Piano ammortamento (registrato manualmente)")
                                         : QStringLiteral("Piano ammortamento"));
    const DepreciationPlan plan = PlanFromRecord(r);
    std::vector<bool> registered;
    // One flag for each plan row, counted by the plan and not by the record's array: a plan of 5
    // rows reads PlanRegistered[0] to PlanRegistered[4].
    for (std::size_t i = 0; i < plan.size(); ++i) registered.push_back(r.PlanRegistered[i] == 1);
    m_grid->setRegistered(registered);
    m_grid->setPlan(plan);
    // Only the field is emptied, ready for the next description; the values stay to be read.
    m_pick->clear();
}

// ---------------------------------------------------------------- ANNBENE

ANNBENE::ANNBENE(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ANNBENE"));
    setWindowTitle(QStringLiteral("Annullamento bene ammortizzabile"));
    setPlacement(WindowTop::ScreenCentre());
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Bene ammortizzabile"), this);
    label->setObjectName(QStringLiteral("Label11"));
    m_pick = NewPickField(this);
    label->setBuddy(m_pick);
    layout->addWidget(label);
    layout->addWidget(m_pick);
    auto* remove = NewButton(QStringLiteral("&Elimina"), "command1", this);
    auto* cancel = NewButton(QStringLiteral("&Annulla"), "command2", this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(remove);
    row->addWidget(cancel);
    layout->addLayout(row);
    setCancelButton(cancel);
    connect(remove, &QPushButton::clicked, this, [this] { elimina(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    InstallAssetSearchKey(m_pick);
    m_pick->installEventFilter(this);
    resize(380, 110);
}

void ANNBENE::firstShown() { m_pick->setFocus(); }

// An unknown description beeps and brings the focus back, while an empty field may be left. This
// is an early check only: elimina does not use its result and deletes by the text it then finds in
// the field.
bool ANNBENE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pick && event->type() == QEvent::FocusOut && !closing() && LeftByOperator(event)) {
        ClearHelpLine();
        if (!m_pick->text().isEmpty()) {
            OpenBa();
            const bool found = AssetByDescription(HandleBa, m_pick->text()).found();
            // Only the yes or no is kept from the lookup, so ba can be closed before the focus
            // moves and further events run.
            CloseBa();
            if (!found) {
                Beep();
                m_pick->setFocus();
            }
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// An empty field ends the method silently, and any answer other than MsgYes leaves the asset in
// place. The field is cleared only after the deletion went through.
void ANNBENE::elimina()
{
    if (m_pick->text().isEmpty()) return;
    if (ShowMessage(QStringLiteral("Il bene ammortizzabile sarà cancellato definitivamente e non potrà essere "
                                   "recuperato. Confermare l'operazione?"),
                    MsgConfirmDefaultNo, QString()) != MsgYes)
        return;
    // A failed find or delete is reported and keeps the description typed.
    if (!DeleteAssetByDescription(m_pick->text()).stored()) {
        m_pick->setFocus();
        return;
    }
    m_pick->clear();
    m_pick->setFocus();
}

// ---------------------------------------------------------------- PIANOBENE

PIANOBENE::PIANOBENE(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("PIANOBENE"));
    setWindowTitle(QStringLiteral("Registrazione manuale piano ammortamento"));
    setPlacement(WindowTop::Fraction(8).AtLeft(1));
    auto* outer = new QVBoxLayout(this);
    auto* pickLabel = new QLabel(QStringLiteral("Bene ammortizzabile"), this);
    m_pick = NewPickField(this);
    pickLabel->setBuddy(m_pick);
    auto* top = new QHBoxLayout;
    top->addWidget(pickLabel);
    top->addWidget(m_pick, 1);
    auto* notice = new QLabel(QStringLiteral("La responsabilità dei calcoli è completamente demandata all'utente"), this);
    notice->setObjectName(QStringLiteral("Label1"));
    top->addWidget(notice, 1);
    outer->addLayout(top);

    m_grid = new PlanGrid(this);
    // Columns 2, 3, 4, 7 and 10 take input; an edit in any of them but 10 makes cellEdited
    // recompute the row.
    m_grid->setEditableColumns({2, 3, 4, 7, 10}, {3, 4, 7});
    m_grid->setRegisteredRowRule(PlanGrid::RegisteredRows::Locked);
    outer->addWidget(m_grid, 1);

    auto* append = NewButton(QStringLiteral("&Inserisci riga"), "Command1", this);
    auto* remove = NewButton(QStringLiteral("&Elimina riga"), "Command4", this);
    auto* save = NewButton(QStringLiteral("&Registra"), "command2", this);
    auto* cancel = NewButton(QStringLiteral("&Annulla"), "Command3", this);
    auto* row = new QHBoxLayout;
    row->addWidget(append);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(save);
    row->addWidget(cancel);
    outer->addLayout(row);
    setCancelButton(cancel);
    connect(append, &QPushButton::clicked, this, [this] { appendRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeRow(); });
    connect(save, &QPushButton::clicked, this, [this] { registra(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    // Recomputes just the edited row and sets the whole plan back, so that the row's new figures
    // show. The other rows are not recomputed, and an edit in column 10 leaves the figures as they
    // are.
    m_grid->cellEdited = [this](int r, int c) {
        if (c == 10) return;
        DepreciationPlan plan = m_grid->plan();
        // A row number outside the plan must stop here, because the indexing below does not check
        // it.
        if (r < 0 || r >= int(plan.size())) return;
        RecomputeManualRow(plan[size_t(r)]);
        m_grid->setPlan(plan);
        m_grid->focusGrid();
    };
    InstallAssetSearchKey(m_pick);
    m_pick->installEventFilter(this);
    SetNumericField(this);
    resize(1000, 560);
}

// The focus reaching the field also runs showEmptyPlan through eventFilter, so the window opens
// without a plan.
void PIANOBENE::firstShown() { m_pick->setFocus(); }

// Empties the grid and marks nothing as loaded; with m_loadedNumber empty, registra refuses to
// store. m_loaded keeps the old record, which is not read again until showPlanOf replaces it.
void PIANOBENE::showEmptyPlan()
{
    m_grid->setRegistered({});
    m_grid->setPlan({});
    m_loadedNumber.clear();
    m_loadedDescription.clear();
}

// Entering the field empties the window whatever the focus reason, while leaving it loads only on
// a move that IsFocusMove accepts. A description that is not found therefore leaves the grid empty
// instead of showing the former asset's plan.
bool PIANOBENE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pick) {
        // Going back to the description discards the plan shown.
        if (event->type() == QEvent::FocusIn) showEmptyPlan();
        else if (event->type() == QEvent::FocusOut && !closing() && LeftByOperator(event)) loadAsset();
    }
    return WorkWindow::eventFilter(watched, event);
}

void PIANOBENE::loadAsset()
{
    const ArchiveRead<FixedAssetRecord> read = AssetNamedInField(m_pick);
    if (!read.found()) return;
    const FixedAssetRecord& r = *read.record;
    // The return comes before showPlanOf, so a disposed asset never becomes the loaded one that
    // registra would store to.
    if (r.Disposed == 1) {
        Beep();
        ShowMessage(QStringLiteral("Bene già dismesso"), MsgWarning, QString());
        return;
    }
    showPlanOf(QString::fromStdString(read.key), r);
}

// Replaces the grid, number, description and record together, so that the next registra starts
// from the asset on screen. It serves loadAsset and also registra, which passes m_loadedNumber
// itself as the number; assigning a QString to itself changes nothing.
void PIANOBENE::showPlanOf(const QString& number, const FixedAssetRecord& r)
{
    const DepreciationPlan plan = PlanFromRecord(r);
    std::vector<bool> registered;
    for (std::size_t i = 0; i < plan.size(); ++i) registered.push_back(r.PlanRegistered[i] == 1);
    m_grid->setRegistered(registered);
    m_grid->setPlan(plan);
    m_loadedNumber = number;
    m_loadedDescription = QString::fromStdString(r.Description);
    m_loaded = r;
}

// Adds a row derived from the last one. An empty plan has no row to start from, and calling back()
// on it would be undefined, so nothing happens then.
void PIANOBENE::appendRow()
{
    DepreciationPlan plan = m_grid->plan();
    if (plan.empty()) return;
    // The test is >= because it runs before the row is added: a plan already at kPlanRows would go
    // one over.
    if (plan.size() >= static_cast<std::size_t>(FixedAssetRecord::kPlanRows)) {
        Beep();
        ShowMessage(QStringLiteral("Il piano di ammortamento non può avere più di %1 righe.")
                        .arg(FixedAssetRecord::kPlanRows),
                    MsgWarning, QString());
        return;
    }
    plan.push_back(NextManualRow(plan.back()));
    m_grid->setPlan(plan);
    // The new row's index is the size less one: when 5 rows become 6, row 5 is made current, at
    // column 2, the first editable one.
    m_grid->setCurrentCell(int(plan.size()) - 1, 2);
    m_grid->focusGrid();
}

// Takes away the last row, whichever cell is current. A single remaining row is kept, with a beep,
// since appendRow needs one to derive the next from.
void PIANOBENE::removeRow()
{
    DepreciationPlan plan = m_grid->plan();
    if (plan.size() <= 1) {
        Beep();
        return;
    }
    plan.pop_back();
    m_grid->setPlan(plan);
    m_grid->focusGrid();
}

// Hands over the plan on screen together with the record as it was loaded, then follows the
// outcome. Kept reloads the window from save.kept, Refused beeps and shows the message if there is
// one, and only a stored plan clears the window.
void PIANOBENE::registra()
{
    if (m_pick->text().isEmpty()) return;
    // Only a plan loaded for the description shown is stored.
    if (m_loadedNumber.isEmpty() || m_pick->text() != m_loadedDescription) {
        Beep();
        // When the focus was elsewhere, this also empties the grid through eventFilter, so the
        // asset has to be loaded again.
        m_pick->setFocus();
        return;
    }
    const AssetSave save = StoreManualPlan(m_grid->plan(), m_loadedNumber, m_loaded, AskOverwriteChangedElsewhere);
    if (save.outcome == AssetSave::Outcome::Kept) {
        // What the other workstation stored, shown for the operator to see.
        showPlanOf(m_loadedNumber, save.kept);
        m_grid->focusGrid();
        return;
    }
    if (save.outcome == AssetSave::Outcome::Refused) {
        Beep();
        if (!save.message.isEmpty()) ShowMessage(save.message, MsgWarning, save.title);
        return;
    }
    if (!save.stored()) return;  // reported; the plan stays for another try
    m_pick->clear();
    m_pick->setFocus();  // empties the grid
}
