/*
 * Builds the entry form that statistics reports are started from and turns what the operator types
 * into a checked period for runReport(), which each derived window supplies. The subject kind
 * given to the constructor decides which fields exist: m_subject stays null for None, and
 * m_description is made for article codes alone, so later code tests both before use. Leaving the
 * subject field queues subjectLeft(), which looks the text up. "OK" runs conferma(), which fills
 * in missing dates, checks them and starts the report.
 */
#include "pricelists/StatisticsReportWindow.h"

#include "accounts/AccountPanel.h"
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace statistics_report_window {
namespace {

QLabel* StatisticsCaption(const QString& text, const char* name, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

// Whatever is not SupplierName gives "c", article codes included, so callers must rule out
// ArticleCode first, as the constructor and subjectLeft() do.
QString SubjectKind(StatisticsSubjectField kind)
{
    return kind == StatisticsSubjectField::SupplierName ? QStringLiteral("f") : QStringLiteral("c");
}

// What "OK" says when the subject field is empty.
QString MissingSubjectMessage(StatisticsSubjectField kind)
{
    // The default case serves ArticleCode. None does not get here, because conferma() asks for
    // this text only when there is a subject field.
    switch (kind) {
    case StatisticsSubjectField::CustomerName:
        return QStringLiteral("Inserire il nome del cliente.");
    case StatisticsSubjectField::SupplierName:
        return QStringLiteral("Inserire il nome del fornitore.");
    default:
        return QStringLiteral("Inserire il codice dell'articolo.");
    }
}

}  // namespace
}  // namespace statistics_report_window

StatisticsReportWindow::StatisticsReportWindow(const char* className, const QString& caption,
                                               StatisticsSubjectField subject, const QString& subjectLabel,
                                               QWidget* parent)
    : WorkWindow(parent), m_kind(subject)
{
    using namespace statistics_report_window;
    setObjectName(QLatin1String(className));
    setWindowTitle(caption);
    setPlacement(WindowTop::Fraction(8));

    auto* grid = new QGridLayout(this);
    // Counts the grid rows as they are filled, so the period fields move up to row 0 when there is
    // no subject.
    int row = 0;
    if (subject != StatisticsSubjectField::None) {
        m_subject = new QLineEdit(this);
        m_subject->setObjectName(QStringLiteral("Text1"));
        grid->addWidget(StatisticsCaption(subjectLabel, "Label1", m_subject, this), row, 0);
        if (subject == StatisticsSubjectField::ArticleCode) {
            grid->addWidget(m_subject, row, 1);
            m_subject->setMaxLength(13);
            InstallArticleCodeKeys(m_subject, ArticleCodeKeys::F5F6F7);
            m_description = new QLabel(this);
            m_description->setObjectName(QStringLiteral("Label4"));
            m_description->setMinimumWidth(220);
            grid->addWidget(m_description, row, 2);
        } else {
            // A name: the whole width beside its caption, not a date's.
            grid->addWidget(m_subject, row, 1, 1, 2);
            const QString kind = SubjectKind(subject);
            // The kind is captured by value because it is a local of the constructor, while the
            // callback can be called after the constructor has returned.
            AttachAccountNameSearch(m_subject, [kind] { return kind; });
        }
        m_subject->installEventFilter(this);
        // The check is queued, so the window may be hidden or closing by the time it runs;
        // subjectLeft() tests for both.
        OnFieldLeft(m_subject, [this] { QueueCheckOutsideWaits(this, [this] { subjectLeft(); }); });
        ++row;
    }
    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("text2"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text3"));
    grid->addWidget(StatisticsCaption(QStringLiteral("Dalla data:"), "Label2", m_from, this), row, 0);
    grid->addWidget(m_from, row++, 1);
    grid->addWidget(StatisticsCaption(QStringLiteral("Alla data:"), "Label3", m_to, this), row, 0);
    grid->addWidget(m_to, row++, 1);
    m_from->installEventFilter(this);
    m_to->installEventFilter(this);

    m_preview = new QCheckBox(QStringLiteral("Anteprima"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    grid->addWidget(m_preview, row++, 1);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    grid->addLayout(NewOkCancelRow(this, ok, cancel), row, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    setCancelButton(cancel);
    connect(ok, &QPushButton::clicked, this, &StatisticsReportWindow::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(subject == StatisticsSubjectField::None ? 340 : 560, subject == StatisticsSubjectField::None ? 170 : 200);
}

void StatisticsReportWindow::firstShown()
{
    FocusOpeningField(this, m_subject ? static_cast<QWidget*>(m_subject) : m_from);
    // Without a subject the window opens on the first day, and the mask is put there directly
    // rather than left to eventFilter().
    if (!m_subject) m_from->setValue(DateMask);
}

bool StatisticsReportWindow::previewWanted() const { return m_preview->isChecked(); }

QWidget* StatisticsReportWindow::focusAfterRun() const
{
    return m_subject ? static_cast<QWidget*>(m_subject) : m_from;
}

// Resets fields as the focus enters them and then hands the event on to WorkWindow, so the field
// still handles it. A date typed earlier is therefore lost when the operator tabs back into its
// field.
bool StatisticsReportWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (IsFocusEnteredByMove(event)) {
        // Whatever way the focus arrives, a period field starts again from
        // the working year's mask.
        if (watched == m_from || watched == m_to) static_cast<DateField*>(watched)->setValue(DateMask);
        // The description belongs to the code last looked up; it is cleared here so that it does
        // not stand beside a code being changed. subjectLeft() fills it again.
        if (watched == m_subject && m_description) m_description->clear();
    }
    return WorkWindow::eventFilter(watched, event);
}

void StatisticsReportWindow::refocus(QWidget* field)
{
    field->setFocus();
    // Selecting the text lets the next key typed replace the refused entry.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

void StatisticsReportWindow::subjectLeft()
{
    if (!isVisible() || closing()) return;
    const QString text = m_subject->text();
    // An empty field may be left without a beep; conferma() is what insists on a subject.
    if (text.isEmpty()) return;
    if (m_kind == StatisticsSubjectField::ArticleCode) {
        const std::optional<ArticleRecord> article = FindArticle(ArticleKey::Code, text);
        // The shared status goes back to 0 whether or not the article was found, so this lookup
        // leaves nothing in it for later code.
        ArchiveStatus = 0;
        if (!article) {
            Beep();
            refocus(m_subject);
            return;
        }
        m_description->setText(QString::fromStdString(article->Description));
        return;
    }
    const ArchiveRead<AccountRecord> account = AccountByName(HandlePc, text);
    // A name that exists under the other kind is refused as well: in a customer window a
    // supplier's record, "f", differs from the expected "c".
    if (!account.found() ||
        QString::fromStdString(account.record->AccountKind) != statistics_report_window::SubjectKind(m_kind)) {
        Beep();
        refocus(m_subject);
    }
}

// Stops at the first field that fails and puts the focus on it, so runReport() is reached only
// with a subject filled in and both dates accepted. Whether the subject exists is not checked
// here; that is left to runReport().
void StatisticsReportWindow::conferma()
{
    if (m_subject && m_subject->text().trimmed().isEmpty()) {
        // Nothing to run the report on: the operator is told what is
        // missing and put back on it.
        ShowMessage(statistics_report_window::MissingSubjectMessage(m_kind), MsgWarning, QString());
        m_subject->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An untouched first day is today; an untouched last day is the first.
    if (DateField::IsUntouched(m_from->value()) || m_from->value().trimmed().isEmpty()) m_from->setValue(Today);
    QString from = m_from->value();
    if (!CheckDateInYear(from)) {
        m_from->setFocus();
        return;
    }
    // This follows the first day's check, so the day copied is one already accepted. With both
    // fields untouched the report covers today alone.
    if (DateField::IsUntouched(m_to->value()) || m_to->value().trimmed().isEmpty()) m_to->setValue(m_from->value());
    QString to = m_to->value();
    if (!CheckDateInYear(to)) {
        m_to->setFocus();
        return;
    }
    // The fields are read again here, after the defaults were written into them. Keys such as
    // "20240305" for 5 March 2024 have a fixed width, so comparing them as text compares the
    // dates.
    runReport(ConvertDateToKey(m_from->value()), ConvertDateToKey(m_to->value()));
    focusAfterRun()->setFocus();
}
