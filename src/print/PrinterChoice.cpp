/*
 * Asks whether a document goes to a print queue or a PDF file, in how many copies and with which
 * pages. The dialog is built from a list of queues already read and prints nothing itself: a
 * caller may preset copies and pages, and reads values() once it is closed. Signal handlers keep
 * the page boxes in order and choose the page range when a number changes.
 */
#include "print/PrinterChoice.h"

#include "common/WindowSupport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

QString PrinterChoiceLabel(const PrintQueue& queue)
{
    QString text = queue.name;
    if (!queue.description.isEmpty() && queue.description != queue.name)
        text += QStringLiteral(" (") + queue.description + QLatin1Char(')');
    // A queue that takes no job, or holds the jobs it takes, says so.
    QString mark;
    // Refusing jobs counts before being stopped, as a queue can be both. A stopped queue with a
    // reason reads "Ufficio (Piano 1) - ferma: carta finita"; without a mark the reason is left
    // out.
    if (!queue.accepting)
        mark = QStringLiteral(" - non accetta lavori");
    else if (queue.stopped)
        mark = QStringLiteral(" - ferma");
    if (!mark.isEmpty() && !queue.why.isEmpty())
        mark += QStringLiteral(": ") + queue.why;
    return text + mark;
}

QString PdfFileChoiceLabel()
{
    return QStringLiteral("File PDF");
}

PrinterChoiceDialog::PrinterChoiceDialog(const PrintQueues& queues, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrinterChoice"));
    setWindowTitle(QStringLiteral("Stampa"));

    printers_ = new QComboBox(this);
    printers_->setObjectName(QStringLiteral("printers"));
    int current = -1;
    for (const PrintQueue& q : queues.queues) {
        if (q.name == queues.defaultQueue)
            current = printers_->count();
        // The name travels as item data, so values() need not take the label apart.
        printers_->addItem(PrinterChoiceLabel(q), q.name);
    }
    // The PDF entry comes last and carries no queue name, so values() returns an empty queue for
    // it. When the default queue is not in the list the first entry is selected, which is this one
    // if there are no queues.
    printers_->addItem(PdfFileChoiceLabel(), QString());
    printers_->setCurrentIndex(current >= 0 ? current : 0);
    auto* printerLabel = new QLabel(QStringLiteral("Stam&pante:"), this);
    printerLabel->setBuddy(printers_);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setWordWrap(true);
    if (queues.reach == PrintSystemReach::NoServer)
        note_->setText(QStringLiteral("Nessun sistema di stampa raggiungibile: il documento può essere salvato come file PDF."));
    else if (queues.queues.empty())
        note_->setText(QStringLiteral("Il sistema di stampa non ha stampanti: il documento può essere salvato come file PDF."));
    note_->setVisible(!note_->text().isEmpty());

    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("copies"));
    copies_->setRange(1, 999);
    auto* copiesLabel = new QLabel(QStringLiteral("&Copie:"), this);
    copiesLabel->setBuddy(copies_);

    allPages_ = new QRadioButton(QStringLiteral("&Tutte le pagine"), this);
    allPages_->setObjectName(QStringLiteral("allPages"));
    somePages_ = new QRadioButton(QStringLiteral("Pa&gine da"), this);
    somePages_->setObjectName(QStringLiteral("somePages"));
    from_ = new QSpinBox(this);
    from_->setObjectName(QStringLiteral("fromPage"));
    to_ = new QSpinBox(this);
    to_->setObjectName(QStringLiteral("toPage"));
    // The new minimum moves both boxes from 0 to 1. The handlers that choose "Pagine da" are
    // connected further down, so this does not set them off.
    for (QSpinBox* s : {from_, to_})
        s->setRange(1, 9999);
    allPages_->setChecked(true);
    auto* toLabel = new QLabel(QStringLiteral("a"), this);  // reached by Tab ("&Annulla" has Alt+A)

    ok_ = new QPushButton(QStringLiteral("&Stampa"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(printerLabel, 0, 0);
    grid->addWidget(printers_, 0, 1);
    grid->addWidget(copiesLabel, 1, 0);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(copies_);
    copiesRow->addStretch(1);
    grid->addLayout(copiesRow, 1, 1);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(allPages_);
    rangeRow->addSpacing(12);
    rangeRow->addWidget(somePages_);
    rangeRow->addWidget(from_);
    rangeRow->addWidget(toLabel);
    rangeRow->addWidget(to_);
    rangeRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(note_);
    column->addLayout(rangeRow);
    column->addLayout(buttons);

    setTabOrder(printers_, copies_);
    setTabOrder(copies_, allPages_);
    setTabOrder(allPages_, somePages_);
    setTabOrder(somePages_, from_);
    setTabOrder(from_, to_);
    setTabOrder(to_, ok_);
    setTabOrder(ok_, cancel_);

    // Typing a page chooses "Pagine da".
    connect(from_, &QSpinBox::valueChanged, this, [this](int v) {
        somePages_->setChecked(true);
        // A first page of 5 with a last page of 3 raises the last to 5. That change runs the other
        // handler, which finds the pair in order and stops there.
        if (to_->value() < v)
            to_->setValue(v);
    });
    connect(to_, &QSpinBox::valueChanged, this, [this](int v) {
        somePages_->setChecked(true);
        if (from_->value() > v)
            from_->setValue(v);
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

PrinterChoiceValues PrinterChoiceDialog::values() const
{
    PrinterChoiceValues v;
    v.queue = printers_->currentData().toString();
    v.copies = copies_->value();
    // With all pages chosen the range keeps the struct's defaults, whatever the boxes show.
    if (somePages_->isChecked()) {
        v.fromPage = from_->value();
        v.toPage = to_->value();
    }
    return v;
}

// Fills in copies and pages only; the selected printer stays, whatever queue the values name.
void PrinterChoiceDialog::preset(const PrinterChoiceValues& values)
{
    copies_->setValue(std::max(values.copies, 1));
    if (values.fromPage > 0) {
        from_->setValue(values.fromPage);
        to_->setValue(std::max(values.toPage, values.fromPage));
        // Needed besides the handlers: a box set to the number it already holds sends no signal,
        // as with pages 1 to 1 in a new dialog.
        somePages_->setChecked(true);
    } else {
        allPages_->setChecked(true);
    }
}

void PrinterChoiceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, shownOnce_);
    // Runs at every show, so a dialog shown again starts on the printer list too.
    printers_->setFocus();
}
