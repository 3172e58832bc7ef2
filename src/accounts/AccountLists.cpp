/*
 * Prints the customers or suppliers of the chart with the columns the operator ticks. One table
 * ties a column's caption, heading, width and AccountRecord field together, and the checkboxes,
 * heading line and rows are made by walking it in the same order, which keeps values under their
 * headings. ParametricListWindow gathers the ticked element numbers and passes them with the
 * account kind to PrintParametricList, which reads the chart and feeds the matching records to
 * ReportPrint. The two concrete windows differ in name, title and kind.
 */
#include "accounts/AccountLists.h"

#include "accounts/AccountPanel.h"
#include "accounts/ChartPrint.h"
#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "print/ReportPrint.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The element is an identity, not a position: Email is 13 and stands before 10, so lookups compare
// it and do not index the list. The table order is the printed order. Widths are one more than the
// entry limits in AccountPanel, such as 31 for a name of 30 characters, which leaves a blank
// between columns.
const QList<ParametricColumn>& ParametricColumns()
{
    using R = AccountRecord;
    static const QList<ParametricColumn> columns{
        {0, "Ragione sociale", "Ragione sociale", 31, &R::AccountName},
        {1, "2° rigo ragione sociale", "", 31, &R::NameLine2},
        {2, "Indirizzo", "Indirizzo", 31, &R::Address},
        {3, "CAP", "CAP", 6, &R::PostCode},
        {4, "Città", "Città", 26, &R::City},
        {5, "Provincia", "", 3, &R::Province},
        {6, "Partita iva", "P. iva", 12, &R::VatNumber},
        {7, "Codice fiscale", "Codice fiscale", 17, &R::TaxCode},
        {8, "Telefono", "Telefono", 25, &R::Phone},
        {9, "Fax", "Fax", 25, &R::Fax},
        {13, "Email", "Email", 41, &R::Email},
        {10, "Condizioni pagamento", "Pagamento", 31, &R::PaymentCondition},
    };
    return columns;
}

// Gives an empty string for an element that is not in the table.
QString ParametricValue(const AccountRecord& r, int element)
{
    for (const ParametricColumn& c : ParametricColumns())
        if (c.element == element) return QString::fromStdString(r.*c.field);
    return QString();
}

// Adds up the ticked widths: name and CAP, for example, give 31 + 6 = 37.
int ParametricWidth(const QList<int>& ticked)
{
    int width = 0;
    for (const ParametricColumn& c : ParametricColumns())
        if (ticked.contains(c.element)) width += c.width;
    return width;
}

namespace {
// A value in its column: padded with blanks, and cut where it is longer, so
// that the following columns stay under their headings.
QString InColumn(const QString& value, int width)
{
    // The last argument cuts longer text; without it leftJustified would return the value whole
    // and push the rest of the row to the right.
    return value.leftJustified(width, QLatin1Char(' '), true);
}
}  // namespace

// A column with an empty heading still adds its blanks. "Provincia" gives 3 of them, so the next
// heading stays in place.
QString ParametricHeadingLine(const QList<int>& ticked)
{
    QString line;
    for (const ParametricColumn& c : ParametricColumns())
        if (ticked.contains(c.element)) line += InColumn(QString::fromUtf8(c.heading), c.width);
    return line;
}

// The order comes from the table, so the order of the numbers in the ticked list does not matter.
QString ParametricRow(const AccountRecord& record, const QList<int>& ticked)
{
    QString line;
    for (const ParametricColumn& c : ParametricColumns())
        if (ticked.contains(c.element)) line += InColumn(QString::fromStdString(record.*c.field), c.width);
    return line;
}

QString ParametricTitle(const QString& title, const QString& date, int width, int page)
{
    // The gap before the page number grows with the list: 14 blanks at a width of 70. For a width
    // under 56 qMax stops the count from going negative.
    return QStringLiteral("Data: ") + date + QString(20, QLatin1Char(' ')) + title +
           QString(qMax(0, width - 56), QLatin1Char(' ')) + QStringLiteral("Pag.") + Str(page);
}

void PrintParametricList(const char* kind, const QList<int>& ticked, bool preview)
{
    // A narrow choice still gets rules of 70 characters: name and CAP alone would make 37.
    const int width = qMax(70, ParametricWidth(ticked));
    const QString separator(width, QChar(0x00AF));
    const QString date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Wrapped so that the texts are compared; two plain char pointers would be compared by
    // address.
    const QString title = QLatin1String(kind) == QLatin1String(kCustomerKind) ? QStringLiteral("STAMPA CLIENTI")
                                                                              : QStringLiteral("STAMPA FORNITORI");
    const QString company = CurrentCompanyName();
    const QString heading = ParametricHeadingLine(ticked);
    // Builds the page heading again for each page number it is given. The values are captured by
    // copy, so the block does not depend on these locals.
    auto block = [=](int page) {
        return QStringList{separator, ParametricTitle(title, date, width, page), company, separator, heading};
    };
    ReportPrint report(preview, block, {separator});
    std::string key, key2, primary;
    AccountRecord r;
    // Puts the reading position before the first record. The loop then runs until the first status
    // other than Ok, which stays in ArchiveStatus.
    ArchiveStatus = VmxBOF(HandlePc, 1);
    while ((ArchiveStatus = VmxGet(HandlePc, 1, VmxOp::Next, key, key2, primary, r)) == VmxStat::Ok) {
        if (r.AccountKind == kind) report.AddRow(ParametricRow(r, ticked));
    }
    report.Finish({separator, QStringLiteral(" ")});
}

ParametricListWindow::ParametricListWindow(const char* windowName, const char* title, const char* kind,
                                           QWidget* parent)
    : WorkWindow(parent), m_kind(kind)
{
    setObjectName(QLatin1String(windowName));
    setWindowTitle(QLatin1String(title));
    auto* grid = new QGridLayout;
    int i = 0;
    for (const ParametricColumn& c : ParametricColumns()) {
        auto* box = new QCheckBox(QString::fromUtf8(c.caption), this);
        box->setObjectName(QStringLiteral("Check2_%1").arg(c.element));
        // The box carries its element number, so that ticked() and columnBox() do not depend on
        // its place in the grid.
        box->setProperty("element", c.element);
        connect(box, &QCheckBox::toggled, this, [this] { updateWidth(); });
        m_boxes << box;
        // Fills downwards, six boxes to a grid column: the eighth box, i = 7, lands in row 1,
        // column 1.
        grid->addWidget(box, i % 6, i / 6);
        ++i;
    }
    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    m_width = new QLabel(this);
    m_width->setObjectName(QStringLiteral("Label13"));
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    connect(ok, &QPushButton::clicked, this, [this] { print(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addWidget(m_preview);
    row->addStretch();
    row->addWidget(m_width);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(480, 260);
}

QCheckBox* ParametricListWindow::columnBox(int element) const
{
    for (QCheckBox* box : m_boxes)
        if (box->property("element").toInt() == element) return box;
    return nullptr;
}

QList<int> ParametricListWindow::ticked() const
{
    QList<int> elements;
    for (QCheckBox* box : m_boxes)
        if (box->isChecked()) elements << box->property("element").toInt();
    return elements;
}

// The label is more than a display: print() reads the total back from it.
void ParametricListWindow::updateWidth()
{
    m_width->setText(QString::number(ParametricWidth(ticked())));
}

bool ParametricListWindow::print()
{
    // The widths in the table are all above zero, so a total of 0 means that nothing is ticked.
    if (Val(m_width->text()) == 0) {
        AccountsBeep();
        ShowMessage(QString::fromUtf8("Non è stato selezionato nessun dato da stampare"), 48, QStringLiteral("Zundo"));
        return false;
    }
    PrintParametricList(m_kind, ticked(), m_preview->isChecked());
    return true;
}

sps::sps(QWidget* parent) : ParametricListWindow("sps", "Stampa parametrica clienti", kCustomerKind, parent) {}

spsforn::spsforn(QWidget* parent)
    : ParametricListWindow("spsforn", "Stampa parametrica fornitori", kSupplierKind, parent)
{
}

