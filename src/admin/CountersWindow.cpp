/*
 * Shows the accounting counters in read-only fields and writes back those the operator changed.
 * The constructor builds a caption and a field for each entry of CounterFields(), locks them, then
 * loads the values through the shared ReadBufferPr. variazione unlocks the fields; conferma
 * compares each with the value read at load and hands the differences to WriteCounters. When the
 * operator keeps what another workstation stored, those values become the new base of comparison.
 */
#include "admin/CountersWindow.h"

#include "admin/CompanyDataWindow.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <limits>


// ---------------------------------------------------------------- PROGRES

PROGRES::PROGRES(QWidget* parent) : WorkWindow(parent)
{
    setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("PROGRES"));
    setWindowTitle(QStringLiteral("Progressivi contabili"));

    auto* grid = new QGridLayout;
    int index = 0;
    for (const CounterField& def : CounterFields()) {
        Field f;
        f.def = def;
        auto* caption = new QLabel(QString::fromUtf8(def.caption), this);
        caption->setObjectName(QStringLiteral("Label2"));
        caption->setProperty("index", index);
        f.edit = new QLineEdit(this);
        f.edit->setObjectName(QString::fromLatin1(def.control));
        // Accepts an optional minus, up to nine digits, then an optional comma with up to four
        // decimals: "-12,5" can be typed, a tenth whole digit cannot. Blank text and a lone "-"
        // pass too, so conferma checks the text again.
        f.edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9]{0,9}(,[0-9]{0,4})?")), f.edit));
        f.edit->setAlignment(Qt::AlignRight);
        SetNumericField(f.edit);
        caption->setBuddy(f.edit);
        // Two counters to a row, each a caption and its field: index 3 goes to row 1, columns 2
        // and 3.
        grid->addWidget(caption, index / 2, (index % 2) * 2);
        grid->addWidget(f.edit, index / 2, (index % 2) * 2 + 1);
        m_fields.push_back(f);
        ++index;
    }

    auto* heading = new QLabel(QStringLiteral(" Iva acquisti                Iva vendite       "), this);
    heading->setObjectName(QStringLiteral("Label1"));
    m_ria = new QLabel(this);
    m_ria->setObjectName(QStringLiteral("ria"));
    m_riv = new QLabel(this);
    m_riv->setObjectName(QStringLiteral("riv"));
    auto* registers = new QHBoxLayout;
    registers->addWidget(m_ria);
    registers->addWidget(m_riv);

    m_variazione = new QPushButton(QStringLiteral("&Variazione"), this);
    m_variazione->setObjectName(QStringLiteral("Command1"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("command2"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command3"));
    connect(m_variazione, &QPushButton::clicked, this, &PROGRES::variazione);
    connect(m_ok, &QPushButton::clicked, this, &PROGRES::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_variazione);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(heading);
    layout->addLayout(registers);
    layout->addLayout(buttons);
    resize(440, 260);

    // Must follow the loop above, since setLocked walks m_fields.
    setLocked(true);

    // The counters as they stand now.
    auto load = [this](const char* counter) {
        // Fields are found by comparing the characters of the counter's name; a name without a
        // field is skipped and nothing is read for it.
        for (Field& f : m_fields) {
            if (std::strcmp(f.def.counter, counter) != 0) continue;
            ArchiveStatus = ReadAccountingCounter(counter, ReadBufferPr);
            ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, kCountersReadPosition);
            f.loaded = ArchiveStatus == VmxStat::Ok;
            if (f.loaded) {
                // Taken out at once, because the next counter read reuses ReadBufferPr.
                f.value = ReadBufferPr.Value;
                f.edit->setText(QString::number(f.value));
            }
        }
    };
    // Takes the counter's Text, not its Value: a text of "3" is shown as the name of month 3. A
    // failed read leaves the label empty.
    auto month = [](const char* counter, QLabel* label) {
        ArchiveStatus = ReadAccountingCounter(counter, ReadBufferPr);
        ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, kCountersReadPosition);
        if (ArchiveStatus == VmxStat::Ok)
            label->setText(MonthName(static_cast<int>(Val(QString::fromStdString(ReadBufferPr.Text)))));
    };
    for (const char* counter : {"prot1", "fv1", "bv", "co", "co1", "or", "bc"}) load(counter);
    month("regia1", m_ria);
    month("regiv1", m_riv);
    load("of");
}

void PROGRES::setLocked(bool locked)
{
    // Read-only rather than disabled, so a locked value can still be selected and copied.
    for (Field& f : m_fields) {
        f.edit->setReadOnly(locked);
        // Light grey while locked, the window background colour once unlocked.
        f.edit->setStyleSheet(locked ? QStringLiteral("QLineEdit { background-color: #E0E0E0; }") : QString());
    }
}

void PROGRES::variazione()
{
    setLocked(false);
    // The disabled button is also the record that the fields are unlocked: conferma tests it.
    m_variazione->setEnabled(false);
    m_ok->setFocus();
}

void PROGRES::conferma()
{
    // Still enabled means the fields were never unlocked, so there is nothing to write. Enabling
    // the button again elsewhere would make OK close without saving.
    if (m_variazione->isEnabled()) {
        close();
        return;
    }
    // The counters whose field no longer shows the value read at load.
    std::vector<CounterChange> changed;
    // The same names as the constructor loads. A counter added there but not here would be shown
    // and could be edited, yet its change would not be saved. Nothing is written until all the
    // fields have passed, since a bad one returns before WriteCounters.
    for (const char* counter : {"prot1", "fv1", "bv", "co", "co1", "or", "bc", "of"}) {
        for (const Field& f : m_fields) {
            if (std::strcmp(f.def.counter, counter) != 0) continue;
            const QString text = f.edit->text();
            std::int32_t value = 0;
            if (!CounterFieldValue(text, value)) {
                QApplication::beep();
                ShowMessage(QStringLiteral("Il valore inserito non è valido"), MsgWarning, QStringLiteral("Errore"));
                f.edit->setFocus();
                return;
            }
            // A loaded counter is compared as a number: with 120 loaded, 121 is a change and 120
            // typed again is not. For one that was not loaded, f.value is no stored value, so any
            // text counts as a change, even "0", and nullopt goes along as its old value.
            const bool isChanged = f.loaded ? value != f.value : !text.trimmed().isEmpty();
            if (isChanged)
                changed.push_back({QString::fromLatin1(counter),
                                   f.loaded ? std::optional<std::int32_t>(f.value) : std::nullopt, value});
        }
    }
    std::vector<std::pair<QString, std::optional<std::int32_t>>> stored;
    switch (WriteCounters(changed, AskOverwriteChangedElsewhere, &stored)) {
    case CountersWrite::Written:
        close();
        return;
    case CountersWrite::Kept:
        // The values another workstation stored, shown for the operator to
        // change again from them.
        for (const auto& [name, value] : stored) {
            for (Field& f : m_fields) {
                if (name != QLatin1String(f.def.counter)) continue;
                // The stored value replaces the one read at load: with 120 loaded and 130 now
                // stored, the next OK compares the field with 130. A counter without a stored
                // value goes back to not loaded, with a blank field.
                f.loaded = value.has_value();
                f.value = value.value_or(0);
                f.edit->setText(value ? QString::number(*value) : QString());
            }
        }
        // The window stays open and unlocked, so the operator can type again and press OK.
        return;
    case CountersWrite::Failed:
        return;  // reported; the typed values stay
    }
}
