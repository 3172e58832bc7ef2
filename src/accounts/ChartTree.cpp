/*
 * Fills a tree window with the chart read from HandlePc and copies the text of a clicked node to
 * the clipboard. The constructor runs build once, which makes the root and the two fixed branches,
 * then adds the ledgers, then the accounts. Nodes are found again by the key stored in column 0
 * under kKeyRole, so the order matters: a parent must be in the tree before its children look for
 * it.
 */
#include "accounts/ChartTree.h"

#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "common/RunState.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kKeyRole = Qt::UserRole;
}

LISTAPC::LISTAPC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("LISTAPC"));
    setWindowTitle(QStringLiteral("Struttura piano dei conti"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    resize(420, 480);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeClicked(item); });
    build();
}

QTreeWidgetItem* LISTAPC::node(const QString& key) const
{
    // Walks the whole tree for each lookup, and addNode calls it for each record, so the time to
    // build grows with the square of the number of nodes.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key) return *it;
    return nullptr;
}

QTreeWidgetItem* LISTAPC::addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, bool sorted)
{
    if (node(key)) return nullptr;  // a key already in the tree is left out
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kKeyRole, key);
    int at = parent->childCount();
    if (sorted) {
        // Children in alphabetical order of their text.
        at = 0;
        // The "<=" places an equal text after those already there: with "Affitti" and "Banche"
        // present, "banche" goes in at position 2.
        while (at < parent->childCount() &&
               QString::compare(parent->child(at)->text(0), text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    parent->insertChild(at, item);
    return item;
}

void LISTAPC::build()
{
    auto* root = new QTreeWidgetItem(QStringList{QStringLiteral("Piano dei conti")});
    root->setData(0, kKeyRole, QStringLiteral("piano"));
    m_tree->addTopLevelItem(root);
    addNode(root, QStringLiteral("ricavi"), QStringLiteral("Ricavi"), false);
    addNode(root, QStringLiteral("costi"), QStringLiteral("Costi"), false);

    std::string key, key2, primary;
    AccountRecord r;
    // Ledgers of each nature, then the accounts under their ledgers.
    for (const char* nature : {"c", "r"}) {
        // One full pass over the ledgers is made for each nature, and the branch is fixed for the
        // pass.
        QTreeWidgetItem* parent = node(QLatin1String(nature[0] == 'c' ? "costi" : "ricavi"));
        key = "m";
        // Find positions on kind "m" and Next reads on. The test of the kind in the loop ends the
        // pass at the first record of another kind.
        int status = VmxGet(HandlePc, 11, VmxOp::Find, key, key2, primary, r);
        while (status == VmxStat::Ok && r.AccountKind == "m") {
            if (r.Nature == nature)
                addNode(parent, QLatin1Char('x') + QString::fromStdString(r.LedgerCode),
                        QString::fromStdString(r.AccountName), true);
            status = VmxGet(HandlePc, 11, VmxOp::Next, key, key2, primary, r);
        }
    }
    key = "cc";
    int status = VmxGet(HandlePc, 11, VmxOp::Find, key, key2, primary, r);
    while (status == VmxStat::Ok && r.AccountKind == "cc") {
        // Ledgers hang at the third level, below the root and a nature, and the two parent tests
        // below require at least that depth.
        QTreeWidgetItem* ledger = node(QLatin1Char('x') + QString::fromStdString(r.LedgerCode));
        // An account whose ledger is not in the tree is left out.
        if (ledger && ledger->parent() && ledger->parent()->parent())
            addNode(ledger, QLatin1Char('x') + QString::fromStdString(r.LedgerAndCode),
                    QString::fromStdString(r.AccountName), true);
        status = VmxGet(HandlePc, 11, VmxOp::Next, key, key2, primary, r);
    }
    // Set to Ok whatever ended the loops, as running out of records is their normal way out.
    ArchiveStatus = VmxStat::Ok;
    m_tree->collapseAll();
}

void LISTAPC::nodeClicked(QTreeWidgetItem* item)
{
    if (!item) return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(item->text(0));
}
