/*
 * Builds two windows on the 25-slot VAT table: one edits and saves it, the other only shows it.
 * The entry window keeps the table as read beside its fields. A save gathers the fields, stops on
 * a repeated code, then hands both tables to WriteVatCodeTable, which merges them with what is
 * stored by then. The outcome decides whether the window closes, shows the stored table or stays
 * as typed. Widget row, slot and array index are the same number, so the widgets must exist before
 * a table is shown. The view reads its slots once, during construction.
 */
#include "vat/VatCodeTableWindows.h"

#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Together with the save's 139 + slot, the three ranges adjoin without overlapping: 114 to 138 for
// the view, 139 to 163 for the save, 164 to 188 here. A reported position therefore tells both the
// operation and the slot; changing the slot count or a base would break that.
constexpr int kVatTableFirstReadPosition = 164;  // entry window: slot s at 164 + s
constexpr int kVatViewFirstReadPosition = 114;   // view: row r at 114 + r
constexpr int kVatRowSpacingTwips = 240;

QLabel* VatHeading(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// ---------------------------------------------------------------- VatRateField

VatRateField::VatRateField(QWidget* parent) : QLineEdit(parent)
{
    // 0 to 99 with at most one decimal.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(([0-9]|[0-8][0-9]|9[0-8])(,[0-9]?)?|99(,0?)?|,[0-9]?)?$")), this));
    setAlignment(Qt::AlignRight);
    SetNumericField(this);
    setRate(0);
}

double VatRateField::rate() const
{
    QString t = text().trimmed();
    if (t.isEmpty() || t == QLatin1String(",")) return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

void VatRateField::setRate(double rate) { setText(Format(rate, QStringLiteral("#0.0"))); }

// Rewrites what was typed in the one-decimal form once the field is left, by way of rate() and
// setRate(), so an empty field turns into a zero rate. Setting the text leaves the caret at the
// end, hence the move back to the start.
void VatRateField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    setRate(rate());
    setCursorPosition(0);
}

// ---------------------------------------------------------------- rtiva

rtiva::rtiva(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("rtiva"));
    setWindowTitle(QStringLiteral("Registrazione tabella Iva"));

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    grid->addWidget(VatHeading("Label1", "Codice", this), 0, 0);
    grid->addWidget(VatHeading("Label2", "Aliquota", this), 0, 1);
    grid->addWidget(VatHeading("Label3", "Indetraibile", this), 0, 2);
    grid->addWidget(VatHeading("Label4", "Descrizione", this), 0, 3);
    const int rowHeight = TwipsToPixels(kVatRowSpacingTwips);
    for (int s = 0; s < kVatSlotCount; ++s) {
        m_code[s] = new QLineEdit(this);
        m_code[s]->setObjectName(QStringLiteral("Text1"));
        m_rate[s] = new VatRateField(this);
        m_rate[s]->setObjectName(QStringLiteral("text2"));
        m_mark[s] = new QCheckBox(this);
        m_mark[s]->setObjectName(QStringLiteral("Check1"));
        m_description[s] = new QLineEdit(this);
        m_description[s]->setObjectName(QStringLiteral("Text4"));
        m_description[s]->setMaxLength(15);
        m_description[s]->setFont(ListFont());
        for (QWidget* w : {static_cast<QWidget*>(m_code[s]), static_cast<QWidget*>(m_rate[s]),
                           static_cast<QWidget*>(m_mark[s]), static_cast<QWidget*>(m_description[s])}) {
            // The widgets of a column share one object name; this property tells their rows apart.
            w->setProperty("index", s);
            w->setFixedHeight(rowHeight);
        }
        // Only the code fields are watched, so eventFilter selects the whole text on entry for
        // them and not for the rate or description.
        m_code[s]->installEventFilter(this);
        grid->addWidget(m_code[s], s + 1, 0);
        grid->addWidget(m_rate[s], s + 1, 1);
        grid->addWidget(m_mark[s], s + 1, 2, Qt::AlignHCenter);
        grid->addWidget(m_description[s], s + 1, 3);
    }
    grid->setColumnMinimumWidth(3, 140);

    auto* save = new QPushButton(QStringLiteral("&Registra"), this);
    save->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(save, &QPushButton::clicked, this, &rtiva::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addStretch();

    // The save's walk of every company and year may last seconds: the
    // operator is told how far it has gone.
    m_walking = new QLabel(this);
    m_walking->setObjectName(QStringLiteral("LabelWalk"));
    m_walking->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_walking);
    layout->addLayout(buttons);

    // Tab order: the two buttons, then code, rate and description row by
    // row, then the tick boxes from the last row up.
    QWidget* previous = save;
    // `previous` is captured by reference: each call links the next widget to the last one
    // chained, so the order of the calls is the tab order.
    auto chain = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(cancel);
    for (int s = 0; s < kVatSlotCount; ++s) {
        chain(m_code[s]);
        chain(m_rate[s]);
        chain(m_description[s]);
    }
    for (int s = kVatSlotCount - 1; s >= 0; --s) chain(m_mark[s]);

    // Comes last because showTable writes into every row's widgets.
    load();
}

void rtiva::load() { showTable(ReadVatCodeTable(kVatTableFirstReadPosition)); }

// Makes `table` both the content of the fields and the base against which the next save finds what
// the operator changed. A slot that could not be read looks like an empty row on screen, but stays
// without a record in m_loaded, which is how the save can tell the two apart.
void rtiva::showTable(const VatLoadedTable& table)
{
    m_loaded = table;
    for (int s = 0; s < kVatSlotCount; ++s) {
        const VatTableRow row = VatTableRowOf(m_loaded[s]);
        // The fields are cleared and not just skipped, since the window may already hold typed
        // rows when a save ends in Kept.
        if (row.code.isEmpty()) {
            m_code[s]->clear();
            m_rate[s]->setRate(0);
            m_description[s]->clear();
            m_mark[s]->setChecked(false);
            continue;
        }
        m_code[s]->setText(row.code);
        m_rate[s]->setRate(row.rate);
        m_mark[s]->setChecked(row.nonDeductible);
        m_description[s]->setText(row.description);
    }
}

VatTable rtiva::rows() const
{
    VatTable rows;
    for (int s = 0; s < kVatSlotCount; ++s) {
        rows[s].code = m_code[s]->text();
        rows[s].rate = m_rate[s]->rate();
        rows[s].nonDeductible = m_mark[s]->isChecked();
        rows[s].description = m_description[s]->text();
    }
    return rows;
}

// The rows are taken once, so the repeat check, its message and the write all work on the same
// values, even though the window stays alive during the walk.
void rtiva::registra()
{
    const VatTable table = rows();
    // The walk's line takes room while it shows: the window goes back to
    // its size after it, never keeping a blank band.
    const QSize sizeBefore = size();
    if (const auto repeat = FindRepeatedVatCode(table)) {
        ShowMessage(RepeatedVatCodeMessage(table[repeat->row].code, repeat->count), MsgWarning,
                    QStringLiteral("Errore"));
        return;
    }
    const VatTableWrite write =
        WriteVatCodeTable(m_loaded, table, AskOverwriteChangedElsewhere, [this](int done, int total) {
            m_walking->setText(VatTableWalkWords(done, total));
            m_walking->show();
        });
    m_walking->hide();
    // Hiding the line only schedules a new layout. Activating it now drops the line from the
    // window's minimum size, which could otherwise stop the resize below from reaching the old
    // height.
    if (layout()) layout()->activate();
    if (size() != sizeBefore) resize(sizeBefore);
    switch (write.outcome) {
    case VatTableWrite::Outcome::Written:
        close();
        return;
    // showTable replaces the typed rows and m_loaded alike, so a further save starts from the
    // stored table.
    case VatTableWrite::Outcome::Kept:
        // The table another workstation stored, shown for the operator to see.
        showTable(write.kept);
        return;
    // The rows and m_loaded stay as they were, so the operator can correct the entry and save
    // again.
    case VatTableWrite::Outcome::Refused:
        ShowMessage(write.refusal, MsgWarning, QStringLiteral("Errore"));
        focusRefusedCode(write.refusedCode);
        return;
    case VatTableWrite::Outcome::Failed:
        return;  // reported; nothing stored, the rows stay as typed
    }
}

// The operator is put back on what was refused: the rate of a code still in
// the rows (its rate or deduction changed), else the row that held the code
// the table would lose.
void rtiva::focusRefusedCode(const QString& code)
{
    // A refusal that names no code leaves the focus where it is.
    if (code.isEmpty()) return;
    // Blanks and letter case are ignored: "w1 " typed in a row matches a refused "W1".
    for (int s = 0; s < kVatSlotCount; ++s)
        if (m_code[s]->text().trimmed().compare(code, Qt::CaseInsensitive) == 0) {
            m_rate[s]->setFocus();
            return;
        }
    // The code is no longer in the window, so it is looked up in the table as loaded. If "W1" was
    // loaded in slot 3 and then erased, the focus goes to the code field of row 3, where it can be
    // typed again.
    for (int s = 0; s < kVatSlotCount; ++s)
        if (VatTableRowOf(m_loaded[s]).code.compare(code, Qt::CaseInsensitive) == 0) {
            m_code[s]->setFocus();
            return;
        }
}

bool rtiva::eventFilter(QObject* watched, QEvent* event)
{
    // The text is selected at once, which serves focus by keyboard, and again from the event loop,
    // because a mouse press places the caret after this event. The timer is tied to the field, so
    // it lapses if the field is destroyed, and it does nothing if the focus has already moved on.
    if (event->type() == QEvent::FocusIn) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // After the click that gave the focus has placed the caret.
            QTimer::singleShot(0, field, [field] {
                if (field->hasFocus()) field->selectAll();
            });
            field->selectAll();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- vistiva

vistiva::vistiva(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("vistiva"));
    setWindowTitle(QStringLiteral("Tabella Iva"));
    setPlacement(WindowTop::Twips(0).AtLeft(400));  // at the top, 400 twips from the left

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(16);
    auto* h1 = VatHeading("Label61", "Codice", this);
    auto* h2 = VatHeading("Label62", "Aliquota", this);
    auto* h3 = VatHeading("Label63", "Indetraibile", this);
    auto* h4 = VatHeading("Label64", "Descrizione", this);
    grid->addWidget(h1, 0, 0, Qt::AlignHCenter);
    grid->addWidget(h2, 0, 1, Qt::AlignHCenter);
    grid->addWidget(h3, 0, 2, Qt::AlignHCenter);
    grid->addWidget(h4, 0, 3, Qt::AlignLeft);
    const int rowHeight = TwipsToPixels(kVatRowSpacingTwips);
    auto cell = [&](const char* name, int row, Qt::Alignment align) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setProperty("index", row);
        label->setAlignment(align | Qt::AlignVCenter);
        label->setFixedHeight(rowHeight);
        return label;
    };
    for (int r = 0; r < kVatSlotCount; ++r) {
        m_code[r] = cell("Label1", r, Qt::AlignHCenter);
        m_rate[r] = cell("Label2", r, Qt::AlignHCenter);
        m_mark[r] = cell("Label3", r, Qt::AlignHCenter);
        // The "X" is set once for every row and stays hidden; filling a row only decides whether
        // it is visible.
        m_mark[r]->setText(QStringLiteral("X"));
        m_mark[r]->setVisible(false);
        m_description[r] = cell("Label4", r, Qt::AlignLeft);
        grid->addWidget(m_code[r], r + 1, 0);
        grid->addWidget(m_rate[r], r + 1, 1);
        grid->addWidget(m_mark[r], r + 1, 2);
        grid->addWidget(m_description[r], r + 1, 3);
    }
    grid->setColumnMinimumWidth(0, 60);
    grid->setColumnMinimumWidth(1, 60);
    grid->setColumnMinimumWidth(2, 80);
    grid->setColumnMinimumWidth(3, 140);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();

    for (int r = 0; r < kVatSlotCount; ++r) {
        const std::optional<VatCodeRecord> record = ReadVatSlot(r, kVatViewFirstReadPosition + r);
        // A slot that could not be read, or that has no code, leaves its row blank, even if the
        // record holds a rate or a description.
        if (!record || record->Code.empty()) continue;
        m_code[r]->setText(QString::fromStdString(record->Code));
        m_rate[r]->setText(RateText(record->Rate));
        // Only a mark of exactly 100 counts, the same rule as in VatTableRowOf; a mark of 50 would
        // show nothing.
        m_mark[r]->setVisible(record->NonDeductible == 100);
        m_description[r]->setText(QString::fromStdString(record->Description));
    }
    // Labels take no focus by default, so the window itself accepts it, by Tab or click, and can
    // receive key presses.
    setFocusPolicy(Qt::StrongFocus);
}

QString vistiva::RateText(double rate) { return Format(rate, QString()); }

