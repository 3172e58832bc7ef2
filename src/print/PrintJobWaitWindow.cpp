#include "print/PrintJobWaitWindow.h"

#include "common/WindowSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PrintJobWaitWindow::PrintJobWaitWindow(const QString& queue, const QString& title, QWidget* parent)
    : QDialog(parent), queue_(queue), title_(title)
{
    setObjectName(QStringLiteral("PrintJobWait"));
    setWindowTitle(QStringLiteral("Stampa"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    line_ = new QLabel(Line(queue, title, QStringLiteral("in attesa della risposta")), this);
    line_->setObjectName(QStringLiteral("line"));
    line_->setWordWrap(true);
    layout->addWidget(line_);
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
    if (!standing.isEmpty())
        line_->setText(Line(queue_, title_, standing));
}

void PrintJobWaitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, shownOnce_);
    stop_->setFocus(Qt::OtherFocusReason);
}

void PrintJobWaitWindow::reject()
{
    // The window stays until the follow has ended; Esc and the button stop it.
    stoppedByOperator_ = true;
    stop_->setEnabled(false);
}
