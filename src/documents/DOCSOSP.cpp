/*
 * Shows one of four kinds of pending document at a time, with a total, and lets the user open a
 * document or take selected ones off the list. The constructor, a click on an option and a
 * confirmed removal all go through FillList, which reads the documents again and rewrites lines
 * and total together. The window keeps no ids of its own: opening and removing both get them back
 * from the text of the list lines, so that text must keep the form PendingDocumentIdOfLine reads.
 */
#include "documents/DOCSOSP.h"

#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "documents/DocumentViewWindows.h"
#include "documents/PendingDocuments.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace docsosp_window {
namespace {

// Each number is at once the suffix of an option's object name and the PendingList value it is
// cast to, so a change here changes which list is read. Position and number differ: position 2
// holds 4.
constexpr int kDocsospIndexes[4] = {1, 2, 4, 6};

}  // namespace
}  // namespace docsosp_window

DOCSOSP::DOCSOSP(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("DOCSOSP"));
    setWindowTitle(QStringLiteral("Documenti sospesi"));
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);
    auto* layout = new QVBoxLayout(this);

    auto* options = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        const int index = docsosp_window::kDocsospIndexes[i];
        auto* option = new QRadioButton(
            QString::fromUtf8(PendingListOf(static_cast<PendingList>(index)).caption), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(index));
        option->setProperty("index", index);
        group->addButton(option);
        options->addWidget(option);
        m_options[size_t(i)] = option;
        connect(option, &QRadioButton::clicked, this, [this, index] { FillList(index, true); });
    }
    options->addStretch();
    layout->addLayout(options);

    m_heading = new QLabel(PendingDocumentsHeading(false), this);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setFont(ListFont());
    layout->addWidget(m_heading);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);

    auto* totalRow = new QHBoxLayout;
    auto* totalCaption = new QLabel(QStringLiteral("Totale:"), this);
    totalCaption->setObjectName(QStringLiteral("Label3"));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("Label2"));
    m_total->setFont(ListFont());
    m_total->setMinimumWidth(140);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addStretch();
    totalRow->addWidget(totalCaption);
    totalRow->addWidget(m_total);
    layout->addLayout(totalRow);

    m_hide = new QPushButton(QStringLiteral("Elimina dal presente elenco i documenti sospesi selezionati"), this);
    m_hide->setObjectName(QStringLiteral("command1"));
    layout->addWidget(m_hide);
    connect(m_hide, &QPushButton::clicked, this, &DOCSOSP::HideSelectedDocuments);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { docsosp_visual(); });
    m_list->installEventFilter(this);

    // The list lines reach past the amount to the document's id; the window
    // shows the columns up to the amount.
    const int width = QFontMetrics(ListFont()).horizontalAdvance(QString(64, QLatin1Char('0')));
    // 64 digits plus 60 pixels, but at least 560: digits 7 pixels wide give 508, so 560 is used,
    // while 9 pixels give 636.
    resize(std::max(560, width + 60), 430);

    // setChecked does not emit clicked, so the list has to be filled by hand; m_options[2] and the
    // 4 passed below are the same option and must change together.
    m_options[2]->setChecked(true);
    FillList(4, true);
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    m_list->setFocus();
}

// Null for a number that is not in the table, such as 3.
QRadioButton* DOCSOSP::option(int index) const
{
    for (int i = 0; i < 4; ++i)
        if (docsosp_window::kDocsospIndexes[i] == index) return m_options[size_t(i)];
    return nullptr;
}

int DOCSOSP::chosenIndex() const
{
    for (int i = 0; i < 4; ++i)
        if (m_options[size_t(i)]->isChecked()) return docsosp_window::kDocsospIndexes[i];
    return 4;
}

void DOCSOSP::firstShown()
{
    m_list->setFocus(Qt::OtherFocusReason);
    if (m_list->count() > 0) m_list->setCurrentRow(0);
}

void DOCSOSP::FillList(int index, bool busy)
{
    // The heading goes back to the ordinary one only here. The refill after a removal passes
    // false, which is enough because the option, and so the heading, has not changed.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_heading->setText(PendingDocumentsHeading(false));
    }
    const PendingList list = static_cast<PendingList>(index);
    if (PendingListOf(list).supplier) m_heading->setText(PendingDocumentsHeading(true));
    m_list->clear();
    const PendingDocuments pending = ListPendingDocuments(list);
    m_list->addItems(pending.lines);
    m_total->setText(PendingTotalText(pending.total));
    if (busy) QApplication::restoreOverrideCursor();
}

void DOCSOSP::docsosp_visual()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item) return;
    const QString id = PendingDocumentIdOfLine(item->text());
    // A line that yields no id leaves the document view as it is.
    if (id.isEmpty()) return;
    azzeravisdoc1();
    visualvisdoc1(id);
    if (VISDOC1::Existing()) ShowDocumentView();
}

void DOCSOSP::HideSelectedDocuments()
{
    // The ids are collected before the refill, since clearing the list destroys its items and the
    // selection with them.
    QStringList ids;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) ids << PendingDocumentIdOfLine(m_list->item(i)->text());
    if (ids.isEmpty()) {
        ShowMessage(QStringLiteral("Non è stato selezionato nessun documento"), MsgWarning, QString());
        return;
    }
    // Every answer but Yes, closing the question included, leaves the list and its selection
    // alone.
    if (ShowMessage(QStringLiteral("I documenti selezionati non saranno più presenti in questa visualizzazione. "
                                   "Rimangono comunque sempre disponibili nelle altre funzioni. Confermare "
                                   "l'operazione?"),
                    MsgConfirmDefaultNo, QString()) != MsgYes)
        return;
    // Must come before FillList, which would otherwise read the list with these documents still in
    // it.
    HidePendingDocuments(ids);
    FillList(chosenIndex(), false);
    m_list->setFocus(Qt::OtherFocusReason);
    if (m_list->count() > 0) m_list->setCurrentRow(0);
}

bool DOCSOSP::eventFilter(QObject* watched, QEvent* event)
{
    // Return and the keypad's Enter are both taken here, and true stops them from reaching the
    // list as well; other events go on to WorkWindow.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            docsosp_visual();
            return true;
        }
    }
    return WorkWindow::eventFilter(watched, event);
}
