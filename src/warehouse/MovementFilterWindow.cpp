/*
 * Builds the form that narrows stock movements by dates, type, article and account, and turns its
 * fields into a MovementSheetFilter. The constructor makes the common fields, a derived window
 * adds its own rows to the grid and calls finishLayout, and takeFilter is there for its "OK"
 * handler. The index of the checked option picks the MovementSheetOptions entry that rules the
 * name field's caption, completion, search list and accepted kinds. The event filter completes or
 * checks a field as the focus leaves it, and takeFilter checks the dates and the account again
 * before it fills the filter.
 */
#include "warehouse/MovementFilterWindow.h"

#include "accounts/AccountPickers.h"
#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace movement_filter_window {
namespace {

QLabel* Caption(QWidget* parent, const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace
}  // namespace movement_filter_window

MovementFilterWindow::MovementFilterWindow(const QString& name, const QString& title, QWidget* parent)
    : WorkWindow(parent)
{
    using movement_filter_window::Caption;
    setObjectName(name);
    setWindowTitle(title);

    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("Text1"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text2"));
    SetNumericField(m_from);
    SetNumericField(m_to);
    m_from->setMaximumWidth(110);
    m_to->setMaximumWidth(110);

    auto* typeBox = new QGroupBox(this);
    auto* typeLayout = new QGridLayout(typeBox);
    auto* group = new QButtonGroup(this);
    const auto& options = MovementSheetOptions();
    // The index i is at once the button's id, its place in m_options and the entry of
    // MovementSheetOptions, so the three must keep the same order and length. The buttons stand
    // three to a row: i = 4 goes to row 1, column 1.
    for (int i = 0; i < 6; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(options[std::size_t(i)].caption), typeBox);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        group->addButton(option, i);
        typeLayout->addWidget(option, i / 3, i % 3);
        m_options[std::size_t(i)] = option;
        // Connected to clicked, which setChecked does not emit: checking option 0 below therefore
        // does not run optionChosen, which needs the account field, its caption and the
        // completion, all made further down.
        connect(option, &QRadioButton::clicked, this, [this, i] { optionChosen(i); });
    }
    m_options[0]->setChecked(true);

    m_article = new QLineEdit(this);
    m_article->setObjectName(QStringLiteral("text3"));
    m_article->setMaxLength(13);
    m_articleDescription = new QLabel(this);
    m_articleDescription->setObjectName(QStringLiteral("Label5"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("text4"));
    m_account->setMaxLength(30);
    m_accountCaption = Caption(this, "Cliente/Forn.:", "Label4");
    SetNumericField(m_article);
    SetNumericField(m_account);

    m_grid = new QGridLayout;
    m_grid->addWidget(Caption(this, "Dalla data:", "Label1"), 0, 0);
    m_grid->addWidget(m_from, 0, 1);
    m_grid->addWidget(Caption(this, "Alla data:", "Label2"), 0, 2);
    m_grid->addWidget(m_to, 0, 3);
    m_grid->addWidget(typeBox, 1, 0, 1, 4);
    m_grid->addWidget(Caption(this, "Codice:", "Label3"), 2, 0);
    m_grid->addWidget(m_article, 2, 1);
    m_grid->addWidget(m_articleDescription, 2, 2, 1, 2);
    m_grid->addWidget(m_accountCaption, 3, 0);
    m_grid->addWidget(m_account, 3, 1, 1, 3);

    InstallArticleCodeKeys(m_article, ArticleCodeKeys::F5F6F7);
    SetSearchHint(m_account, SearchHint::F5);
    m_completion = NameCompletion::Attach(m_account, NameCompletionConfig{options[0].offeredKinds, false, {}, {}});
    // Qt runs the filter installed last first, so this window sees the events of the four fields
    // before any filter put on them earlier.
    for (QWidget* w : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to),
                       static_cast<QWidget*>(m_article), static_cast<QWidget*>(m_account)})
        w->installEventFilter(this);
}

// To be called once, from the derived constructor: m_grid has no parent until addLayout hands it
// to the window's layout, and without that the fields are not laid out at all. NewOkCancelRow sets
// both button pointers, so it has to run before the connects.
void MovementFilterWindow::finishLayout(int width, int height, std::function<void()> confirm)
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_grid);
    layout->addLayout(buttons);
    resize(width, height);
    connect(ok, &QPushButton::clicked, this, std::move(confirm));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
}

// An override is asked only when an option is clicked; the caption shown at first is the one the
// constructor writes, which equals the label of option 0.
QString MovementFilterWindow::accountCaption(int option) const
{
    return QString::fromUtf8(MovementSheetOptions()[std::size_t(option)].accountLabel);
}

void MovementFilterWindow::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_from->setValue(DateMask);  // entered as the window opens
    m_from->setFocus();
}

int MovementFilterWindow::ChosenOption() const
{
    for (int i = 0; i < 6; ++i)
        if (m_options[std::size_t(i)]->isChecked()) return i;
    // Reached only if no button is checked; 0 is the option without a type, which keeps every
    // movement.
    return 0;
}

// The name is cleared because the new option may refuse its kind: a customer typed under "Scarico"
// (kind "c") would fail under "Carico", which takes "f" and "ag". A click on the option already
// chosen clears the name too.
void MovementFilterWindow::optionChosen(int option)
{
    m_accountCaption->setText(accountCaption(option));
    m_account->clear();
    m_completion->setKinds(MovementSheetOptions()[std::size_t(option)].offeredKinds);
}

bool MovementFilterWindow::eventFilter(QObject* watched, QEvent* event)
{
    // While the window closes the focus still moves between fields; without this test a wrong
    // value would beep and pull the focus back.
    if (closing()) return WorkWindow::eventFilter(watched, event);
    if (watched == m_from || watched == m_to) {
        auto* field = static_cast<DateField*>(watched);
        if (IsFocusEnteredByMove(event)) {
            // Entering a date field empties it to the mask, so a date left untouched afterwards is
            // completed again by the branch below.
            field->setValue(DateMask);
        } else if (IsFocusLeftByMove(event)) {
            const bool untouched = DateField::IsUntouched(field->value());
            if (field == m_from) {
                if (untouched) m_from->setValue(Today);
                if (!CheckDateInYear(m_from->value())) m_from->setFocus();
            } else if (untouched) {
                // The last date follows the first, so typing only the first one selects a single
                // day.
                m_to->setValue(m_from->value());
            }
        }
    } else if (watched == m_article) {
        if (IsFocusEnteredByMove(event)) {
            m_articleDescription->clear();
        } else if (IsFocusLeftByMove(event)) {
            ClearHelpLine();
            checkArticleField();
        }
    } else if (watched == m_account) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
            searchAccount();
            // F5 is consumed here, so the field itself does not receive the key.
            return true;
        }
        if (IsFocusLeftByMove(event)) {
            ClearHelpLine();
            checkAccountField();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// An empty code is valid and means every article. An unknown one beeps and takes the focus back,
// with the description still empty from when the field was entered.
bool MovementFilterWindow::checkArticleField()
{
    const QString code = m_article->text();
    if (code.isEmpty()) return true;
    const std::optional<ArticleRecord> article = FindArticle(ArticleKey::Code, code);
    if (!article) {
        Beep();
        m_article->setFocus();
        return false;
    }
    m_articleDescription->setText(QString::fromStdString(article->Description));
    return true;
}

bool MovementFilterWindow::checkAccountField()
{
    const QString name = m_account->text();
    if (name.isEmpty()) return true;
    // An empty code stands both for an unknown name and for a name whose kind the chosen option
    // does not accept.
    if (AccountCodeOfName(name, MovementSheetOptions()[std::size_t(ChosenOption())].acceptedKinds).empty()) {
        Beep();
        m_account->setFocus();
        return false;
    }
    return true;
}

void MovementFilterWindow::searchAccount()
{
    // The typed name goes into the shared SearchText before the field is cleared; the other way
    // round an empty text would be stored. Option 1, "Carico", has searchList 3 and so opens the
    // suppliers, while 7 falls to the default list.
    SearchText = m_account->text();
    m_account->clear();
    QString chosen;
    switch (MovementSheetOptions()[std::size_t(ChosenOption())].searchList) {
    case 2:
        chosen = ShowSearchList(AccountSearch::Customers);
        break;
    case 3:
        chosen = ShowSearchList(AccountSearch::Suppliers);
        break;
    default: {
        ricerca7 list(QApplication::activeWindow());
        ExecModal(list);
        chosen = list.choice();
        break;
    }
    }
    m_account->setText(chosen);
    m_account->setFocus();
}

// On false the filter may be partly written, so the caller must drop it. The category and the free
// fields are not touched here: a derived window that has them sets them itself.
bool MovementFilterWindow::takeFilter(MovementSheetFilter& filter)
{
    // The first date is completed before the last, which copies it: with both untouched the range
    // is today alone.
    if (DateField::IsUntouched(m_from->value())) m_from->setValue(Today);
    if (DateField::IsUntouched(m_to->value())) m_to->setValue(m_from->value());
    // Both dates are checked here as well as on leaving their fields: a
    // first date left wrong would narrow the walk to nonsense.
    if (!CheckDateRange(m_from, m_to, DateRangeLimit::WorkingYear)) return false;
    const MovementSheetOption& option = MovementSheetOptions()[std::size_t(ChosenOption())];
    if (!m_account->text().isEmpty()) {
        // An unknown name, or one of a kind the option does not take, would
        // narrow the walk to no account at all: it is refused.
        filter.accountCode = AccountCodeOfName(m_account->text(), option.acceptedKinds);
        if (filter.accountCode.empty()) {
            Beep();
            m_account->setFocus();
            return false;
        }
        // Set only once a code has been found, so byAccount never goes with an empty account code.
        filter.byAccount = true;
    }
    filter.type = option.type;
    filter.firstKey = ConvertDateToKey(m_from->value()).toStdString();
    filter.lastKey = ConvertDateToKey(m_to->value()).toStdString();
    // The article code is taken as typed, without a lookup, so the movements of an article no
    // longer in the archive can still be selected by its code.
    filter.articleCode = m_article->text();
    return true;
}
