/*
 * Builds the month-selection windows for printing the VAT registers and, for purchases and sales,
 * records a final print in an archive counter. An OK click reaches printMonth, which turns the
 * widgets into options, composes the register as a list of steps, replays them on the shared print
 * surface and then, for a final print, decides whether the counter moves. A final print compares
 * the month's rows as they stood before composing with those found under the lock, so the counter
 * is written only when both agree. Prints left pending are settled through the same write step,
 * starting from a stored digest instead of the rows. The counter name links these parts: it
 * identifies the archive mark, the pending entries and the settler run at company entry.
 */
#include "vat/RegisterPrintWindows.h"

#include "archive/Counters.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"
#include "print/ANTEP.h"
#include "print/PendingFinalPrints.h"
#include "print/PrintHooks.h"
#include "print/PrintJobWatch.h"
#include "print/PrintJobTitles.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"
#include "shell/Dispatcher.h"
#include "vat/RegisterPrintArchive.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Index is the month minus one, while the radio button ids and the options count months from 1.
const char* const kRegisterMonthCaptions[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                                "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

// Positions of the archive reports of each register print.
struct RegisterPositions {
    // Also the key under which pending final prints are kept, so changing it would separate
    // existing entries from their register.
    const char* counter;   // final-print counter, empty for none
    int counterRead;
    int counterWrite;
    int noteRead;
    // Position for slot 0; the following slots count up from it, except where RegisterSlotPosition
    // makes an exception.
    int slotBase;
};

// Pads to two digits, so month 3 gives "03". The key is compared for equality with the one stored
// in the counter, so an unpadded "3" would never match.
QString FinalPrintMonthKey(int month) { return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')); }

// Takings leaves the switch and gets the last return: an empty counter and zero counter positions,
// because it has no final print. Callers must rule out takings before using the counter fields.
RegisterPositions RegisterPositionsOf(VatRegisterPrintWindow::Kind kind)
{
    switch (kind) {
    case VatRegisterPrintWindow::Kind::Purchases:
        return {"regia1", 835, 834, 833, 807};
    case VatRegisterPrintWindow::Kind::Sales:
        return {"regiv1", 805, 804, 803, 777};
    case VatRegisterPrintWindow::Kind::Takings:
        break;
    }
    return {"", 0, 0, 862, 837};
}

// Slots count from 0. For sales, slot 3 gives 777 + 3 = 780 and slot 5 gives 782, while slot 4
// gives 7811 rather than 781.
int RegisterSlotPosition(VatRegisterPrintWindow::Kind kind, int slot)
{
    // The sales print reports its fifth slot at 7811.
    if (kind == VatRegisterPrintWindow::Kind::Sales && slot == 4)
        return 7811;
    return RegisterPositionsOf(kind).slotBase + slot;
}

// "Registro IVA vendite marzo 2024": the name of the print job.
QString RegisterJobTitle(VatRegisterPrintWindow::Kind kind, int month)
{
    const char* name = kind == VatRegisterPrintWindow::Kind::Purchases ? "acquisti"
                       : kind == VatRegisterPrintWindow::Kind::Sales   ? "vendite"
                                                                       : "corrispettivi";
    return QStringLiteral("Registro IVA ") + QLatin1String(name) + QLatin1Char(' ') +
           JobMonthOfYear(month, WorkingYear);
}

// A null field reads as 0. options() relies on this for the progressive number, since the takings
// window never creates that field.
int RegisterFieldValue(const QLineEdit* field)
{
    return field ? int(Val(field->text())) : 0;
}

// Limits the input twice: the validator sets the range 0 to maximum, and the length limit is the
// digit count of maximum, so 99999 allows five characters. Neither prevents the field from being
// left empty.
QLineEdit* RegisterNumberField(QWidget* parent, const char* name, int maximum)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setValidator(new QIntValidator(0, maximum, field));
    field->setMaxLength(QString::number(maximum).size());
    SetNumericField(field);
    return field;
}

// Sets the state and the background together so they cannot drift apart. The enabled colour is
// taken from the application palette, so a field shaded earlier gets its normal look back.
void RegisterShadeField(QLineEdit* field, bool enabled)
{
    field->setEnabled(enabled);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, enabled ? QApplication::palette().color(QPalette::Base) : QColor(0xE0, 0xE0, 0xE0));
    field->setPalette(palette);
}

}  // namespace

// The kind decides which optional widgets exist: the progressive number, final-print box and
// last-month label are left out for takings, and the invoice-year box is made only for sales.
// Later code tests these pointers instead of the kind, so a widget added for one kind needs the
// same test wherever it is used.
VatRegisterPrintWindow::VatRegisterPrintWindow(Kind kind, QWidget* parent) : WorkWindow(parent), kind_(kind)
{
    switch (kind) {
    case Kind::Purchases:
        setObjectName(QStringLiteral("STRIA"));
        setWindowTitle(QStringLiteral("Stampa registro iva acquisti"));
        break;
    case Kind::Sales:
        setObjectName(QStringLiteral("STRIV"));
        setWindowTitle(QStringLiteral("Stampa registro iva vendite"));
        break;
    case Kind::Takings:
        setObjectName(QStringLiteral("STRIC"));
        setWindowTitle(QStringLiteral("Stampa registro iva corrispettivi"));
        break;
    }
    const bool numbered = kind != Kind::Takings;

    auto* monthBox = new QGroupBox(this);
    auto* monthGrid = new QGridLayout(monthBox);
    auto* monthGroup = new QButtonGroup(this);
    // Fills two columns of six, top to bottom: July has m = 6 and lands in row 0, column 1.
    // months_ is filled in calendar order, which load() and options() depend on when they index
    // it.
    for (int m = 0; m < 12; ++m) {
        auto* option = new QRadioButton(QString::fromUtf8(kRegisterMonthCaptions[m]), monthBox);
        option->setObjectName(QStringLiteral("mese%1").arg(m + 1));
        monthGroup->addButton(option, m + 1);
        monthGrid->addWidget(option, m % 6, m / 6);
        months_.append(option);
    }

    auto* form = new QGridLayout;
    int row = 0;
    // row advances only for widgets that are created, so a kind without the progressive field
    // leaves no gap in the grid.
    if (numbered) {
        progressive_ = RegisterNumberField(this, "text2", 99999);
        form->addWidget(new QLabel(QStringLiteral("Numero progressivo:"), this), row, 0);
        form->addWidget(progressive_, row++, 1);
    }
    topBlank_ = RegisterNumberField(this, "text40", 99);
    topBlank_->setText(QStringLiteral("0"));
    form->addWidget(new QLabel(QStringLiteral("Salto righe iniziali:"), this), row, 0);
    form->addWidget(topBlank_, row++, 1);

    sheetBox_ = new QCheckBox(QStringLiteral("Numerazione fogli dal n.:"), this);
    sheetBox_->setObjectName(QStringLiteral("Check4"));
    firstSheet_ = RegisterNumberField(this, "text10", 9999999);
    firstSheet_->setText(QStringLiteral("0"));
    // Matches the sheet box, which starts unticked; the connection that keeps the two in step is
    // made further down.
    RegisterShadeField(firstSheet_, false);
    form->addWidget(sheetBox_, row, 0);
    form->addWidget(firstSheet_, row++, 1);

    sheetYearBox_ = new QCheckBox(QStringLiteral("Stampa: 2000/numero"), this);
    sheetYearBox_->setObjectName(QStringLiteral("Check5"));
    sheetYearBox_->setEnabled(kind != Kind::Sales);
    form->addWidget(sheetYearBox_, row++, 0, 1, 2);

    companyBox_ = new QCheckBox(QStringLiteral("Intestazione azienda "), this);
    // The name "Check1" belongs to the final-print box in the numbered windows. Takings has no
    // such box, so the name stays unique within each window.
    companyBox_->setObjectName(kind == Kind::Takings ? QStringLiteral("Check1") : QStringLiteral("Check3"));
    companyBox_->setChecked(true);
    form->addWidget(companyBox_, row++, 0, 1, 2);

    if (kind == Kind::Sales) {
        invoiceYearBox_ = new QCheckBox(QStringLiteral("Stampa numero fattura/anno"), this);
        invoiceYearBox_->setObjectName(QStringLiteral("Check9"));
        form->addWidget(invoiceYearBox_, row++, 0, 1, 2);
    }

    previewBox_ = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    previewBox_->setObjectName(QStringLiteral("Check2"));
    form->addWidget(previewBox_, row++, 0, 1, 2);

    if (numbered) {
        finalBox_ = new QCheckBox(QStringLiteral("Stampa definitiva"), this);
        finalBox_->setObjectName(QStringLiteral("Check1"));
        form->addWidget(finalBox_, row++, 0, 1, 2);
        auto* label1 = new QLabel(QStringLiteral("Ultimo mese stampato:"), this);
        label1->setObjectName(QStringLiteral("Label1"));
        lastMonth_ = new QLabel(this);
        lastMonth_->setObjectName(QStringLiteral("Label2"));
        form->addWidget(label1, row, 0);
        form->addWidget(lastMonth_, row++, 1);
    }

    // "Salto righe iniziali:" has no edit popup.
    SetFieldPopup(topBlank_, "");

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    ok_ = ok;
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Connected after the company box received its initial tick, so that tick does not run the
    // handler.
    connect(companyBox_, &QCheckBox::toggled, this, &VatRegisterPrintWindow::onCompanyBox);
    connect(sheetBox_, &QCheckBox::toggled, this, &VatRegisterPrintWindow::onSheetBox);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(monthBox);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    layout->addLayout(right);
    resize(520, 320);

    load();
    // Once the window shows: a final print left unrecorded when the program
    // ended is settled.
    QTimer::singleShot(0, this, [this] {
        // Testing finalBox_ first keeps takings, whose counter name is empty, from looking up
        // pending prints. With the window as context object, Qt drops the timer call if the window
        // is destroyed before it fires.
        if (!finalBox_ || PendingFinalPrints(QLatin1String(RegisterPositionsOf(kind_).counter)).empty())
            return;
        SettlePendingFinalPrints(kind_);
        // Settling may have moved the counter, so the last month and the proposed number are read
        // again. This also selects the current month again.
        load();
    });
}

// Selects today's month, and the exclusive button group clears the other choice. options() counts
// on one month being checked; with none it would fall back to month 1.
void VatRegisterPrintWindow::load()
{
    showMark();
    months_[QDate::currentDate().month() - 1]->setChecked(true);
    sheetYearBox_->setText(QStringLiteral("Stampa: ") + WorkingYear + QStringLiteral("/numero"));
}

// Proposes the number after the last one recorded: a mark of 120 gives 121, and a counter never
// written gives 0 + 1 = 1. The label is filled under the same test because both widgets are
// created together.
void VatRegisterPrintWindow::showMark()
{
    const RegisterPositions positions = RegisterPositionsOf(kind_);
    if (progressive_) {
        // A counter that cannot be read reads as one never written.
        const std::optional<RegisterFinalMark> mark =
            ReadRegisterMark(QLatin1String(positions.counter), positions.counterRead);
        const RegisterFinalMark shown = mark.value_or(RegisterFinalMark{});
        lastMonth_->setText(RegisterLastPrintedMonthName(shown.monthKey));
        progressive_->setText(QString::number(shown.progressive + 1));
    }
}

// Sheet numbering is available only together with the company lines, so unticking the company box
// also clears and locks the sheet box. Ticking it again unlocks the sheet box but does not restore
// its earlier tick.
void VatRegisterPrintWindow::onCompanyBox(bool ticked)
{
    if (ticked) {
        sheetBox_->setEnabled(true);
        return;
    }
    sheetBox_->setChecked(false);
    // Called directly because setChecked(false) emits toggled only when the state changes. With
    // the sheet box already clear, the number field and the year box would otherwise keep whatever
    // state they had.
    onSheetBox(false);
    sheetBox_->setEnabled(false);
}

// Makes the first sheet number and the year option follow the sheet box. The year tick is cleared,
// but the number keeps its text while disabled, so options() still passes it on alongside
// sheetNumbering = false.
void VatRegisterPrintWindow::onSheetBox(bool ticked)
{
    RegisterShadeField(firstSheet_, ticked);
    sheetYearBox_->setEnabled(ticked);
    if (!ticked)
        sheetYearBox_->setChecked(false);
}

// Takes one copy of the widgets' state at the start of a print; composing, the job title and the
// final record then work from that copy even if the widgets change meanwhile.
RegisterPrintOptions VatRegisterPrintWindow::options() const
{
    RegisterPrintOptions o;
    for (int m = 0; m < 12; ++m)
        if (months_[m]->isChecked())
            o.month = m + 1;
    o.year = WorkingYear;
    o.firstProgressive = RegisterFieldValue(progressive_);
    o.topBlankLines = RegisterFieldValue(topBlank_);
    o.companyLines = companyBox_->isChecked();
    o.sheetNumbering = sheetBox_->isChecked();
    o.firstSheet = RegisterFieldValue(firstSheet_);
    o.sheetWithYear = sheetYearBox_->isChecked();
    // The box exists only in the sales window, so the pointer is tested before its state is read.
    o.invoiceWithYear = invoiceYearBox_ && invoiceYearBox_->isChecked();
    o.rowsPerPage = EffectivePrintRowsPerPage();
    return o;
}

// The base constructor has already built the OK button, and the slot belongs to the derived class,
// so the connection is made here. The sales and takings windows follow the same pattern.
STRIA::STRIA(QWidget* parent) : VatRegisterPrintWindow(Kind::Purchases, parent)
{
    connect(okButton(), &QPushButton::clicked, this, &STRIA::PrintPurchaseVatRegister);
}

STRIV::STRIV(QWidget* parent) : VatRegisterPrintWindow(Kind::Sales, parent)
{
    connect(okButton(), &QPushButton::clicked, this, &STRIV::PrintSalesVatRegister);
}

STRIC::STRIC(QWidget* parent) : VatRegisterPrintWindow(Kind::Takings, parent)
{
    connect(okButton(), &QPushButton::clicked, this, &STRIC::PrintTakingsVatRegister);
}

void STRIA::PrintPurchaseVatRegister()
{
    printMonth([](const RegisterPrintOptions& o, const RegisterCompanyLines& company, const RegisterVatSlots& vatSlots,
                  const RegisterVatNote& note) {
        // The rows are read here, when printMonth calls the composer, and not earlier. For a final
        // print that is after the month's rows were captured for comparison; reading them sooner
        // would let a change in between go unnoticed.
        return ComposePurchaseRegister(o, company, ReadPurchaseRegisterRows(), vatSlots, RegisterAccountName, note);
    });
}

void STRIV::PrintSalesVatRegister()
{
    printMonth([](const RegisterPrintOptions& o, const RegisterCompanyLines& company, const RegisterVatSlots& vatSlots,
                  const RegisterVatNote& note) {
        return ComposeSalesRegister(o, company, ReadSalesRegisterRows(), vatSlots, RegisterAccountName, note);
    });
}

void STRIC::PrintTakingsVatRegister()
{
    printMonth([](const RegisterPrintOptions& o, const RegisterCompanyLines& company, const RegisterVatSlots& vatSlots,
                  const RegisterVatNote& note) {
        // Unlike the other two registers, takings are composed without an account look-up.
        return ComposeTakingsRegister(o, company, ReadTakingsRegisterRows(), vatSlots, note);
    });
}

namespace {

// What stands for the month's rows in the file of prints not yet recorded.
QByteArray RowsDigest(const std::optional<std::string>& rows)
{
    // A month without rows gets a mark that no hexadecimal digest can equal, so a row added to an
    // empty month is detected later.
    if (!rows)
        return QByteArrayLiteral("-");
    // Yields 64 lower-case hexadecimal characters. They contain no semicolon, which separates the
    // words of the pending entry.
    return QCryptographicHash::hash(QByteArray::fromStdString(*rows), QCryptographicHash::Sha256).toHex();
}

}  // namespace

// Runs in a fixed order: check the options, capture the rows if final, compose, keep the pending
// entry, replay the steps, show the preview, then record. Capturing must come before composing,
// and the entry needs the last progressive number, which is known only after composing.
void VatRegisterPrintWindow::printMonth(const RegisterComposer& compose)
{
    const RegisterPrintOptions o = options();
    // A refused print stops here, before any rows are read or a document is started.
    const QString refusal = RegisterPrintRefusal(o);
    if (!refusal.isEmpty()) {
        QApplication::beep();
        ShowMessage(refusal, MsgWarning, QStringLiteral("Errore"));
        return;
    }
    const bool preview = previewBox_->isChecked();
    // Created before the document starts and handed to RecordFinalPrint afterwards, so it spans
    // the whole print, including the preview.
    const PrintJobWatch handOff;
    // Stays false for takings, which has no final-print box, so the recording parts below are
    // skipped.
    const bool final = finalBox_ && finalBox_->isChecked();
    // Declared outside the block below because recording needs them after the buttons are enabled
    // again. For a final print, no value here means that the month had no rows.
    std::optional<std::string> printedRows;
    RegisterPrintResult result;
    // A final print's jobs, each kept in the data folder before it is sent
    // until its outcome is recorded: a program ended meanwhile finds it at
    // the next entry into the company or when the window opens again.
    std::optional<FinalPrintKeeping> keeping;
    {
        // A busy shop's month: thousands of rows read and laid out on
        // hundreds of pages, which takes seconds. The windows are drawn
        // meanwhile and this window's buttons shown disabled; the notices
        // are the operator's as any message.
        const AliveWhileWorking alive;
        // Holds until the end of this block, so the buttons work again before the preview opens or
        // a recording question is asked.
        const ButtonsDisabledWhileWorking buttons(this);
        const RegisterPositions positions = RegisterPositionsOf(kind_);
        const Kind kind = kind_;
        // The loader asks for positions by slot number; the lambda binds the kind so that the
        // exception for sales applies.
        const RegisterVatSlots vatSlots = LoadRegisterVatSlots([kind](int n) { return RegisterSlotPosition(kind, n); });
        const int notePosition = positions.noteRead;
        const RegisterVatNote note = [notePosition](const std::string& code) {
            return RegisterVatDescription(code, notePosition);
        };
        const RegisterCompanyLines company = CurrentRegisterCompany();

        // A final print records the month's rows as they were before it
        // read them: its record is written only while they still are the
        // same.
        if (final) printedRows = RegisterMonthRows(FinalRegister(kind_), FinalPrintMonthKey(o.month));
        result = compose(o, company, vatSlots, note);
        // The entry holds what a later settlement needs without this window: for March ending at
        // number 120 it reads "3;120;" followed by the digest.
        if (final)
            keeping.emplace(QLatin1String(positions.counter), QStringLiteral("la stampa definitiva di ") + MonthName(o.month),
                            QStringLiteral("%1;%2;%3")
                                .arg(o.month)
                                .arg(result.lastProgressive)
                                .arg(QString::fromLatin1(RowsDigest(printedRows))));

        PrintSurface& surface = ANTEP::Surface();
        StartRunDocument(surface, true, preview);
        surface.SetDocumentTitle(RegisterJobTitle(kind_, o.month));
        // Replays the steps strictly in the composed order, so a notice appears at the point of
        // the print it refers to.
        for (const RegisterPrintStep& step : result.steps) {
            switch (step.kind) {
            case RegisterPrintStep::Line:
                surface.AppendLine(step.text);
                break;
            case RegisterPrintStep::NewPage:
                surface.DocumentAction(PrintSurface::NewPageAction);
                StayAlive();
                break;
            case RegisterPrintStep::Notice:
                ShowMessage(step.text, MsgInformation, QStringLiteral("Zundo"));
                break;
            }
        }
        // Ends the document before the preview is shown or the recording is decided.
        surface.DocumentAction(PrintSurface::EndDocument);
    }
    if (preview)
        ANTEP::Instance()->ShowModal();
    else
        ANTEP::Surface().SetPreview(false);

    if (final) {
        // RecordFinalPrint runs first and its outcome is passed to settle, which closes the
        // pending entry accordingly. The last argument tells it whether any job was kept.
        keeping->settle(RecordFinalPrint(kind_, o.month, result.lastProgressive, handOff, printedRows, keeping->any()));
        // The month just recorded shows at once.
        showMark();
    }
}

// Works from the kind alone, so it can run from an open window or at company entry with no window.
// It supplies the register's own rules as callbacks, and the global function of the same name
// applies them to the entries of this counter. The callbacks copy the positions, whose counter
// name is a string literal and so stays valid.
void VatRegisterPrintWindow::SettlePendingFinalPrints(Kind kind)
{
    if (kind == Kind::Takings)
        return;  // no final print
    const RegisterPositions positions = RegisterPositionsOf(kind);
    PendingFinalPrintOwner owner;
    owner.readable = [](const QString& data) { return ParseRegisterPendingWords(data).has_value(); };
    // A later month recorded since, or this month printed and recorded
    // again with other numbers: the entry is no longer to be recorded.
    owner.superseded = [positions](const PendingFinalPrint& p) {
        const std::optional<RegisterPendingWords> words = ParseRegisterPendingWords(p.data);
        const std::optional<RegisterFinalMark> current =
            ReadRegisterMark(QLatin1String(positions.counter), positions.counterRead);
        // With unreadable words or an unreadable counter there is nothing to compare, so the entry
        // is not declared superseded; the record callback reports unreadable words itself.
        if (!words || !current) return QString();
        return RegisterPendingSuperseded(*current, *words);
    };
    owner.record = [kind, positions](const PendingFinalPrint& p) {
        const std::optional<RegisterPendingWords> words = ParseRegisterPendingWords(p.data);
        if (!words)
            return FinalRecord::Unreadable;  // not this program's words: told, left
        // Recorded already (the program ended after the record was written).
        const std::optional<RegisterFinalMark> current =
            ReadRegisterMark(QLatin1String(positions.counter), positions.counterRead);
        // Both month and number must match: a mark of 120 for "03" settles the entry for month 3
        // ending at 120 without another write, while 118 for the same month does not.
        if (current && current->monthKey == FinalPrintMonthKey(words->month) &&
            current->progressive == words->lastProgressive)
            return FinalRecord::Recorded;
        // The rows themselves are not in the entry, so the digest is passed and the comparison is
        // made on digests.
        return WriteFinalPrintRecord(kind, words->month, words->lastProgressive, std::nullopt, words->digest);
    };
    ::SettlePendingFinalPrints(QLatin1String(positions.counter), owner);
}

// Supplies the texts and the write step, and leaves it to DecideFinalPrint whether the write runs.
// The lambda captures by reference, so it must not be kept beyond this call.
FinalPrintFate VatRegisterPrintWindow::RecordFinalPrint(Kind kind, int month, int lastProgressive,
                                                        const PrintJobWatch& handOff,
                                                        const std::optional<std::string>& printedRows, bool kept)
{
    const QString what = QStringLiteral("la stampa definitiva di ") + MonthName(month);
    return DecideFinalPrint(handOff, kept, what,
                            QStringLiteral("Il registro non risulta stampato né salvato in PDF.\nRegistrare comunque la "
                                           "stampa definitiva del mese di ") +
                                MonthName(month) + QStringLiteral("?"),
                            false, [&] { return WriteFinalPrintRecord(kind, month, lastProgressive, printedRows, std::nullopt); });
}

// Moves the counter to this month, provided its rows still match the print. If a digest is given
// it decides the comparison; otherwise printedRows does, where no value means a month printed
// without rows. Changed means that the operator declined or the rows differ, NotRecorded that the
// lock or the write failed.
FinalRecord VatRegisterPrintWindow::WriteFinalPrintRecord(Kind kind, int month, int lastProgressive,
                                                          const std::optional<std::string>& printedRows,
                                                          const std::optional<QByteArray>& printedDigest)
{
    const RegisterPositions positions = RegisterPositionsOf(kind);
    const QString counter = QLatin1String(positions.counter);
    const QString monthKey = FinalPrintMonthKey(month);
    // The record is written under the lock the registrations that post
    // register rows hold (counter "iv"), and only while the month's rows are
    // those printed: a registration of the month made meanwhile on any
    // workstation is either on the paper or lands after the record. The
    // question about a month before the last recorded one is asked with the
    // lock let go; the counter it named is read again under the lock, and a
    // final print another workstation recorded meanwhile is asked about
    // anew, the lock let go again.
    bool unchanged = false;
    // Each pass reads the counter, asks if necessary, takes the lock and reads the counter again.
    // If the two readings differ, nothing is written and the next pass starts from the new value.
    for (;;) {
        // The counter as it is now: another workstation may have printed
        // since this window opened.
        const std::optional<RegisterFinalMark> current = ReadRegisterMark(counter, positions.counterRead);
        // With "05" recorded, recording "03" would go back, so the operator is asked, with No as
        // the default. An unreadable counter raises no question.
        if (current && RegisterMarkGoesBack(*current, monthKey) &&
            ShowMessage(QStringLiteral("Il registro è già stato stampato in definitiva fino al mese di ") +
                            RegisterLastPrintedMonthName(current->monthKey) +
                            QStringLiteral(".\nRegistrare ") + MonthName(month) +
                            QStringLiteral(" come ultimo mese stampato?"),
                        MsgConfirmDefaultNo, QString()) != MsgYes)
            return FinalRecord::Changed;  // the operator keeps the later month
        LockSet locks;
        if (LockCounter(locks, QStringLiteral("iv"), positions.counterRead) != VmxStat::Ok)
            return FinalRecord::NotRecorded;
        // A long step (the month's rows read whole): a registration that
        // meets it waits for it holding nothing.
        locks.markLongStep(true, LongStepKind::RegisterFinalPrint);
        // Compares both the number and the month. Two failed readings also compare equal, so an
        // unreadable counter does not keep the loop running.
        const bool stillAsRead = ReadRegisterMark(counter, positions.counterRead) == current;
        // Starts as true so that a pass that writes nothing, because the counter or the rows
        // changed, is not taken for a failed write.
        bool written = true;
        if (stillAsRead) {
            const std::optional<std::string> rows = RegisterMonthRows(FinalRegister(kind), monthKey);
            // A month empty both at printing and now counts as unchanged, either as two missing
            // values or as "-" on both sides. Any difference in the rows leaves the counter
            // untouched.
            unchanged = printedDigest ? RowsDigest(rows) == *printedDigest : rows == printedRows;
            if (unchanged)
                written = WriteRegisterMark(counter, RegisterFinalMark{lastProgressive, monthKey}, positions.counterWrite);
        }
        locks.release();  // keeps ArchiveStatus
        if (!written) return FinalRecord::NotRecorded;  // reported
        if (stillAsRead) break;
    }
    // Reached with the lock already released, so other workstations do not wait while the warning
    // is open.
    if (!unchanged) {
        ShowMessage(QStringLiteral("Durante la stampa sono state registrate, variate o annullate registrazioni del "
                                   "mese di ") +
                        MonthName(month) +
                        QStringLiteral(".\nLa stampa definitiva non è stata registrata: ripetere la stampa."),
                    MsgWarning, QStringLiteral("Attenzione"));
        return FinalRecord::Changed;
    }
    return FinalRecord::Recorded;
}

// Registers how the windows are opened and, for the two registers with a final print, a settler
// under the counter name. Takings gets none, in line with the early return in
// SettlePendingFinalPrints.
void RegisterVatRegisterWindows()
{
    Dispatcher::Register(QStringLiteral("e3"), Dispatcher::OpenRule::Modeless, [] { return new STRIV; });
    Dispatcher::Register(QStringLiteral("e4"), Dispatcher::OpenRule::Modeless, [] { return new STRIA; });
    Dispatcher::Register(QStringLiteral("e5"), Dispatcher::OpenRule::Modeless, [] { return new STRIC; });
    // At the entry into a company and year: the final prints a program
    // ended while following left unrecorded.
    for (const VatRegisterPrintWindow::Kind kind : {VatRegisterPrintWindow::Kind::Purchases, VatRegisterPrintWindow::Kind::Sales})
        SetPendingFinalPrintSettler(QLatin1String(RegisterPositionsOf(kind).counter),
                                    [kind] { VatRegisterPrintWindow::SettlePendingFinalPrints(kind); });
}
