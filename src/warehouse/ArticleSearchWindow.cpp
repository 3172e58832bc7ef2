/*
 * Lets the operator search the articles by text and pick one, whose code the caller then reads
 * from choice(). The check boxes and combos are the live copy of the settings: the constructor
 * fills them from the files, settings() reads them back for a search, and done() writes them when
 * the dialog closes, whether a row was chosen or not. A search starts from Enter in the text field
 * or from leaving that field, and eventFilter keeps the two from both running for one Enter.
 * Hiding a column changes the view alone, as the rows carry the full set of cells.
 */
#include "warehouse/ArticleSearchWindow.h"

#include "archive/ParameterRecord.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "shell/Parameters.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kShownColumnWidth = 120;

const char* const kFieldCaptions[6] = {"Codice", "Descrizione", "Descrizi. agg.", "Categoria", "Campo libero 1",
                                       "Campo libero 2"};
const char* const kColumnCaptions[13] = {"Descrizione", "Descriz. agg.", "invisibile", "Categoria", "Libero 1",
                                         "Libero 2",    "List.",         "List.",      "List.",     "Esistenza",
                                         "Ordinato",    "Impegnato",     "Disponibilità"};

// `column` counts from 1, as in ArticleSearchHeading; the tree counts from 0. Column 7, the second
// free field, is the last with text, so tree column 6 is left-aligned and tree column 7, the first
// price, right-aligned.
bool IsTextColumn(int column) { return column <= 7; }

}  // namespace

ricercam7::ricercam7(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ricercam7"));
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(QStringLiteral("Testo da ricercare"), this);
    label->setObjectName(QStringLiteral("Label2"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    SetFieldPopup(m_text, kEditPopup);
    m_text->installEventFilter(this);

    auto* searchFrame = new QGroupBox(QStringLiteral("Ricerca nei campi:"), this);
    searchFrame->setObjectName(QStringLiteral("Image2"));
    auto* searchLayout = new QGridLayout(searchFrame);
    for (int i = 0; i < 6; ++i) {
        m_fields[i] = new QCheckBox(QString::fromUtf8(kFieldCaptions[i]), searchFrame);
        m_fields[i]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        m_fields[i]->setChecked(true);
        searchLayout->addWidget(m_fields[i], i / 3, i % 3);
    }

    auto* showFrame = new QGroupBox(QStringLiteral("Visualizza"), this);
    showFrame->setObjectName(QStringLiteral("Image1"));
    auto* showLayout = new QGridLayout(showFrame);
    int cell = 0;
    for (int i = 0; i < 13; ++i) {
        m_columns[i] = new QCheckBox(QString::fromUtf8(kColumnCaptions[i]), showFrame);
        m_columns[i]->setObjectName(QStringLiteral("Checkx%1").arg(i + 1));
        // This box stays out of the grid but still exists, because settings() and applyColumn go
        // through all thirteen. Skipping ++cell closes the gap: box 3 takes cell 2, and the twelve
        // visible boxes fill two rows of six, leaving row 2 to the price list combos.
        if (i == 2) {
            m_columns[i]->hide();  // the column is never filled
            continue;
        }
        showLayout->addWidget(m_columns[i], cell / 6, cell % 6);
        ++cell;
    }
    for (int i = 0; i < 3; ++i) {
        m_lists[i] = new QComboBox(showFrame);
        m_lists[i]->setObjectName(QStringLiteral("Combo%1").arg(i + 1));
        for (int n = 1; n <= 50; ++n) m_lists[i]->addItem(QString::number(n));
        m_lists[i]->setCurrentIndex(i);
        showLayout->addWidget(m_lists[i], 2, i);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("XPLV1"));
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setColumnCount(kArticleSearchColumns);
    m_list->header()->setStretchLastSection(false);
    // Needed for Enter on the list, which eventFilter handles before the tree sees it.
    m_list->installEventFilter(this);
    // Enter on a row and a double click both activate it.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { chooseCurrentRow(); });

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_text, 1);
    auto* frames = new QHBoxLayout;
    frames->addWidget(searchFrame);
    frames->addWidget(showFrame, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(frames);
    layout->addWidget(m_list, 1);
    resize(900, 560);
    if (WindowBackgroundStyle > 0) ApplyWindowBackground(this);

    // The columns, and the switches and price lists of the settings files.
    const ArticleSearchSettings initial;
    // Headings start from the default settings; those of the three price lists are overwritten
    // below, once the combos hold the stored lists.
    QStringList headings;
    for (int c = 1; c <= kArticleSearchColumns; ++c) headings << ArticleSearchHeading(c, initial);
    m_list->setHeaderLabels(headings);
    m_list->setColumnWidth(0, 110);
    m_list->setColumnWidth(kArticleSearchColumns - 1, 15);
    for (int c = 1; c < kArticleSearchColumns; ++c) {
        const Qt::Alignment align = IsTextColumn(c + 1) ? Qt::AlignLeft : Qt::AlignRight;
        m_list->headerItem()->setTextAlignment(c, align | Qt::AlignVCenter);
    }
    const ArticleSearchSettings s = ReadArticleSearchSettings();
    for (int i = 0; i < 6; ++i) m_fields[i]->setChecked(s.fields[i]);
    for (int i = 0; i < 13; ++i) {
        // The box is set before its signal is connected, and applyColumn is then called by hand.
        // The signal alone would not do: toggled fires on a change, so a box that starts clear and
        // stays clear would leave its column visible.
        m_columns[i]->setChecked(s.columns[i]);
        connect(m_columns[i], &QCheckBox::toggled, this, [this, i] { applyColumn(i); });
        applyColumn(i);
    }
    for (int i = 0; i < 3; ++i) {
        // Combo entry 0 is price list 1, hence the - 1 here and the + 1 in settings(). As with the
        // columns, the heading is set by hand because choosing the entry already current sends no
        // signal.
        m_lists[i]->setCurrentIndex(s.priceLists[i] - 1);
        connect(m_lists[i], &QComboBox::currentIndexChanged, this, [this, i] { applyPriceListHeading(i); });
        applyPriceListHeading(i);
    }
    m_text->setFocus();
}

// Tree column 0, the article code, has no switch, so it stays visible and chooseCurrentRow can
// rely on it. Switch 0 drives tree column 1, the description, and switch 12 drives tree column 13.
// Showing a column again gives it the standard width, not the one it had before.
void ricercam7::applyColumn(int index)
{
    const int column = index + 1;  // switch i shows list column i + 1 (counted from 1)
    const bool shown = m_columns[index]->isChecked();
    m_list->setColumnHidden(column, !shown);
    if (shown) m_list->setColumnWidth(column, kShownColumnWidth);
}

void ricercam7::applyPriceListHeading(int which)
{
    // Price lists begin at tree column 7 (heading column 8), so combo 2 writes to tree column 9.
    m_list->headerItem()->setText(7 + which, QStringLiteral("Listino ") + m_lists[which]->currentText());
}

ArticleSearchSettings ricercam7::settings() const
{
    ArticleSearchSettings s;
    for (int i = 0; i < 6; ++i) s.fields[i] = m_fields[i]->isChecked();
    for (int i = 0; i < 13; ++i) s.columns[i] = m_columns[i]->isChecked();
    for (int i = 0; i < 3; ++i) s.priceLists[i] = m_lists[i]->currentIndex() + 1;
    return s;
}

// Replaces the list with the rows for the present text and settings. It does not test for an empty
// text itself; both places in eventFilter do so before they call it.
void ricercam7::runSearch()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->clear();
    const QList<QStringList> rows = RunArticleSearch(m_text->text(), settings(), Parameters().UnitPriceDecimals);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& row : rows) {
        auto* item = new QTreeWidgetItem(row);
        for (int c = 7; c < kArticleSearchColumns; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    // The tree takes ownership of the items here. They are added in one go, in the order
    // RunArticleSearch returned them.
    m_list->addTopLevelItems(items);
    // Selecting the first row lets a second Enter choose it at once, as the first Enter has moved
    // the focus to the list.
    if (!items.isEmpty()) m_list->setCurrentItem(items.first());
    QApplication::restoreOverrideCursor();
}

void ricercam7::chooseCurrentRow()
{
    QTreeWidgetItem* item = m_list->currentItem();
    // The choice must be set before accept(), which leads to done() and closes the window. With no
    // current row the dialog is still accepted, but the choice is "".
    m_choice = item ? item->text(0).trimmed() : QString();
    accept();
}

// accept() and reject() both come through here, which makes it the one place where the settings
// are saved. A choice survives an accepted close alone. A failed write is shown while the window
// is still open and does not stop it from closing.
void ricercam7::done(int result)
{
    if (result != QDialog::Accepted) m_choice.clear();
    const QString failed = WriteArticleSearchSettings(settings());
    if (!failed.isEmpty()) ShowMessage(failed, MsgWarning, QString());
    QDialog::done(result);
}

void ricercam7::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog hidden and shown again keeps the place the operator gave it.
    if (m_shownOnce) return;
    m_shownOnce = true;
    CentreOnScreen(this);
}

void ricercam7::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter belongs to the search field and the list; the window has no
    // default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

bool ricercam7::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == m_text && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!m_text->text().isEmpty()) {
                runSearch();
                // Must be set before setFocus(): moving the focus sends FocusOut to the text
                // field, and without the flag that branch would run the same search a second time.
                m_searchedByEnter = true;
                m_list->setFocus();
            }
            // Enter is consumed even when the text is empty, so it does nothing further in the
            // dialog.
            return true;
        }
    } else if (obj == m_text && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byEnter = m_searchedByEnter;
        // Cleared on the first FocusOut, so that the flag covers one Enter and the next departure
        // from the field searches again.
        m_searchedByEnter = false;
        // Switching to another window or opening a popup menu also takes the focus away, but the
        // operator has not finished with the field, so neither starts a search. Tab or a click on
        // another control does.
        if (!byEnter && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !m_text->text().isEmpty())
            runSearch();
    } else if (obj == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseCurrentRow();
            // Consuming the key keeps the tree from also sending itemActivated, which would call
            // chooseCurrentRow a second time. Enter on an empty list closes the dialog with "".
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}
