/*
 * Lets the operator choose an article in a modal window and puts its code into the field that
 * asked. A key press goes from the handler of InstallArticleCodeKeys through ArticlePickerForKey
 * to PickArticleFromField, which passes the typed text on in the shared SearchText. The list
 * windows read that text in their constructor, so it must be set before the window is created. The
 * answer is read from choice() once the modal run has ended.
 */
#include "warehouse/ArticlePickers.h"

#include "accounts/AccountPanel.h"
#include "accounts/SearchLists.h"
#include "common/EntryWidgets.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "print/PrintFonts.h"
#include "warehouse/ArticleSearchWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

bool IsPickerEnterKey(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

}  // namespace

ArticlePickerList::ArticlePickerList(ArticlePickerOrder order, QWidget* parent) : QDialog(parent), m_order(order)
{
    setObjectName(order == ArticlePickerOrder::ByDescription ? QStringLiteral("ricercam") : QStringLiteral("ricercam2"));
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_heading = new QLabel(ArticlePickerHeading(order), this);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setFont(ListFont());
    m_heading->setTextFormat(Qt::PlainText);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());
    // The list has the focus, so its key presses are caught here before it can act on Enter or Esc
    // itself; keyPressEvent serves the keys that reach the dialog.
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { pick(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_heading);
    layout->addWidget(m_list);
    resize(order == ArticlePickerOrder::ByDescription ? 440 : 400, 360);
    ApplyWindowBackground(this);

    m_list->addItems(ReadArticlePickerLines(order, SearchText, ArticlePickerRows()));
    // The first line is selected so that Enter alone takes it. An empty list has no current line,
    // and pick then gives "".
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    m_list->setFocus();
}

void ArticlePickerList::pick()
{
    QListWidgetItem* item = m_list->currentItem();
    // A line can be current without being selected, for example after a Ctrl+click on it, and then
    // it does not count as chosen.
    m_choice = item && item->isSelected() ? ArticleCodeOfPickerLine(m_order, item->text()) : QString();
    // Accepts even with an empty choice: the callers look at choice(), not at the dialog's result.
    accept();
}

void ArticlePickerList::cancel()
{
    m_choice.clear();
    reject();
}

bool ArticlePickerList::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsPickerEnterKey(key)) {
            pick();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}

void ArticlePickerList::keyPressEvent(QKeyEvent* event)
{
    if (IsPickerEnterKey(event)) {
        pick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

ricercam::ricercam(QWidget* parent) : ArticlePickerList(ArticlePickerOrder::ByDescription, parent) {}
ricercam2::ricercam2(QWidget* parent) : ArticlePickerList(ArticlePickerOrder::ByCode, parent) {}

std::optional<ArticlePicker> ArticlePickerForKey(int key, ArticleCodeKeys keys)
{
    switch (key) {
    case Qt::Key_F5: return ArticlePicker::ByDescription;
    case Qt::Key_F6: return ArticlePicker::ByCode;
    // Where the field does not offer F7, the key falls through to "no picker" and stays unhandled.
    case Qt::Key_F7:
        if (keys == ArticleCodeKeys::F5F6F7) return ArticlePicker::Search;
        break;
    default: break;
    }
    return std::nullopt;
}

QString ShowArticlePicker(ArticlePicker which)
{
    // Taken before the picker exists, so it is the window the operator was working in.
    QWidget* parent = QApplication::activeWindow();
    switch (which) {
    case ArticlePicker::ByDescription: {
        ricercam picker(parent);
        ExecModal(picker);
        return picker.choice();
    }
    case ArticlePicker::ByCode: {
        ricercam2 picker(parent);
        ExecModal(picker);
        return picker.choice();
    }
    case ArticlePicker::Search: {
        ricercam7 window(parent);
        ExecModal(window);
        return window.choice();
    }
    }
    return QString();
}

QString PickArticleFromField(QLineEdit* field, ArticlePicker which)
{
    // Saved before the field is cleared, or the list would start from an empty text.
    SearchText = field->text();
    field->clear();
    field->setText(ShowArticlePicker(which));
    // Read back from the field, so the caller gets the code after the field's own length limit.
    return field->text();
}

void InstallArticleCodeKeys(QLineEdit* field, ArticleCodeKeys keys, std::function<void()> afterPick)
{
    SetSearchHint(field, keys == ArticleCodeKeys::F5F6F7 ? SearchHint::F5F6F7 : SearchHint::F5);
    OnFieldKey(field, [field, keys, afterPick = std::move(afterPick)](QKeyEvent* e) {
        // F5 to F7 count only when pressed without Shift, Ctrl or Alt; false reports the key as
        // not handled.
        if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
        const std::optional<ArticlePicker> which = ArticlePickerForKey(e->key(), keys);
        if (!which) return false;
        PickArticleFromField(field, *which);
        // afterPick is empty by default, and calling an empty std::function would throw.
        if (afterPick) afterPick();
        return true;
    });
}
