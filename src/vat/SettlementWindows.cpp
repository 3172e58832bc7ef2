/*
 * Builds the VAT settlement windows and runs what they ask for. A window gathers its controls into
 * a SettlementOptions, and ShowSettlementRun has the settlement computed, shows its messages,
 * prints or previews the lines and, for a final run, records the outcome. The monthly and
 * quarterly windows share SettlementFormBase, while the yearly one has its own controls but the
 * same run. Two smaller windows skip the run and write a single stored balance. Final settlements
 * whose print was still pending when the program ended are taken up again when a settlement form
 * opens or a company is entered.
 */
#include "vat/SettlementWindows.h"

#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "print/ANTEP.h"
#include "print/PendingFinalPrints.h"
#include "print/PrintJobWatch.h"
#include "print/PrintSettings.h"
#include "shell/Dispatcher.h"
#include "vat/SettlementRun.h"
#include "vat/VatBalanceStore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Indexed by month number less one; the position gives each radio button its number, so the order
// must stay that of the calendar.
const char* const kSettlementWindowMonths[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                                 "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

const QString kExcludedCodesLabel = QStringLiteral(
    "Codici iva delle registrazioni da non inserire nel calcolo dell'ammontare degli acquisti:");

// The month part of Today, taken from the two characters after the first three: "15/08" at the
// start gives 8. Text that is too short or not a number converts to 0 and falls back to 1, so
// callers may use the result less one as an index.
int SettlementTodayMonth()
{
    const int m = Today.mid(3, 2).toInt();
    return m >= 1 && m <= 12 ? m : 1;
}

QCheckBox* SettlementCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* SettlementButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// "OK" and "Annulla" at the right of a row of their own.
QHBoxLayout* SettlementButtonRow(QPushButton* ok, QPushButton* cancel)
{
    // The row has no parent yet: the caller must add it to its window's layout, which then takes
    // ownership of it.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

AmountField* SettlementNumber(QWidget* parent, const char* name, int decimals)
{
    auto* field = new AmountField(parent);
    field->setObjectName(QLatin1String(name));
    field->setDecimals(decimals);
    field->setFont(ListFont());
    return field;
}

// Opens or locks a field and paints it to match. The open colour comes from the application
// palette because the field's own palette may still hold the grey set by an earlier call.
void SetSettlementFieldColour(QWidget* field, bool enabled)
{
    field->setEnabled(enabled);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, enabled ? QApplication::palette().color(QPalette::Base) : QColor(0xE0, 0xE0, 0xE0));
    field->setPalette(pal);
}

// Doesn't ask whether the text was a valid amount; the windows that write a balance call amount
// with a flag instead, so they can refuse bad input.
double SettlementFieldValue(const AmountField* field) { return field->amount().ToDouble(); }

// Pro-rata excludes the ventilation: checking it opens the percentage and
// clears and locks the ventilation box; unchecking empties the percentage.
void SettlementProRataToggled(AmountField* percent, QCheckBox* ventilation, bool on)
{
    if (on) {
        SetSettlementFieldColour(percent, true);
        // Unticking comes first so that the box's toggled signal hides the takings amount and the
        // excluded codes; locking alone would leave a ticked box the operator could no longer
        // clear.
        ventilation->setChecked(false);
        ventilation->setEnabled(false);
    } else {
        SetSettlementFieldColour(percent, false);
        // A percentage left behind would still be read by options(), so it is emptied along with
        // the lock.
        percent->setAmount(Currency());
        // The ventilation box is only unlocked here. A tick removed when pro-rata was chosen does
        // not come back, and the operator has to set it again.
        ventilation->setEnabled(true);
    }
}

// The month and quarter groups; the frames are returned for the windows
// that enable them by the period kind.
void BuildPeriodGroups(QWidget* parent, std::array<QRadioButton*, 12>& months, std::array<QRadioButton*, 4>& quarters,
                       QGroupBox*& monthFrame, QGroupBox*& quarterFrame, bool blankBeforeQuarter)
{
    monthFrame = new QGroupBox(QStringLiteral("Mese"), parent);
    auto* mg = new QGridLayout(monthFrame);
    // Months and quarters have separate exclusive groups, so choosing a month never clears the
    // quarter, and one button stays checked in each.
    auto* monthGroup = new QButtonGroup(parent);
    for (int i = 0; i < 12; ++i) {
        months[i] = new QRadioButton(QString::fromUtf8(kSettlementWindowMonths[i]), monthFrame);
        months[i]->setObjectName(QStringLiteral("mese%1").arg(i + 1));
        monthGroup->addButton(months[i]);
        // Fills two columns of six from the top down: August, with i = 7, goes to row 1 of column
        // 1, next to February.
        mg->addWidget(months[i], i % 6, i / 6);
    }
    quarterFrame = new QGroupBox(QStringLiteral("Trimestre"), parent);
    auto* qg = new QVBoxLayout(quarterFrame);
    auto* quarterGroup = new QButtonGroup(parent);
    for (int i = 0; i < 4; ++i) {
        quarters[i] = new QRadioButton((blankBeforeQuarter ? QStringLiteral(" ") : QString()) +
                                           QStringLiteral("%1°").arg(i + 1),
                                       quarterFrame);
        quarters[i]->setObjectName(QStringLiteral("trim%1").arg(i + 1));
        quarterGroup->addButton(quarters[i]);
        qg->addWidget(quarters[i]);
    }
    // Both groups start on today's period, whatever kind the window then selects. In August m is
    // 8, so months[7] is checked and 7 / 3 = 2 checks the third quarter.
    const int m = SettlementTodayMonth();
    months[m - 1]->setChecked(true);
    quarters[(m - 1) / 3]->setChecked(true);
}

// Turns the checked button into a number counted from 1, as the options and the balance slots
// expect. The final return covers a group with nothing checked, which BuildPeriodGroups avoids by
// checking one button at the start.
int CheckedSettlementIndex(const QRadioButton* const* buttons, int count)
{
    for (int i = 0; i < count; ++i)
        if (buttons[i]->isChecked()) return i + 1;
    return 1;
}

// Gives five entries in box order, with blank boxes as empty texts; nothing is trimmed or dropped
// here, and hidden boxes are read as well.
QStringList SettlementExcludedTexts(const std::array<QLineEdit*, 5>& boxes)
{
    QStringList out;
    for (const QLineEdit* b : boxes) out << b->text();
    return out;
}

// The final settlements whose print was followed when the program ended
// (print/PendingFinalPrints.h).
const QString kPendingSettlementKind = QStringLiteral("liqiva");

// Records each one kept: printed since, or confirmed by the operator.
void SettlePendingFinalSettlements()
{
    PendingFinalPrintOwner owner;
    // Every option within the window's limits, checked before anything of
    // the entry is used.
    owner.readable = [](const QString& data) { return IsPendingFinalSettlementData(data); };
    // Maps the outcome of recording one kept settlement to the answer the shared print code
    // understands. The options are filled from the kept data, so the warning can name the
    // settlement concerned although no window holds it any more.
    owner.record = [](const PendingFinalPrint& p) {
        SettlementOptions options;
        const std::optional<FinalSettlementRecord> record = RecordPendingFinalSettlement(p.data, &options);
        if (!record) return FinalRecord::Unreadable;  // not this program's words: told, left
        switch (*record) {
        case FinalSettlementRecord::Changed:
            ShowMessage(FinalSettlementChangedMessage(options), MsgWarning, QStringLiteral("Attenzione"));
            return FinalRecord::Changed;
        case FinalSettlementRecord::NotRecorded:
            // The lock not had or the store failed: asked again next time.
            return FinalRecord::NotRecorded;
        // A settlement with nothing to store is as finished as a stored one, so both count as
        // recorded.
        case FinalSettlementRecord::Stored:
        case FinalSettlementRecord::NothingStored:
            break;
        }
        return FinalRecord::Recorded;
    };
    // The kind limits the work to entries kept by these windows; ShowSettlementRun keeps its jobs
    // under the same constant, and the two must agree for an entry to be found again.
    SettlePendingFinalPrints(kPendingSettlementKind, owner);
}

// What became of a final run printed (see ShowSettlementRun).
FinalPrintFate RecordPrintedSettlement(const SettlementOptions& options, const SettlementResult& result,
                                       const PrintJobWatch& handOff, bool kept)
{
    const QString what = FinalSettlementRecordedWhat(options);
    // Only a settlement on paper (or in a PDF file) is recorded; a debt paid
    // in the period stores nothing: nothing to ask about.
    return DecideFinalPrint(handOff, kept, what, FinalSettlementUnprintedQuestion(options), !result.storeSlot, [&] {
        // Runs only if DecideFinalPrint calls it, so the store is left alone until the fate of the
        // print is known. The result passed is the one that was printed, which lets a change in
        // the registers since then be noticed and told.
        switch (RecordFinalSettlement(options, result)) {
        case FinalSettlementRecord::Stored:
        case FinalSettlementRecord::NothingStored:
            return FinalRecord::Recorded;
        case FinalSettlementRecord::Changed:
            ShowMessage(FinalSettlementChangedMessage(options), MsgWarning, QStringLiteral("Attenzione"));
            return FinalRecord::Changed;
        case FinalSettlementRecord::NotRecorded:
            break;
        }
        return FinalRecord::NotRecorded;
    });
}

// A run of the settlement windows: the settlement computed, the run's
// messages, then the lines on the print window's surface and the preview;
// a final run is recorded once its print is done, and only when the
// registers still give what it printed (otherwise the operator is told to
// repeat it). The wait pointer shows while the archives are read and the
// print is composed.
void ShowSettlementRun(const SettlementOptions& options, bool preview)
{
    // A refused run reads nothing: its message shows without the pointer.
    if (!SettlementNeedsTakingsAmount(options)) QApplication::setOverrideCursor(Qt::WaitCursor);
    // The options are a copy taken when OK was pressed. The same copy serves the computation, the
    // title, the kept data and the record, so later edits in a window that stays open cannot alter
    // this run.
    const SettlementRunOutcome outcome = RunVatSettlement(options);
    // Without the lock the run ends before any message or print, and the pointer set above has to
    // be put back on this path too.
    if (outcome.notLocked) {
        QApplication::restoreOverrideCursor();
        return;
    }
    // A final run refused after the registers were read has the pointer on.
    if (outcome.refused && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // Messages come before the test for refusal, so a refused run still tells the operator why; a
    // run that goes on may also have some to show.
    for (const QString& message : outcome.messages) ShowMessage(message, 48, QStringLiteral("Errore"));
    if (outcome.refused) return;

    // Created before the document is started so that it exists for the whole of the printing;
    // RecordPrintedSettlement consults it afterwards.
    const PrintJobWatch handOff;
    // A final run's jobs, each kept in the data folder before it is sent
    // until its outcome is recorded: a program ended meanwhile finds it at
    // the next entry into the company or when a settlement window opens.
    std::optional<FinalPrintKeeping> keeping;
    // Stays empty for a trial run, and that emptiness is also what keeps the last step from
    // recording anything. It is set up before the document starts because the jobs must be kept
    // before they are sent.
    if (IsFinalSettlement(options))
        keeping.emplace(kPendingSettlementKind, FinalSettlementRecordedWhat(options),
                        FinalSettlementPendingData(options, outcome.result));
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true, preview);
    surface.SetDocumentTitle(SettlementJobTitle(options));
    // The lines arrive already composed and in print order; they must all be appended between the
    // start of the document and its EndDocument action.
    for (const QString& line : outcome.result.lines) surface.AppendLine(line);
    surface.DocumentAction(PrintSurface::EndDocument);

    // The pointer goes back to normal before the preview opens, since the operator has to work in
    // that window and may also be asked about the print afterwards.
    QApplication::restoreOverrideCursor();
    if (preview)
        ANTEP::Instance()->ShowModal();
    else
        surface.SetPreview(false);

    // Only a final run gets here with keeping set. The fate is decided first, recording the
    // settlement where due, and only then is the kept entry settled: if the program ends in
    // between, the entry is still there to be taken up later.
    if (keeping) keeping->settle(RecordPrintedSettlement(options, outcome.result, handOff, keeping->any()));
}

}  // namespace

// ---------------------------------------------------------------- periodic

SettlementFormBase::SettlementFormBase(bool alternative, QWidget* parent)
    : WorkWindow(parent), m_alternative(alternative)
{
    setWindowTitle(QStringLiteral("Liquidazione Iva"));

    auto* kindFrame = new QGroupBox(QStringLiteral("Iva"), this);
    m_option1 = new QRadioButton(QStringLiteral("Mensile"), kindFrame);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option2 = new QRadioButton(QStringLiteral("Trimestrale"), kindFrame);
    m_option2->setObjectName(QStringLiteral("Option2"));
    auto* kl = new QVBoxLayout(kindFrame);
    kl->addWidget(m_option1);
    kl->addWidget(m_option2);
    // The flag that selects the alternative form also puts a blank before its quarter captions.
    // The frames are kept as members because that form opens and locks them by period kind.
    BuildPeriodGroups(this, m_months, m_quarters, m_monthFrame, m_quarterFrame, alternative);

    m_check1 = SettlementCheck(this, "Check1", QStringLiteral("Definitiva"));
    m_check4 = SettlementCheck(this, "Check4", QStringLiteral("Intestaz. azienda"));
    m_check3 = SettlementCheck(this, "Check3", QStringLiteral("Antepr. di stampa"));
    m_check2 = SettlementCheck(this, "Check2", QStringLiteral("Ventilazione Iva"));
    m_check5 = SettlementCheck(this, "Check5", QStringLiteral("Interessi versamento trimestrale:"));
    m_check6 = SettlementCheck(this, "Check6", QStringLiteral("Totali arrotondati ad un Euro"));
    m_check20 = SettlementCheck(this, "Check20", QStringLiteral("Stampa anche descrizione codici"));
    m_check7 = SettlementCheck(this, "Check7", QStringLiteral("Pro-rata:  %"));

    m_text3 = SettlementNumber(this, "text3", 2);
    // Six whole digits and two decimals allow takings up to 999.999,99.
    m_text3->setWholeDigits(6);
    m_label2 = new QLabel(QStringLiteral("Importo corrispettivi:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label3 = new QLabel(kExcludedCodesLabel, this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setWordWrap(true);
    auto* codes = new QHBoxLayout;
    // The five boxes are named Text4 to Text8. Only the alternative form limits each code to two
    // characters.
    for (int i = 0; i < 5; ++i) {
        m_excluded[i] = new QLineEdit(this);
        m_excluded[i]->setObjectName(QStringLiteral("Text%1").arg(4 + i));
        if (alternative) m_excluded[i]->setMaxLength(2);
        m_excluded[i]->setMaximumWidth(50);
        codes->addWidget(m_excluded[i]);
    }
    codes->addStretch();

    m_text40 = SettlementNumber(this, "text40", 0);
    m_text600 = SettlementNumber(this, "text600", 2);
    m_text600->setText(QStringLiteral("0,00"));
    m_text900 = SettlementNumber(this, "text900", 0);
    // Starts locked to match the pro-rata box, which starts unticked; from then on
    // SettlementProRataToggled keeps the two in step.
    SetSettlementFieldColour(m_text900, false);
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    if (alternative) {
        m_text1->setMaxLength(80);
        m_text2->setMaxLength(80);
    }
    auto* label1 = new QLabel(QStringLiteral("Note:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label4 = new QLabel(QStringLiteral("Salto righe iniziali:"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    SetFieldPopup(m_text40, "");
    SetFieldPopup(m_text900, "");
    for (QLineEdit* b : m_excluded) SetFieldPopup(b, "");

    m_ok = SettlementButton(this, "command1", QStringLiteral("OK"));
    m_cancel = SettlementButton(this, "Command2", QStringLiteral("&Annulla"));

    auto* top = new QHBoxLayout;
    top->addWidget(kindFrame);
    top->addWidget(m_monthFrame);
    top->addWidget(m_quarterFrame);
    auto* checks = new QGridLayout;
    checks->addWidget(m_check1, 0, 0);
    checks->addWidget(m_check4, 0, 1);
    checks->addWidget(m_check3, 1, 0);
    checks->addWidget(m_check2, 1, 1);
    checks->addWidget(m_check6, 2, 0);
    checks->addWidget(m_check20, 2, 1);
    checks->addWidget(m_check5, 3, 0);
    checks->addWidget(m_text600, 3, 1);
    checks->addWidget(m_check7, 4, 0);
    checks->addWidget(m_text900, 4, 1);
    checks->addWidget(label4, 5, 0);
    checks->addWidget(m_text40, 5, 1);
    auto* vent = new QHBoxLayout;
    vent->addWidget(m_label2);
    vent->addWidget(m_text3);
    QHBoxLayout* buttons = SettlementButtonRow(m_ok, m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(checks);
    layout->addLayout(vent);
    layout->addWidget(m_label3);
    layout->addLayout(codes);
    layout->addWidget(label1);
    layout->addWidget(m_text1);
    layout->addWidget(m_text2);
    layout->addLayout(buttons);

    // Changing the kind makes both radio buttons emit toggled, one with false and one with true.
    // Testing the flag runs just the handler of the kind now chosen.
    connect(m_option1, &QRadioButton::toggled, this, [this](bool on) { if (on) optionMonthly(); });
    connect(m_option2, &QRadioButton::toggled, this, [this](bool on) { if (on) optionQuarterly(); });
    connect(m_check2, &QCheckBox::toggled, this, &SettlementFormBase::ventilationToggled);
    connect(m_check5, &QCheckBox::toggled, this, &SettlementFormBase::interestToggled);
    connect(m_check7, &QCheckBox::toggled, this, &SettlementFormBase::proRataToggled);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);

    // Called directly because the box starts unticked, and a box that does not change state emits
    // no signal; without it the takings and code fields would show at first.
    ventilationToggled(false);
    // The company heading is ticked by default in LIQIVA and left unticked in LIQIVAXX.
    m_check4->setChecked(!alternative);
    SetSettlementFieldColour(m_text600, false);
    m_check5->setEnabled(false);
    m_option1->setChecked(true);
    optionMonthly();
    resize(640, 560);
    // Once the window shows: a final settlement left unrecorded when the
    // program ended is settled.
    QTimer::singleShot(0, this, [] {
        // The window is the timer's context object, so the call is dropped if the window is
        // destroyed first. With no pending entry nothing is started.
        if (!PendingFinalPrints(kPendingSettlementKind).empty()) SettlePendingFinalSettlements();
    });
}

void SettlementFormBase::setGrey(QWidget* field, bool enabled) { SetSettlementFieldColour(field, enabled); }

// Closes what belongs to the quarterly kind. The alternative form locks the quarters and the
// interest box but leaves its tick, which returns with the quarterly kind; options() ignores it
// meanwhile. The other form removes the tick and keeps both period groups open. In both, the rate
// goes back to zero and is locked.
void SettlementFormBase::optionMonthly()
{
    if (m_alternative) {
        m_quarterFrame->setEnabled(false);
        m_monthFrame->setEnabled(true);
        m_check5->setEnabled(false);
    } else {
        m_check5->setChecked(false);
        m_check5->setEnabled(false);
    }
    m_text600->setAmount(Currency());
    setGrey(m_text600, false);
}

// In the alternative form the rate opens at once with the quarterly kind. In the other one only
// the interest box is unlocked here, and the rate opens when that box is ticked.
void SettlementFormBase::optionQuarterly()
{
    m_check5->setEnabled(true);
    if (m_alternative) {
        m_quarterFrame->setEnabled(true);
        m_monthFrame->setEnabled(false);
        setGrey(m_text600, true);
    }
}

// Hides the ventilation fields without clearing them, so their contents return if the box is
// ticked again. options() reads them even while hidden, next to the flag that says whether
// ventilation was asked for.
void SettlementFormBase::ventilationToggled(bool on)
{
    m_label2->setVisible(on);
    m_label3->setVisible(on);
    m_text3->setVisible(on);
    for (QLineEdit* b : m_excluded) b->setVisible(on);
}

void SettlementFormBase::interestToggled(bool on)
{
    if (m_alternative) return;  // the rate follows the period kind there
    setGrey(m_text600, on);
    // A rate typed and then given up is reset, so ticking the box again starts from zero.
    if (!on) m_text600->setAmount(Currency());
}

void SettlementFormBase::proRataToggled(bool on) { SettlementProRataToggled(m_text900, m_check2, on); }

bool SettlementFormBase::previewChecked() const { return m_check3->isChecked(); }

// Takes a snapshot of the controls for one run, bringing the bounded values within their limits
// instead of refusing them.
SettlementOptions SettlementFormBase::options() const
{
    SettlementOptions o;
    o.kind = m_option2->isChecked() ? SettlementPeriodKind::Quarterly : SettlementPeriodKind::Monthly;
    // Month and quarter are both filled whatever the kind, so code using the options must look at
    // kind to know which of them counts.
    o.month = CheckedSettlementIndex(m_months.data(), 12);
    o.quarter = CheckedSettlementIndex(m_quarters.data(), 4);
    o.workingYear = WorkingYear;
    o.companyHeading = m_check4->isChecked();
    // Skipped lines are held between 0 and 99: 120 becomes 99, and a negative number becomes 0.
    o.skipLines = std::clamp(int(SettlementFieldValue(m_text40)), 0, 99);
    o.descriptions = m_check20->isChecked();
    o.ventilation = m_check2->isChecked();
    o.takingsAmount = SettlementFieldValue(m_text3);
    o.excludedCodes = SettlementExcludedTexts(m_excluded);
    o.wholeEuro = m_check6->isChecked();
    o.proRata = m_check7->isChecked();
    // Held between 0 and 100, so a typed 150 is passed on as 100. The value is read even when
    // pro-rata is off, in which case the field has been emptied.
    o.proRataPercent = std::clamp(SettlementFieldValue(m_text900), 0.0, 100.0);
    // The kind is tested as well as the box because the alternative form may keep the tick while
    // monthly is selected; such a run must not carry interest.
    o.interest = m_check5->isChecked() && o.kind == SettlementPeriodKind::Quarterly;
    o.interestPercent = SettlementFieldValue(m_text600);
    o.note1 = m_text1->text();
    o.note2 = m_text2->text();
    o.definitive = m_check1->isChecked();
    return o;
}

LIQIVA::LIQIVA(QWidget* parent) : SettlementFormBase(false, parent)
{
    setObjectName(QStringLiteral("LIQIVA"));
    // The base class creates the OK button but leaves it unconnected, since the two forms behave
    // differently after a run: this one stays open for another period.
    connect(m_ok, &QPushButton::clicked, this, &LIQIVA::runSettlement);
}

void LIQIVA::runSettlement() { ShowSettlementRun(options(), previewChecked()); }

LIQIVAXX::LIQIVAXX(QWidget* parent) : SettlementFormBase(true, parent)
{
    setObjectName(QStringLiteral("LIQIVAXX"));
    // Unlike LIQIVA, this form closes once the run returns. The run reports no outcome, so the
    // window closes after a refusal too, when the message has been read.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        PrintVatSettlement();
        close();
    });
}

void LIQIVAXX::PrintVatSettlement() { ShowSettlementRun(options(), previewChecked()); }

// ---------------------------------------------------------------- LIQIVA1

LIQIVA1::LIQIVA1(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("LIQIVA1"));
    setWindowTitle(QStringLiteral("Liquidazione Iva annuale"));
    m_text3 = SettlementNumber(this, "text3", 2);
    m_text3->setWholeDigits(6);
    // The same names, Text4 to Text8, as in the periodic form, but without a limit on the length
    // of a code.
    for (int i = 0; i < 5; ++i) {
        m_excluded[i] = new QLineEdit(this);
        m_excluded[i]->setObjectName(QStringLiteral("Text%1").arg(4 + i));
        m_excluded[i]->setMaximumWidth(50);
        SetFieldPopup(m_excluded[i], "");
    }
    m_check3 = SettlementCheck(this, "Check3", QStringLiteral("Intestazione azienda"));
    m_check1 = SettlementCheck(this, "Check1", QStringLiteral("Anteprima di stampa"));
    m_check6 = SettlementCheck(this, "Check6", QStringLiteral("Totali arrotondati ad un Euro"));
    m_check2 = SettlementCheck(this, "Check2", QStringLiteral("Ventilazione iva "));
    auto* ok = SettlementButton(this, "command1", QStringLiteral("OK"));
    auto* cancel = SettlementButton(this, "Command2", QStringLiteral("&Annulla"));
    m_check20 = SettlementCheck(this, "Check20", QStringLiteral("Stampa anche descrizione codici"));
    m_text900 = SettlementNumber(this, "text900", 0);
    SetFieldPopup(m_text900, "");
    SetSettlementFieldColour(m_text900, false);
    m_check7 = SettlementCheck(this, "Check7", QStringLiteral("Pro-rata:  %"));
    m_label4 = new QLabel(kExcludedCodesLabel, this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setWordWrap(true);
    m_label3 = new QLabel(QStringLiteral("Importo corrispettivi:"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label1 = new QLabel(QStringLiteral("Dati riepilogativi iva ") + WorkingYear, this);
    m_label1->setObjectName(QStringLiteral("Label1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    auto* checks = new QGridLayout;
    checks->addWidget(m_check3, 0, 0);
    checks->addWidget(m_check1, 0, 1);
    checks->addWidget(m_check6, 1, 0);
    checks->addWidget(m_check20, 1, 1);
    checks->addWidget(m_check2, 2, 0);
    checks->addWidget(m_check7, 3, 0);
    checks->addWidget(m_text900, 3, 1);
    layout->addLayout(checks);
    auto* vent = new QHBoxLayout;
    vent->addWidget(m_label3);
    vent->addWidget(m_text3);
    layout->addLayout(vent);
    layout->addWidget(m_label4);
    auto* codes = new QHBoxLayout;
    for (QLineEdit* b : m_excluded) codes->addWidget(b);
    codes->addStretch();
    layout->addLayout(codes);
    QHBoxLayout* buttons = SettlementButtonRow(ok, cancel);
    layout->addLayout(buttons);

    connect(m_check2, &QCheckBox::toggled, this, &LIQIVA1::ventilationToggled);
    connect(m_check7, &QCheckBox::toggled, this, &LIQIVA1::proRataToggled);
    connect(ok, &QPushButton::clicked, this, &LIQIVA1::runSummary);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_check3->setChecked(true);
    // Sets the hidden state by hand, as the unticked box sends no signal of its own at the start.
    ventilationToggled(false);
    resize(560, 360);
}

void LIQIVA1::ventilationToggled(bool on)
{
    m_label3->setVisible(on);
    m_label4->setVisible(on);
    m_text3->setVisible(on);
    for (QLineEdit* b : m_excluded) b->setVisible(on);
}

void LIQIVA1::proRataToggled(bool on) { SettlementProRataToggled(m_text900, m_check2, on); }

// The yearly summary offers no period, notes, interest, skipped lines or final mark, so those
// options keep the defaults of SettlementOptions. The percentage is held between 0 and 100 as in
// the periodic form.
SettlementOptions LIQIVA1::options() const
{
    SettlementOptions o;
    o.kind = SettlementPeriodKind::Year;
    o.workingYear = WorkingYear;
    o.companyHeading = m_check3->isChecked();
    o.descriptions = m_check20->isChecked();
    o.ventilation = m_check2->isChecked();
    o.takingsAmount = SettlementFieldValue(m_text3);
    o.excludedCodes = SettlementExcludedTexts(m_excluded);
    o.wholeEuro = m_check6->isChecked();
    o.proRata = m_check7->isChecked();
    o.proRataPercent = std::clamp(SettlementFieldValue(m_text900), 0.0, 100.0);
    return o;
}

void LIQIVA1::runSummary() { ShowSettlementRun(options(), m_check1->isChecked()); }

// ---------------------------------------------------------------- REGCRED

REGCRED::REGCRED(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGCRED"));
    setWindowTitle(QStringLiteral("Registrazione credito Iva anno precedente"));
    m_text1 = SettlementNumber(this, "text1", 2);
    m_text1->setWholeDigits(6);
    auto* ok = SettlementButton(this, "command1", QStringLiteral("OK"));
    auto* cancel = SettlementButton(this, "Command2", QStringLiteral("&Annulla"));
    auto* label = new QLabel(QStringLiteral("Importo:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_text1);
    QHBoxLayout* buttons = SettlementButtonRow(ok, cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &REGCRED::store);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    // The field shows the credit stored, so that "OK" keeps it unless the
    // operator types another.
    if (std::optional<SettlementBalances> b = ReadVatBalances(449)) {
        // Balances are indexed from 0 and slots numbered from 1, so index 12 is the slot 13 that
        // store() writes. The value is remembered as shown, to be compared when saving.
        m_shown = (*b)[12];
        m_text1->setAmount(Currency::FromDouble(m_shown));
        // Set only after a successful read; store() uses it to tell a credit really shown from a
        // field that was never filled.
        m_loaded = true;
    }
    resize(360, 120);
}

// Checks the amount, then saves it in one of two ways depending on whether the stored credit could
// be read when the window opened. The window stays open after a refused amount or when the other
// workstation's value is kept.
void REGCRED::store()
{
    bool ok = false;
    const Currency amount = m_text1->amount(&ok);
    // The upper limit is in cents: 99999999 is 999.999,99, the most the field's six whole digits
    // can hold. Zero is accepted and stands for no credit; negative amounts and unreadable text
    // are refused.
    if (!ok || amount < Currency() || amount > Currency::FromCents(99999999)) {
        ShowMessage(QStringLiteral("Importo non valido: inserire un credito da 0,00 a 999.999,99"), 48,
                    QStringLiteral("Errore"));
        return;
    }
    // When the credit could not be shown, an untouched field stands for
    // nothing the operator typed: it is not written over the stored credit.
    if (!m_loaded) {
        // The modified flag of a line edit is raised by the operator's typing, not by text set
        // from code. If it is raised the amount is stored without a comparison, there being no
        // shown value to compare with.
        if (m_text1->isModified()) StoreVatBalanceSlot(13, amount.ToDouble(), 449, 448);
        close();
        return;
    }
    // A credit changed on another workstation since it was shown is asked
    // about, naming the other's value; "NO" shows it here.
    double kept = 0;
    const VatBalanceSave saved =
        SaveShownVatBalanceSlot(13, m_shown, amount.ToDouble(),
                                {QStringLiteral("il credito dell'anno precedente"), {QStringLiteral("Credito")}},
                                AskOverwriteChangedElsewhere, kept, 449, 448);
    if (saved == VatBalanceSave::Kept) {
        // The kept value becomes the new basis for comparison. With 500,00 shown, 600,00 typed and
        // 700,00 stored elsewhere, "NO" leaves 700,00 in the field and in m_shown, so the next OK
        // is compared with 700,00 and does not ask about the same change again.
        m_shown = kept;
        m_text1->setAmount(Currency::FromDouble(kept));
        m_text1->setFocus();
        return;
    }
    close();
}

// ---------------------------------------------------------------- varsi

varsi::varsi(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("varsi"));
    setWindowTitle(QStringLiteral("Variazione saldo liquidazione iva"));
    m_option1 = new QRadioButton(QStringLiteral("Mensile"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option2 = new QRadioButton(QStringLiteral("Trimestrale"), this);
    m_option2->setObjectName(QStringLiteral("Option2"));
    auto* kindGroup = new QButtonGroup(this);
    kindGroup->addButton(m_option1);
    kindGroup->addButton(m_option2);
    QGroupBox* monthFrame = nullptr;
    QGroupBox* quarterFrame = nullptr;
    // The frames stay local because this window never locks them: both groups remain open, and the
    // kind alone decides which one is read when storing.
    BuildPeriodGroups(this, m_months, m_quarters, monthFrame, quarterFrame, false);
    auto* label3 = new QLabel(QStringLiteral("Nuovo saldo:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_text1 = SettlementNumber(this, "TEXT1", 2);
    m_text1->setAmount(Currency());
    auto* ok = SettlementButton(this, "command1", QStringLiteral("OK"));
    auto* cancel = SettlementButton(this, "Command2", QStringLiteral("&Annulla"));

    auto* kinds = new QVBoxLayout;
    kinds->addWidget(m_option1);
    kinds->addWidget(m_option2);
    auto* top = new QHBoxLayout;
    top->addLayout(kinds);
    top->addWidget(monthFrame);
    top->addWidget(quarterFrame);
    auto* row = new QHBoxLayout;
    row->addWidget(label3);
    row->addWidget(m_text1);
    QHBoxLayout* buttons = SettlementButtonRow(ok, cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &varsi::store);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_option1->setChecked(true);
    resize(520, 300);
}

void varsi::store()
{
    // The question comes before the amount is looked at, so an invalid amount is reported only
    // after the operator has agreed; any answer other than the one tested here leaves the balance
    // untouched.
    if (ShowMessage(QStringLiteral("Variare il saldo iva con il valore inserito?"), 292, QStringLiteral("Attenzione")) != 6)
        return;
    bool ok = false;
    const Currency amount = m_text1->amount(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Importo non valido"), 48, QStringLiteral("Errore"));
        return;
    }
    // A readable amount can still be refused for its value; the refusal comes back as the text to
    // show, and an empty result means the balance may be stored.
    if (const auto refused = VatBalanceRefusal(amount.ToDouble())) {
        ShowMessage(*refused, 48, QStringLiteral("Errore"));
        return;
    }
    // August gives slot 8 and the third quarter gives slot 3: quarters use numbers 1 to 4, which
    // months use too. The result never exceeds 12, so the previous year's credit in slot 13 cannot
    // be reached from here.
    const int slot = m_option2->isChecked() ? CheckedSettlementIndex(m_quarters.data(), 4) : CheckedSettlementIndex(m_months.data(), 12);
    // Written without a comparison, unlike the credit window: the stored balance is never shown
    // here, so there is no earlier value to check against.
    StoreVatBalanceSlot(slot, amount.ToDouble(), 994, 1000);
    close();
}

// ---------------------------------------------------------------- menu

void RegisterVatSettlementWindows()
{
    using Dispatcher::OpenRule;
    // Ties each menu key to a function that builds a new window, so its fields start from the
    // constructor's settings and not from an earlier use.
    Dispatcher::Register(QStringLiteral("e6"), OpenRule::Modeless, [] { return new LIQIVA; });
    // At the entry into a company and year: the final settlements a
    // program ended while following left unrecorded.
    SetPendingFinalPrintSettler(kPendingSettlementKind, [] { SettlePendingFinalSettlements(); });
    Dispatcher::Register(QLatin1String(Dispatcher::kAlternativeVatSettlementKey), OpenRule::Modeless,
                         [] { return new LIQIVAXX; });
    Dispatcher::Register(QStringLiteral("e7"), OpenRule::Modal, [] { return new LIQIVA1; });
    Dispatcher::Register(QStringLiteral("e10"), OpenRule::Modeless, [] { return new REGCRED; });
    Dispatcher::Register(QStringLiteral("e14"), OpenRule::Guarded, [] { return new varsi; });
}
