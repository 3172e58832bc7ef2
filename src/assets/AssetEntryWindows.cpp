/*
 * Lets the operator enter a new asset or change a stored one, together with its depreciation plan.
 * AssetEntryWindow builds the fields and the plan grid and gathers them in form(); computePlan
 * fills the grid from the amounts, and planEdited adjusts the plan after an edit in a cell.
 * REGBENE sends the form to RegisterAsset. VARBENE first loads an asset through loadAsset and
 * showAsset, then sends the form to ChangeAsset along with the number and record as loaded.
 * showSave displays a refusal and tells whether the asset was stored, and only then are the fields
 * cleared.
 */
#include "assets/AssetEntryWindows.h"

#include "archive/Archives.h"
#include "assets/AssetSearchList.h"
#include "assets/FixedAssetArchive.h"
#include "assets/PlanGrid.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace asset_entry_windows {
namespace {

void Warn(const QString& text, const QString& title = QString())
{
    Beep();
    ShowMessage(text, MsgWarning, title);
}

QLineEdit* NewText(QWidget* parent, const char* name, int maxLength)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setMaxLength(maxLength);
    return f;
}

// The amounts of an asset: up to 99.999.999.999.
constexpr int kAssetAmountDigits = 11;

AmountField* NewAmount(QWidget* parent, const char* name, int wholeDigits)
{
    auto* f = new AmountField(parent);
    f->setObjectName(QLatin1String(name));
    f->setWholeDigits(wholeDigits);
    return f;
}

// A caption above its field in cell (row, column) of `grid`.
void Place(QGridLayout* grid, int row, int column, const QString& caption, QWidget* field, int span = 1)
{
    // Each logical row takes two grid rows: row 3 puts its caption in grid row 6 and its field in
    // 7. Widgets added without Place have to follow the same reckoning.
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row * 2, column, 1, span);
    grid->addWidget(field, row * 2 + 1, column, 1, span);
}

double AmountOf(const AmountField* f) { return f->amount().ToDouble(); }

}  // namespace
}  // namespace asset_entry_windows

using namespace asset_entry_windows;

// ---------------------------------------------------------------- shared

AssetEntryWindow::AssetEntryWindow(bool registration, QWidget* parent)
    : WorkWindow(parent), m_registration(registration)
{
    setPlacement(WindowTop::Twips(1).AtLeft(1));
    auto* outer = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(1);
    outer->addLayout(fields);

    // Counts logical rows. Fields sharing a row use it unchanged and the last of them moves it on,
    // so the change window's extra row shifts all that follows by one.
    int row = 0;
    if (!registration) {
        m_pick = NewText(this, "text17", 30);
        Place(fields, row++, 0, QStringLiteral("Bene ammortizzabile"), m_pick, 3);
    }
    m_description = NewText(this, "Text1", 30);
    Place(fields, row++, 0, QStringLiteral("Descrizione"), m_description, 3);
    m_category = NewText(this, "text2", 30);
    m_class = NewText(this, "text3", 30);
    Place(fields, row, 0, QStringLiteral("Categoria"), m_category, 2);
    Place(fields, row++, 2, QStringLiteral("Classe"), m_class, 2);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text4"));
    m_document = NewText(this, "text5", 18);
    m_amount = NewAmount(this, "text6", kAssetAmountDigits);
    Place(fields, row, 0, QStringLiteral("Data"), m_date);
    Place(fields, row, 1, QStringLiteral("Documento"), m_document);
    Place(fields, row++, 2, QStringLiteral("Importo"), m_amount);
    m_already = NewAmount(this, "text7", kAssetAmountDigits);
    m_toDepreciate = NewAmount(this, "text8", kAssetAmountDigits);
    QPalette grey = m_toDepreciate->palette();
    grey.setColor(QPalette::Base, QColor(224, 224, 224));
    m_toDepreciate->setPalette(grey);
    // Three whole digits would let 999 through; AssetRateRefusal tests the value when the field is
    // left.
    m_rate = NewAmount(this, "text9", 3);  // at most 100
    Place(fields, row, 0, QStringLiteral("Importo già ammort."), m_already);
    Place(fields, row, 1, QStringLiteral("Importo da ammort."), m_toDepreciate);
    Place(fields, row, 2, QStringLiteral("%"), m_rate);
    m_halved = new QCheckBox(QStringLiteral("Riduzione 50% primo anno"), this);
    m_halved->setObjectName(QStringLiteral("Check1"));
    m_halved->setChecked(registration);
    fields->addWidget(m_halved, row * 2, 3);
    if (registration) {
        m_full = new QCheckBox(QStringLiteral("Già ammortizzato al 100%"), this);
        m_full->setObjectName(QStringLiteral("Check20"));
        fields->addWidget(m_full, row * 2 + 1, 3);
    }
    ++row;
    m_notes = NewText(this, "text10", 64);
    Place(fields, row, 0, QStringLiteral("Note"), m_notes, 3);
    m_plan = new QPushButton(QStringLiteral("&Pianifica"), this);
    m_plan->setObjectName(QStringLiteral("command1"));
    fields->addWidget(m_plan, row * 2 + 1, 3);
    for (int c = 0; c < 4; ++c) fields->setColumnStretch(c, 1);

    m_grid = new PlanGrid(this);
    // planEdited relies on these numbers: 4 is the rate adjustment, 7 the accelerated rate, and an
    // edit in 10 leaves the figures alone.
    m_grid->setEditableColumns({4, 7, 10}, {4, 7});
    m_grid->setRegisteredRowRule(registration ? PlanGrid::RegisteredRows::Editable : PlanGrid::RegisteredRows::NoteOnly);
    outer->addWidget(m_grid, 1);

    m_save = new QPushButton(QStringLiteral("&Registra"), this);
    m_save->setObjectName(QStringLiteral("command2"));
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("command3"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    outer->addLayout(buttons);
    setCancelButton(m_cancel);

    connect(m_plan, &QPushButton::clicked, this, [this] { computePlan(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    m_grid->cellEdited = [this](int r, int c) { planEdited(r, c); };
    // Without the casts the braced list would mix pointer types and not compile. The derived
    // windows' own filters see these events first.
    for (QWidget* w : {static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_date),
                       static_cast<QWidget*>(m_amount), static_cast<QWidget*>(m_already),
                       static_cast<QWidget*>(m_rate)})
        w->installEventFilter(this);
    SetNumericField(this);
    resize(1000, 590);
}

void AssetEntryWindow::firstShown() { m_description->setFocus(); }

void AssetEntryWindow::keyPressEvent(QKeyEvent* event) { WorkWindow::keyPressEvent(event); }

// Reads the plan back from the grid, so edits made there by hand go into the save.
AssetForm AssetEntryWindow::form() const
{
    AssetForm f;
    f.description = m_description->text();
    f.category = m_category->text();
    f.assetClass = m_class->text();
    f.purchaseDate = m_date->value();
    f.documentRef = m_document->text();
    f.notes = m_notes->text();
    f.amount = AmountOf(m_amount);
    f.alreadyDepreciated = AmountOf(m_already);
    f.amountToDepreciate = AmountOf(m_toDepreciate);
    f.rate = AmountOf(m_rate);
    f.firstYearHalved = m_halved->isChecked();
    f.fullyDepreciated = m_full && m_full->isChecked();
    f.plan = m_grid->plan();
    return f;
}

// Works from both amounts whichever was left, and replaces what m_toDepreciate held: 10.000 with
// 4.000 already depreciated gives 6.000.
void AssetEntryWindow::amountsLeft()
{
    m_toDepreciate->setAmount(m_amount->amount() - m_already->amount());
    if (m_already->amount() < Currency()) m_already->setAmount(Currency());
}

// Does nothing on a lost focus while the window is closing, so that closing with a wrong date or
// rate brings up no warning and does not pull the focus back.
bool AssetEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == m_date) {
        m_date->setValue(DateMask);
    } else if (event->type() == QEvent::FocusOut && !closing() && IsFocusMove(static_cast<QFocusEvent*>(event))) {
        if (watched == m_date) {
            if (DateField::IsUntouched(m_date->value())) m_date->setValue(Today);
            if (!CheckDate(m_date->value())) m_date->setFocus();
        } else if (watched == m_amount || watched == m_already) {
            amountsLeft();
        } else if (watched == m_rate && !m_rate->text().trimmed().isEmpty()) {
            if (auto refused = AssetRateRefusal(AmountOf(m_rate))) {
                Warn(*refused);
                m_rate->setFocus();
            }
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// Checks first, asks next and replaces the plan last, so a refusal or a no leaves the grid as it
// was. The new plan takes the place of the whole old one, hand edits included.
void AssetEntryWindow::computePlan()
{
    const AssetForm f = form();
    if (m_registration) {
        // Taken from the two source fields, not from m_toDepreciate. An amount of 5.000 with 5.000
        // already depreciated stops at the zero warning, and 5.000 with 6.000 at the negative one.
        const Currency difference = m_amount->amount() - m_already->amount();
        if (difference < Currency()) return Warn(QStringLiteral("Importo da ammortizzare negativo"));
        if (difference.IsZero()) return Warn(QStringLiteral("Importo da ammortizzare uguale a zero"));
    }
    if (f.rate == 0 || f.amountToDepreciate == 0) return Beep();
    if (!CheckDate(m_date->value())) {
        m_date->setFocus();
        return;
    }
    if (!confirmRecompute()) return;
    // The year is the last four characters, so 15/03/2024 gives 2024. This must follow CheckDate,
    // as toInt gives 0 for text that is no number.
    const int year = m_date->value().right(4).toInt();
    m_grid->setPlan(ComputeDepreciationPlan(f.amountToDepreciate, f.rate, year, f.firstYearHalved));
    m_grid->setCurrentCell(0, 4);
    m_grid->focusGrid();
}

void AssetEntryWindow::planEdited(int row, int column)
{
    if (column == 10) return;
    DepreciationPlan plan = m_grid->plan();
    const double rate = AmountOf(m_rate);
    if (column == 4) ApplyRateAdjustment(plan, row, rate);
    else if (column == 7) ApplyAcceleratedRate(plan, row, rate);
    m_grid->setPlan(plan);
    // Only a warning: the edited plan stays in the grid. With 6.000 to depreciate, a total of
    // 6.500 warns and one of exactly 6.000 does not.
    if (m_registration && PlanTotal(plan) > m_toDepreciate->amount())
        Warn(QStringLiteral("Il totale delle quote annuali è maggiore all'importo da ammortizzare"),
             QStringLiteral("Attenzione"));
    m_grid->focusGrid();
}

void AssetEntryWindow::clearFields()
{
    for (QLineEdit* f : {m_description, m_category, m_class, m_document, m_notes}) f->clear();
    m_date->setValue(QString());
    for (AmountField* f : {m_amount, m_already, m_toDepreciate, m_rate}) f->clear();
    m_grid->setPlan({});
}

bool AssetEntryWindow::showSave(const AssetSave& save)
{
    // The beep and the message are independent of each other. If both focus flags are set, the
    // date gets the focus, being last. Other outcomes show nothing and only pass on stored().
    if (save.outcome == AssetSave::Outcome::Refused) {
        if (save.beep) Beep();
        if (!save.message.isEmpty()) ShowMessage(save.message, MsgWarning, save.title);
        if (save.focusDescription) m_description->setFocus();
        if (save.focusDate) m_date->setFocus();
    }
    return save.stored();
}

// ---------------------------------------------------------------- REGBENE

REGBENE::REGBENE(QWidget* parent) : AssetEntryWindow(true, parent)
{
    setObjectName(QStringLiteral("REGBENE"));
    setWindowTitle(QStringLiteral("Registrazione bene ammortizzabile"));
    connect(m_save, &QPushButton::clicked, this, [this] { registra(); });
}

// A description already taken sends the focus back, but the text stays for the operator to
// correct. The base filter runs afterwards for the fields common to both windows.
bool REGBENE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_description && event->type() == QEvent::FocusOut && !closing() &&
        IsFocusMove(static_cast<QFocusEvent*>(event)) && AssetDescriptionTaken(m_description->text())) {
        Warn(AssetDescriptionTakenMessage());
        m_description->setFocus();
    }
    return AssetEntryWindow::eventFilter(watched, event);
}

void REGBENE::registra()
{
    // The save keeps the operator's fields unless the asset was stored.
    if (!showSave(RegisterAsset(form()))) return;
    clearFields();
    m_description->setFocus();
}

// ---------------------------------------------------------------- VARBENE

VARBENE::VARBENE(QWidget* parent) : AssetEntryWindow(false, parent)
{
    setObjectName(QStringLiteral("VARBENE"));
    setWindowTitle(QStringLiteral("Variazione bene ammortizzabile"));
    InstallAssetSearchKey(m_pick);
    m_pick->installEventFilter(this);
    connect(m_save, &QPushButton::clicked, this, [this] { registra(); });
}

void VARBENE::firstShown() { m_pick->setFocus(); }

bool VARBENE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pick && event->type() == QEvent::FocusOut && !closing() &&
        IsFocusMove(static_cast<QFocusEvent*>(event)))
        loadAsset();
    return AssetEntryWindow::eventFilter(watched, event);
}

// Recomputing would overwrite the plan shown, so any answer but yes keeps it.
bool VARBENE::confirmRecompute()
{
    return ShowMessage(QStringLiteral("Ricalcolare il piano di ammortamento?"), MsgConfirmDefaultNo, QString()) ==
           MsgYes;
}

// An asset not found or already disposed of leaves the window and the loaded number as they were,
// so what was loaded before can still be saved. The pick field is emptied only after a successful
// load.
void VARBENE::loadAsset()
{
    const ArchiveRead<FixedAssetRecord> read = AssetNamedInField(m_pick);
    if (!read.found()) return;
    const FixedAssetRecord& r = *read.record;
    if (r.Disposed == 1) {
        Warn(QStringLiteral("Bene già dismesso"));
        return;
    }
    showAsset(QString::fromStdString(read.key), r);
    m_pick->clear();
}

// Keeps the number and record as read beside the fields, because registra hands both to
// ChangeAsset with the form. Filling the fields without renewing these would pair the form with
// another asset's record.
void VARBENE::showAsset(const QString& number, const FixedAssetRecord& r)
{
    m_loadedNumber = number;
    m_loadedDescription = QString::fromStdString(r.Description);
    m_loaded = r;
    m_description->setText(m_loadedDescription);
    m_category->setText(QString::fromStdString(r.Category));
    m_class->setText(QString::fromStdString(r.AssetClass));
    m_date->setValue(QString::fromStdString(r.PurchaseDate));
    m_document->setText(QString::fromStdString(r.DocumentRef));
    m_amount->setAmount(Currency::FromDouble(r.Amount));
    m_already->setAmount(Currency::FromDouble(r.AlreadyDepreciated));
    m_toDepreciate->setAmount(Currency::FromDouble(r.AmountToDepreciate));
    m_rate->setAmount(Currency::FromDouble(r.RatePercent));
    m_notes->setText(QString::fromStdString(r.Notes));
    m_halved->setChecked(r.FirstYearHalved == 1);
    m_grid->setCaption(r.ManualPlan == 1 ? QStringLiteral("Piano ammortamento (registrato manualmente)")
                                         : QStringLiteral("Piano ammortamento"));
    const DepreciationPlan plan = PlanFromRecord(r);
    std::vector<bool> registered;
    bool any = false;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // The flags run parallel to the plan's rows. One registered row is enough to set `any`:
        // five rows with only the first registered give true and four times false.
        registered.push_back(r.PlanRegistered[i] == 1);
        any = any || registered.back();
    }
    m_grid->setRegistered(registered);
    m_grid->setPlan(plan);
    // A recompute would replace registered rows too, so one of them locks the button. It is set
    // both ways, as an asset shown earlier may have disabled it.
    m_plan->setEnabled(!any);
}

void VARBENE::registra()
{
    const AssetSave save = ChangeAsset(form(), m_loadedNumber, m_loaded, AskOverwriteChangedElsewhere);
    // Handled before showSave, since the fields must show the stored record instead of being left
    // or cleared. showAsset also makes that record the one handed to ChangeAsset next time.
    if (save.outcome == AssetSave::Outcome::Kept) {
        // What the other workstation stored, shown for the operator to see.
        showAsset(m_loadedNumber, save.kept);
        m_description->setFocus();
        return;
    }
    if (!showSave(save)) return;
    clearFields();
    m_pick->clear();
    m_pick->setFocus();
    // Nothing loaded until the next asset: "&Registra" does nothing.
    m_loadedNumber.clear();
    // m_loaded keeps its last record; the empty number is what marks that nothing is loaded.
    m_loadedDescription.clear();
}
