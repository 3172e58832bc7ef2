#include "warehouse/MovementSheetWindow.h"

#include "accounts/AccountPickers.h"
#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "warehouse/ArticleCard.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"
#include "warehouse/MovementSheet.h"
#include "warehouse/SpreadsheetWindowCopy.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

bool MshEntered(QEvent* event)
{
    return event->type() == QEvent::FocusIn && IsFocusMove(static_cast<QFocusEvent*>(event));
}

bool MshLeft(QEvent* event)
{
    return event->type() == QEvent::FocusOut && IsFocusMove(static_cast<QFocusEvent*>(event));
}

QLineEdit* MshTextBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    SetNumericField(box);
    return box;
}

}  // namespace

STAMOVM2::STAMOVM2(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("STAMOVM2"));
    setWindowTitle(QStringLiteral("Inserimento movimenti di magazzino nel foglio elettronico"));

    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("Text1"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text2"));
    SetNumericField(m_from);
    SetNumericField(m_to);

    auto* typeBox = new QGroupBox(this);
    auto* typeLayout = new QGridLayout(typeBox);
    auto* group = new QButtonGroup(this);
    const auto& options = MovementSheetOptions();
    for (int i = 0; i < 6; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(options[size_t(i)].caption), typeBox);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        group->addButton(option, i);
        typeLayout->addWidget(option, i / 3, i % 3);
        m_options[size_t(i)] = option;
        connect(option, &QRadioButton::clicked, this, [this, i] { optionChosen(i); });
    }
    m_options[0]->setChecked(true);

    m_article = MshTextBox(this, "text3", 13);
    m_articleDescription = new QLabel(this);
    m_articleDescription->setObjectName(QStringLiteral("Label5"));
    m_account = MshTextBox(this, "text4", 30);
    m_accountCaption = new QLabel(QStringLiteral("Cliente/Forn.:"), this);
    m_accountCaption->setObjectName(QStringLiteral("Label4"));
    m_category = MshTextBox(this, "text5", 10);
    m_free1 = MshTextBox(this, "text6", 10);
    m_free2 = MshTextBox(this, "text7", 10);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Dalla data:"), this), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Alla data:"), this), 0, 2);
    grid->addWidget(m_to, 0, 3);
    grid->addWidget(typeBox, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Codice:"), this), 2, 0);
    grid->addWidget(m_article, 2, 1);
    grid->addWidget(m_articleDescription, 2, 2, 1, 2);
    grid->addWidget(m_accountCaption, 3, 0);
    grid->addWidget(m_account, 3, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Categoria:"), this), 4, 0);
    grid->addWidget(m_category, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Campo libero 1:"), this), 5, 0);
    grid->addWidget(m_free1, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Campo libero 2:"), this), 6, 0);
    grid->addWidget(m_free2, 6, 1);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(600, 330);

    connect(ok, &QPushButton::clicked, this, &STAMOVM2::FillSheet);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    InstallArticleCodeKeys(m_article, ArticleCodeKeys::F5F6F7);
    SetSearchHint(m_account, SearchHint::F5);
    m_completion = NameCompletion::Attach(m_account, NameCompletionConfig{options[0].offeredKinds, false, {}, {}});
    for (QWidget* w : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to),
                       static_cast<QWidget*>(m_article), static_cast<QWidget*>(m_account)})
        w->installEventFilter(this);
}

void STAMOVM2::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_from->setValue(DateMask);  // entered as the window opens
    m_from->setFocus();
}

int STAMOVM2::ChosenOption() const
{
    for (int i = 0; i < 6; ++i)
        if (m_options[size_t(i)]->isChecked()) return i;
    return 0;
}

void STAMOVM2::optionChosen(int option)
{
    const MovementSheetOption& o = MovementSheetOptions()[size_t(option)];
    m_accountCaption->setText(QString::fromUtf8(o.accountLabel));
    m_accountCaption->setEnabled(true);
    m_account->setEnabled(true);
    m_account->clear();
    m_completion->setKinds(o.offeredKinds);
}

bool STAMOVM2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_from || watched == m_to) {
        auto* field = static_cast<DateField*>(watched);
        if (MshEntered(event)) {
            field->setValue(DateMask);
        } else if (MshLeft(event)) {
            const QString text = field->value();
            const bool untouched = DateField::IsUntouched(text);
            if (field == m_from) {
                if (untouched) m_from->setValue(Today);
                if (!CheckDateInYear(m_from->value())) m_from->setFocus();
            } else if (untouched) {
                m_to->setValue(m_from->value());
            }
        }
    } else if (watched == m_article) {
        if (MshEntered(event)) {
            m_articleDescription->clear();
        } else if (MshLeft(event)) {
            ClearHelpLine();
            checkArticleField();
        }
    } else if (watched == m_account) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
            searchAccount();
            return true;
        }
        if (MshLeft(event)) {
            ClearHelpLine();
            checkAccountField();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

bool STAMOVM2::checkArticleField()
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

bool STAMOVM2::checkAccountField()
{
    const QString name = m_account->text();
    if (name.isEmpty()) return true;
    if (AccountCodeOfName(name, MovementSheetOptions()[size_t(ChosenOption())].acceptedKinds).empty()) {
        Beep();
        m_account->setFocus();
        return false;
    }
    return true;
}

void STAMOVM2::searchAccount()
{
    SearchText = m_account->text();
    m_account->clear();
    QString chosen;
    switch (MovementSheetOptions()[size_t(ChosenOption())].searchList) {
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

void STAMOVM2::FillSheet()
{
    if (m_from->isEmpty()) m_from->setValue(Today);
    if (m_to->isEmpty()) m_to->setValue(m_from->value());
    // A first date left wrong would narrow the walk to nonsense: it is
    // checked here as well as on leaving its field.
    if (!CheckDateRange(m_from, m_to, DateRangeLimit::WorkingYear)) return;
    const MovementSheetOption& option = MovementSheetOptions()[size_t(ChosenOption())];
    MovementSheetFilter filter;
    if (!m_account->text().isEmpty()) {
        // An unknown name, or one of a kind the option does not take, would
        // filter on no account at all: it is refused.
        filter.accountCode = AccountCodeOfName(m_account->text(), option.acceptedKinds);
        if (filter.accountCode.empty()) {
            Beep();
            m_account->setFocus();
            return;
        }
        filter.byAccount = true;
    }
    filter.type = option.type;
    filter.firstKey = ConvertDateToKey(m_from->value()).toStdString();
    filter.lastKey = ConvertDateToKey(m_to->value()).toStdString();
    filter.articleCode = m_article->text();
    filter.category = m_category->text();
    filter.freeField1 = m_free1->text();
    filter.freeField2 = m_free2->text();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    SheetControl* sheet = BeginSpreadsheetCopy();
    const std::vector<MovementSheetRow> rows = CollectSheetMovements(filter);
    if (sheet) WriteMovementSheet(*sheet, rows);
    QApplication::restoreOverrideCursor();
    if (sheet) EndSpreadsheetCopy();
}
