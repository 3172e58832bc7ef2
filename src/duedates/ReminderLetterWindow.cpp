/*
 * Builds the reminder letter window, prints the letters and stores their text for the next time.
 * The constructor fills the fields from the stored parameters and today's date, and keeps the
 * parameters as read in m_loaded. On OK the fields are checked again, the due dates up to the
 * limit are selected customer by customer, and the letters are printed. The text and skip count
 * are saved last, with m_loaded passed along so that a change made by another workstation can be
 * noticed.
 */
#include "duedates/ReminderLetterWindow.h"

#include "accounts/AccountPanel.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "duedates/DueDateWindowAccountField.h"
#include "duedates/DueDateWindowPrint.h"
#include "duedates/ReminderLetters.h"
#include "shell/Parameters.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

SOLL::SOLL(QWidget* parent) : WorkWindow(parent)
{
    setPlacement(WindowTop::Twips(10));
    setObjectName(QStringLiteral("SOLL"));
    setWindowTitle(QStringLiteral("Stampa lettera di sollecito pagamenti"));
    const QFont courier = ListFont();

    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    m_single = new QRadioButton(QStringLiteral("Singolo cliente:"), this);
    m_single->setObjectName(QStringLiteral("Option1"));
    m_all = new QRadioButton(QStringLiteral("Generale"), this);
    m_all->setObjectName(QStringLiteral("Option2"));
    group->addButton(m_single);
    group->addButton(m_all);
    m_customer = new QLineEdit(this);
    m_customer->setObjectName(QStringLiteral("Text1"));
    // The function answers "c" every time, since this window deals with customers only.
    AttachDueDateAccountField(m_customer, [] { return QStringLiteral("c"); });
    auto* top = new QHBoxLayout;
    top->addWidget(m_single);
    top->addWidget(m_customer, 1);
    top->addWidget(m_all);
    layout->addLayout(top);

    auto* form = new QFormLayout;
    m_limit = new DateField(this);
    m_limit->setObjectName(QStringLiteral("text2"));
    m_letterDate = new DateField(this);
    m_letterDate->setObjectName(QStringLiteral("text3"));
    m_skip = new QLineEdit(this);
    m_skip->setObjectName(QStringLiteral("text4"));
    m_skip->setValidator(new QIntValidator(0, 999, m_skip));
    SetNumericField(m_skip);
    form->addRow(QStringLiteral("Scadenze fino al:"), m_limit);
    form->addRow(QStringLiteral("Data lettera:"), m_letterDate);
    form->addRow(QStringLiteral("Salto righe iniziali:"), m_skip);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Testo:"), this));
    // The twelve lines of the letter's text, one block, so that the window
    // keeps its buttons within a 1024 x 720 main window.
    auto* body = new QVBoxLayout;
    body->setSpacing(1);
    for (int i = 0; i < 12; ++i) {
        m_text[i] = new QLineEdit(this);
        m_text[i]->setObjectName(QStringLiteral("Testo"));
        // The twelve fields share one object name, so this property, from 1 to 12, tells them
        // apart.
        m_text[i]->setProperty("index", i + 1);
        // The stored lines are read from index 1 to 12 and the fields run from 0 to 11, hence the
        // shift by one: the first field shows entry 1.
        m_text[i]->setText(QString::fromStdString(ReadBufferParam.ReminderLetterText[i + 1]));
        body->addWidget(m_text[i]);
    }
    layout->addLayout(body);
    layout->addStretch(1);
    // The casts are needed because the braced list must hold a single pointer type.
    for (QLineEdit* f : {m_customer, static_cast<QLineEdit*>(m_limit), static_cast<QLineEdit*>(m_letterDate), m_skip})
        f->setFont(courier);
    for (QLineEdit* f : m_text) f->setFont(courier);
    for (QLineEdit* f : {static_cast<QLineEdit*>(m_limit), static_cast<QLineEdit*>(m_letterDate), m_skip})
        SetFieldPopup(f, kEditPopup);
    for (QLineEdit* f : m_text) SetFieldPopup(f, kEditPopup);

    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(m_preview);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    layout->addLayout(buttons);

    // Choosing m_all unchecks m_single through the exclusive button group, which disables the
    // customer field.
    connect(m_single, &QRadioButton::toggled, m_customer, &QWidget::setEnabled);
    connect(ok, &QPushButton::clicked, this, &SOLL::PrintReminderLetters);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    OnFieldLeft(m_customer, [this] {
        ClearHelpLine();
        // An empty field may be left freely, for instance on the way to the other option; only OK
        // insists on a name.
        if (m_customer->text().isEmpty()) return;
        if (!ReminderCustomerByName(m_customer->text())) {
            AccountsBeep();
            // Focus is still moving when a field is left, so the return waits for the event loop.
            // The field is also the timer's context, so nothing runs if it is destroyed first.
            QTimer::singleShot(0, m_customer, [f = m_customer] { f->setFocus(); });
        }
    });
    OnFieldLeft(m_limit, [this] {
        if (m_limit->value() == DateField::EmptyText()) m_limit->setValue(Today);
        if (!CheckDate(m_limit->value())) QTimer::singleShot(0, m_limit, [f = m_limit] { f->setFocus(); });
    });
    OnFieldLeft(m_letterDate, [this] {
        // Val gives 0 for text without leading digits, so the letter date may stay blank, while a
        // blank limit becomes today.
        if (Val(m_letterDate->value()) != 0 && !CheckDate(m_letterDate->value()))
            QTimer::singleShot(0, m_letterDate, [f = m_letterDate] { f->setFocus(); });
    });

    m_single->setChecked(true);
    m_limit->setValue(Today);
    m_letterDate->setValue(Today);
    m_skip->setText(QString::number(ReadBufferParam.ReminderLetterSkipLines));
    // The baseline for the save after printing.
    m_loaded = LoadedParameters();
    resize(620, 500);
}

void SOLL::PrintReminderLetters()
{
    // Stays empty when all customers are chosen, and the loop below tells the two cases apart by
    // it.
    std::optional<ReminderAddress> single;
    if (m_single->isChecked()) {
        if (m_customer->text().isEmpty()) {
            AccountsBeep();
            return;
        }
        // Only a customer gets a letter: another name would take some other
        // account's address.
        single = ReminderCustomerByName(m_customer->text());
        if (!single) {
            AccountsBeep();
            m_customer->setFocus();
            return;
        }
    }
    // The letter's limit must be a date: an empty field means today.
    QString limit = m_limit->value();
    if (limit == DateField::EmptyText()) {
        m_limit->setValue(Today);
        limit = Today;
    }
    // The check made on leaving the field only sends the focus back and cannot stop this method,
    // so the limit is tested again before anything prints.
    if (!CheckDate(limit)) {
        m_limit->setFocus();
        return;
    }
    ReminderLetterText text;
    // An empty field counts as 0, which is what toInt returns for text that is not a number.
    text.skipLines = m_skip->text().toInt();
    text.letterDate = m_letterDate->value();
    for (int i = 0; i < 12; ++i) text.lines[i] = m_text[i]->text();
    const QString limitKey = ConvertDateToKey(limit);
    const bool preview = m_preview->isChecked();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenSd();
    const bool open = ArchiveStatus == 0;
    const std::vector<ReminderAddress> customers = single ? std::vector<ReminderAddress>{*single} : ReminderCustomers();
    for (const ReminderAddress& c : customers) {
        // If the archive did not open, the items are a default value and the loop still runs, so a
        // single customer's letter is printed all the same.
        const ReminderItems items = open ? SelectReminderItems(ReadCustomerDueDatesOf(c.code), c.code, limitKey)
                                         : ReminderItems{};
        // A customer chosen by name gets the letter even with nothing due. In a general run,
        // customers with 2, 0 and 1 items give two letters.
        if (!single && items.count == 0) continue;
        // Override cursors stack up, so each one set needs one restore. The wait cursor is lifted
        // while a letter prints or is previewed, then set again so that the restore after the loop
        // has its match.
        QApplication::restoreOverrideCursor();
        PrintReminderLetter(ReminderLetterLines(c, text, items), preview, c.name);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (open) CloseSd();
    QApplication::restoreOverrideCursor();
    bool kept = false;
    // Saving comes after printing, so the letters carry the text in the window even if the stored
    // one is kept in the end.
    SaveReminderLetterText(text, m_loaded, AskOverwriteChangedElsewhere, &kept);
    // Read again after the save, so that a second OK in the same window compares with what is
    // stored now and not with what was there at opening.
    m_loaded = LoadedParameters();
    if (kept) {
        // The letter another workstation stored, shown for the operator to see.
        const ParameterRecord& stored = Parameters();
        for (int i = 0; i < 12; ++i) m_text[i]->setText(QString::fromStdString(stored.ReminderLetterText[i + 1]));
        m_skip->setText(QString::number(stored.ReminderLetterSkipLines));
    }
}
