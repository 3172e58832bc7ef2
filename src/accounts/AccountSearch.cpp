/*
 * Finds customers or suppliers by a wildcard pattern and lists them so that a card can be opened.
 * Leaving the pattern field starts TROVA::search, which has SearchAccounts walk one kind of
 * account and test six fields of each with LikeMatch. Entering the field or clicking a kind button
 * empties the list, so the rows belong to the kind now chosen; openSelected relies on this when it
 * picks the card by the button alone. The walk writes the shared ArchiveStatus.
 */
#include "accounts/AccountSearch.h"

#include "accounts/AccountPanel.h"
#include "accounts/CustomerCard.h"
#include "accounts/SupplierCard.h"
#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "common/RunState.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QHeaderView>
#include <QTreeWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Matches pattern[p..] against text[t..].
bool MatchFrom(const QString& text, int t, const QString& pattern, int p)
{
    while (p < pattern.size()) {
        const QChar c = pattern.at(p);
        if (c == QLatin1Char('*')) {
            while (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) ++p;
            if (p == pattern.size()) return true;
            // The star may stand for no character or for several, so the rest of the pattern is
            // tried at each position, the end of the text included. With *ROSSI* on MARIO ROSSI
            // SPA the rest fails at 0 to 5 and matches from 6, where the last star accepts what
            // remains.
            for (int k = t; k <= text.size(); ++k)
                if (MatchFrom(text, k, pattern, p)) return true;
            return false;
        }
        if (t >= text.size()) return false;
        const QChar ch = text.at(t);
        if (c == QLatin1Char('?')) {
            ++p;
        } else if (c == QLatin1Char('#')) {
            if (!ch.isDigit()) return false;
            ++p;
        } else if (c == QLatin1Char('[')) {
            const int close = pattern.indexOf(QLatin1Char(']'), p + 1);
            if (close < 0) {
                // An unclosed bracket stands for itself.
                if (ch != c) return false;
                ++p;
            } else {
                // The characters between the brackets, a leading exclamation mark taken off as
                // negation. An empty list matches nothing; an exclamation mark alone matches any
                // one character.
                QString list = pattern.mid(p + 1, close - p - 1);
                bool negate = list.startsWith(QLatin1Char('!'));
                if (negate) list.remove(0, 1);
                bool in = false;
                for (int i = 0; i < list.size(); ++i) {
                    // A hyphen makes a range only with a character on both sides: A-C accepts B,
                    // while in A- the hyphen is a plain entry. Bounds are compared by character
                    // code, so C-A accepts nothing.
                    if (i + 2 < list.size() && list.at(i + 1) == QLatin1Char('-')) {
                        if (ch >= list.at(i) && ch <= list.at(i + 2)) in = true;
                        i += 2;
                    } else if (list.at(i) == ch) {
                        in = true;
                    }
                }
                if (in == negate) return false;
                p = close + 1;
            }
        } else {
            if (ch != c) return false;
            ++p;
        }
        ++t;
    }
    // Both must end together: the pattern ROSSI does not match ROSSI SPA, which needs ROSSI*.
    return t == text.size();
}

}  // namespace

bool LikeMatch(const QString& text, const QString& pattern)
{
    return MatchFrom(text, 0, pattern, 0);
}

AccountSearchRow SearchRowOf(const AccountRecord& r)
{
    return {QString::fromStdString(r.AccountName), QString::fromStdString(r.Address), QString::fromStdString(r.City),
            QString::fromStdString(r.VatNumber), QString::fromStdString(r.TaxCode)};
}

QList<AccountSearchRow> SearchAccounts(const QString& typed, const char* kind)
{
    QList<AccountSearchRow> rows;
    // Pattern and fields are both put in capitals, which makes the search ignore case; LikeMatch
    // by itself tells cases apart, bracket ranges included.
    const QString pattern = typed.toUpper();
    std::string key = kind, key2, primary;
    AccountRecord r;
    ArchiveStatus = VmxGet(HandlePc, 11, VmxOp::Find, key, key2, primary, r);
    // Index 11 is walked from the record found for the kind until the kind changes. A read with
    // any other status ends the walk too, and the rows gathered so far are returned.
    while (ArchiveStatus == VmxStat::Ok && r.AccountKind == kind) {
        for (const std::string* field : {&r.AccountName, &r.NameLine2, &r.Address, &r.City, &r.VatNumber, &r.TaxCode}) {
            if (LikeMatch(QString::fromStdString(*field).toUpper(), pattern)) {
                rows << SearchRowOf(r);
                // One matching field is enough, and stopping here keeps an account with several
                // matches to one row. NameLine2 is tested but not shown, so a row may display no
                // matching value.
                break;
            }
        }
        ArchiveStatus = VmxGet(HandlePc, 11, VmxOp::Next, key, key2, primary, r);
    }
    return rows;
}

TROVA::TROVA(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("TROVA"));
    setWindowTitle(QStringLiteral("Ricerca cliente/fornitore"));
    auto* caption = new QLabel(QStringLiteral("Trova"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("text1"));
    m_customers = new QRadioButton(QStringLiteral("Cliente"), this);
    m_customers->setObjectName(QStringLiteral("Option1"));
    m_suppliers = new QRadioButton(QStringLiteral("Fornitore"), this);
    m_suppliers->setObjectName(QStringLiteral("Option2"));
    m_customers->setChecked(true);
    auto* hint = new QLabel(
        QStringLiteral("(Inserire anche caratteri jolly p.e. *rossi*. Doppio clic per visualizzare scheda)"), this);
    hint->setObjectName(QStringLiteral("Label3"));
    // Real columns: every value stands whole under its heading, whatever
    // the font and the length of the values before it.
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({QStringLiteral("Ragione sociale"), QStringLiteral("Indirizzo"),
                             QString::fromUtf8("Città"), QStringLiteral("P.Iva"), QStringLiteral("C.F.")});
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    fitSearchColumns();

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_pattern, 1);
    row->addWidget(m_customers);
    row->addWidget(m_suppliers);
    layout->addLayout(row);
    layout->addWidget(hint);
    layout->addWidget(m_list, 1);
    resize(960, 420);

    // Overrides the default set above; the two buttons share a parent, so Qt unchecks Cliente by
    // itself.
    if (AccountSearchKind == 2) m_suppliers->setChecked(true);
    SetNumericField(m_pattern);
    m_pattern->installEventFilter(this);
    connect(m_customers, &QRadioButton::clicked, m_list, &QTreeWidget::clear);
    connect(m_suppliers, &QRadioButton::clicked, m_list, &QTreeWidget::clear);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
}

bool TROVA::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == m_pattern) {
        if (event->type() == QEvent::FocusIn) m_list->clear();
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a popup takes the focus although the operator
            // has not finished with the field, so no search runs then.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) search();
        }
    }
    return WorkWindow::eventFilter(obj, event);
}

void TROVA::search()
{
    // An empty field lists nothing, whereas a single star matches each account walked.
    if (m_pattern->text().isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<QTreeWidgetItem*> items;
    for (const AccountSearchRow& row :
         SearchAccounts(m_pattern->text(), m_customers->isChecked() ? kCustomerKind : kSupplierKind))
        items << new QTreeWidgetItem(QStringList{row.name, row.address, row.city, row.vatNumber, row.taxCode});
    // Rows are added to those already there, so the list must have been emptied first, which the
    // focus entering the field does. The tree takes ownership of the items.
    m_list->addTopLevelItems(items);
    fitSearchColumns();
    QApplication::restoreOverrideCursor();
}

// Each column is as wide as the characters its value may take (name and
// address 31, city 26, VAT number 12, tax code 17), so the headings stay put
// from one search to the next; a value wider than that widens its column
// rather than being cut.
void TROVA::fitSearchColumns()
{
    static constexpr int kColumnChars[5] = {31, 31, 26, 12, 17};
    const QFontMetrics metrics(m_list->font());
    for (int column = 0; column < 5; ++column) {
        int width = metrics.horizontalAdvance(QString(kColumnChars[column], QLatin1Char('0')));
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(m_list->topLevelItem(row)->text(column)) + 12);
        m_list->setColumnWidth(column, width);
    }
}

QString TROVA::openSelected()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) return QString();
    const QString name = item->text(0);
    if (name.trimmed().isEmpty()) return QString();
    if (m_customers->isChecked())
        ShowCustomerCard(name);
    else
        ShowSupplierCard(name);
    return name;
}
