/*
 * Lets the operator enter heading lines and a number range, then prints the sheets. Confirming
 * takes one snapshot of the controls, which is first checked and then printed, so the run cannot
 * differ from what was checked. A refusal beeps, shows its message and leaves the fields as typed
 * for correction. The beep goes through a hook shared by the whole process.
 */
#include "vat/SheetNumberingWindow.h"

#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace {

std::function<void()>& SheetNumberingBeepHook()
{
    // A function-local static is built on first use, so the hook can be set before a window
    // exists.
    static std::function<void()> hook;
    return hook;
}

void SheetNumberingBeep()
{
    if (SheetNumberingBeepHook())
        SheetNumberingBeepHook()();
    else
        QApplication::beep();
}

// A whole number of at most `digits` digits; empty reads 0.
QLineEdit* SheetNumberField(const char* name, int digits, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    // The pattern lets digits alone be typed, so a sign or a decimal separator cannot get in; with
    // 7 digits the highest value is 9999999. An empty field is valid too.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,%1}$").arg(digits)), field));
    field->setMaxLength(digits);
    field->setAlignment(Qt::AlignRight);
    SetNumericField(field);
    return field;
}

// toLongLong answers 0 for empty text. The checks refuse that 0 for the first number, the last
// number and the column, while an empty skip field simply means no blank lines.
long long SheetNumberOf(const QLineEdit* field) { return field->text().trimmed().toLongLong(); }

}  // namespace

void NUMERAZ::SetBeep(std::function<void()> beep) { SheetNumberingBeepHook() = std::move(beep); }

NUMERAZ::NUMERAZ(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("NUMERAZ"));
    setWindowTitle(QStringLiteral("Intestazione e numerazione fogli"));

    auto* layout = new QVBoxLayout(this);
    const char* lineNames[4] = {"Text1", "text2", "text3", "text4"};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(QStringLiteral("%1° riga").arg(i + 1), this);
        caption->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        m_lines[i] = new QLineEdit(this);
        m_lines[i]->setObjectName(QString::fromLatin1(lineNames[i]));
        m_lines[i]->setMaxLength(40);
        caption->setBuddy(m_lines[i]);
        layout->addWidget(caption);
        layout->addWidget(m_lines[i]);
    }

    m_first = SheetNumberField("text10", 7, this);
    m_last = SheetNumberField("text11", 7, this);
    m_column = SheetNumberField("text20", 3, this);
    m_skip = SheetNumberField("text21", 2, this);
    auto* numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Numero iniziale:"), m_first);
    numbers->addRow(QStringLiteral("Numero finale:"), m_last);
    numbers->addRow(QStringLiteral("Stampa numerazione alla colonna numero:"), m_column);
    numbers->addRow(QStringLiteral("Salto righe prima della stampa della 1° riga:"), m_skip);
    layout->addLayout(numbers);

    // The caption takes the working year as it stands when the window is built; input() reads it
    // again for each run.
    m_year = new QCheckBox(QStringLiteral("Stampa: ") + WorkingYear + QStringLiteral("/numero"), this);
    m_year->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(m_year);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // This call fills in both button pointers, so the connections have to come after it.
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    connect(ok, &QPushButton::clicked, this, &NUMERAZ::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(buttons);

    // setTabOrder links two widgets at a time, so each one is chained to the one before it. A
    // control added to the window needs its place in this list as well.
    QWidget* previous = m_lines[0];
    for (QWidget* next : {static_cast<QWidget*>(m_lines[1]), static_cast<QWidget*>(m_lines[2]),
                          static_cast<QWidget*>(m_lines[3]), static_cast<QWidget*>(m_first),
                          static_cast<QWidget*>(m_last), static_cast<QWidget*>(m_column),
                          static_cast<QWidget*>(m_skip), static_cast<QWidget*>(m_year), static_cast<QWidget*>(ok),
                          static_cast<QWidget*>(cancel)}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    resize(420, 380);
}

void NUMERAZ::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
}

SheetNumberingInput NUMERAZ::input() const
{
    SheetNumberingInput in;
    for (int i = 0; i < 4; ++i) in.lines[i] = m_lines[i]->text();
    in.first = SheetNumberOf(m_first);
    in.last = SheetNumberOf(m_last);
    // The narrowing to int loses nothing, since the column field holds at most 3 digits and the
    // skip field 2.
    in.column = int(SheetNumberOf(m_column));
    in.skip = int(SheetNumberOf(m_skip));
    in.withYear = m_year->isChecked();
    in.year = WorkingYear;
    return in;
}

void NUMERAZ::conferma()
{
    const SheetNumberingInput in = input();
    if (const std::optional<QString> refusal = CheckSheetNumbering(in)) {
        SheetNumberingBeep();
        ShowMessage(*refusal, MsgWarning, QString());
        return;
    }
    // Set after the checks, so a refusal message is not shown under the wait cursor. Override
    // cursors are stacked, so this one needs its matching restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintSheetNumbering(in);
    QApplication::restoreOverrideCursor();
}
