/*
 * Two small modal dialogs that stay up while a print or a call to the print system lasts. Neither
 * closes itself: their reject() only sets a flag, read through stopped() or cancelled(), and
 * disables the button. The code that opened the window has to watch that flag and take the window
 * down. The first dialog also rewrites and resizes its line as the job's standing changes.
 */
#include "print/PrintJobWaitWindow.h"

#include "common/WindowSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kLineChars = 60;
constexpr int kMostLines = 8;
}  // namespace

PrintJobWaitWindow::PrintJobWaitWindow(const QString& queue, const QString& title, QWidget* parent)
    : QDialog(parent), queue_(queue), title_(title)
{
    setObjectName(QStringLiteral("PrintJobWait"));
    setWindowTitle(QStringLiteral("Stampa"));
    // Customized hints without a close button leave Esc and the button as the operator's ways out,
    // and both lead to reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    line_ = new QLabel(Line(queue, title, QStringLiteral("in attesa della risposta")), this);
    line_->setObjectName(QStringLiteral("line"));
    line_->setWordWrap(true);
    // Titles and printer messages come from outside, so markup in them is shown as typed and not
    // rendered.
    line_->setTextFormat(Qt::PlainText);
    // A fixed width: the text wraps inside it and the window grows down.
    line_->setFixedWidth(line_->fontMetrics().averageCharWidth() * kLineChars);
    layout->addWidget(line_);
    // Ties the dialog to the layout's size hint, so it follows the label's height and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    row->addStretch();
    stop_ = new QPushButton(QStringLiteral("&Non attendere"), this);
    stop_->setObjectName(QStringLiteral("stop"));
    stop_->setAutoDefault(true);
    stop_->setDefault(true);
    row->addWidget(stop_);
    row->addStretch();
    layout->addLayout(row);
    connect(stop_, &QPushButton::clicked, this, &PrintJobWaitWindow::reject);
}

QString PrintJobWaitWindow::Line(const QString& queue, const QString& title, const QString& standing)
{
    return QStringLiteral("In stampa su «%1»: «%2», %3").arg(queue, title, standing);
}

void PrintJobWaitWindow::setStanding(const QString& standing)
{
    // An empty standing keeps the last line on show.
    if (standing.isEmpty())
        return;
    // A message of many lines is cut, so that the window stays on the screen.
    QString text = Line(queue_, title_, standing);
    // The limit is a length in pixels, 60 × 8 = 480 average characters; as the text wraps at
    // words, the lines shown are about eight, not exactly.
    const int most = line_->fontMetrics().averageCharWidth() * kLineChars * kMostLines;
    text = line_->fontMetrics().elidedText(text, Qt::ElideRight, most);
    // The job is read several times a second, mostly with the same words; this spares a new layout
    // each time. The comparison works on the cut text, as that is what the label holds.
    if (text == line_->text())
        return;
    line_->setText(text);
    // The height of a wrapped label depends on its width, so it is worked out for the new text
    // before the dialog is fitted to it.
    line_->setFixedHeight(line_->heightForWidth(line_->width()));
    adjustSize();
}

void PrintJobWaitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, shownOnce_);
    stop_->setFocus(Qt::OtherFocusReason);
}

// QDialog::reject() is deliberately not called, as it would hide the window at once.
void PrintJobWaitWindow::reject()
{
    // The window stays until the follow has ended; Esc and the button stop it.
    stoppedByOperator_ = true;
    stop_->setEnabled(false);
}

PrintSystemWaitWindow::PrintSystemWaitWindow(const QString& line, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintSystemWait"));
    setWindowTitle(QStringLiteral("Stampa"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(line, this);
    label->setObjectName(QStringLiteral("line"));
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(true);
    cancel_->setDefault(true);
    row->addWidget(cancel_);
    row->addStretch();
    layout->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &PrintSystemWaitWindow::reject);
}

void PrintSystemWaitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, shownOnce_);
    cancel_->setFocus(Qt::OtherFocusReason);
}

// As in the other window, the base method is not called: cancelled() turns true and the dialog
// remains visible.
void PrintSystemWaitWindow::reject()
{
    // The call is given up; the window goes when the call has ended.
    cancelled_ = true;
    cancel_->setEnabled(false);
}
