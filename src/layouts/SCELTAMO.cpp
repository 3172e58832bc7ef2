/*
 * Shows one pick list per document kind, all filled with the same layout entries, and stores the
 * picked texts together. The constructor reads the entries and the stored choice, builds the lists
 * from LayoutChoiceLists and lets showChoice select the entries. SaveChoice gathers the texts and
 * hands them over with m_loaded, the choice as last read, so that a change made elsewhere can be
 * noticed. Its outcome decides whether the window closes or stays open with a new m_loaded.
 */
#include "layouts/SCELTAMO.h"

#include "common/WindowKit.h"
#include "layouts/LayoutChoice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SCELTAMO::SCELTAMO(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("SCELTAMO"));
    setWindowTitle(QStringLiteral("Scelta moduli di stampa"));
    setPlacement(WindowTop::Fraction(8));

    const QStringList entries = LayoutChoiceEntries();
    const std::optional<LayoutChoiceRecord> stored = ReadStoredLayoutChoice();

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const LayoutChoiceList& choice : LayoutChoiceLists()) {
        auto* label = new QLabel(QString::fromUtf8(choice.caption), this);
        label->setObjectName(QStringLiteral("Label1"));
        label->setProperty("index", choice.index);
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("combo1"));
        list->setProperty("index", choice.index);
        list->setEditable(false);
        list->addItems(entries);
        list->setMinimumContentsLength(40);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        label->setBuddy(list);
        grid->addWidget(label, row, 0);
        grid->addWidget(list, row, 1);
        // The slot is the choice's own index, not the grid row. SaveChoice reads slots 1 to 11
        // without a null test, so LayoutChoiceLists has to supply each of these indexes.
        m_lists[size_t(choice.index)] = list;
        ++row;
    }
    layout->addLayout(grid);
    showChoice(stored.value_or(LayoutChoiceRecord{}));
    // showChoice has just set m_loaded, to an empty record when nothing was stored. This puts back
    // "none stored", which the save must be able to tell from a stored empty choice.
    m_loaded = stored;

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(NewOkCancelRow(this, ok, cancel));
    ok->setDefault(true);
    setCancelButton(cancel);
    connect(ok, &QPushButton::clicked, this, &SCELTAMO::SaveChoice);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 420);
}

void SCELTAMO::showChoice(const LayoutChoiceRecord& stored)
{
    m_loaded = stored;
    for (const LayoutChoiceList& choice : LayoutChoiceLists()) {
        QComboBox* list = m_lists[size_t(choice.index)];
        // The stored text, character for character; the last equal entry
        // when several are; no selection when none is.
        const QString text = LayoutChoiceSelection(stored, choice.index);
        // Starting from -1 clears the list when no entry matches, so a selection from an earlier
        // call cannot remain.
        int selected = -1;
        for (int i = 0; i < list->count(); ++i)
            if (!text.isEmpty() && list->itemText(i) == text)
                selected = i;
        list->setCurrentIndex(selected);
    }
}

QComboBox* SCELTAMO::list(int index) const
{
    // Slot 0 is unused, so an index outside 1 to 11 gives a null pointer.
    return index >= 1 && index <= 11 ? m_lists[size_t(index)] : nullptr;
}

void SCELTAMO::SaveChoice()
{
    std::array<QString, 12> texts;
    // A list without a selection hands over an empty text.
    for (int index = 1; index <= 11; ++index)
        texts[size_t(index)] = m_lists[size_t(index)]->currentIndex() < 0 ? QString() : m_lists[size_t(index)]->currentText();
    std::optional<LayoutChoiceRecord> kept;
    QString refusal;
    const int status =
        SaveLayoutChoice(LayoutChoiceFromSelections(texts), m_loaded, AskOverwriteChangedElsewhere, &kept, &refusal);
    if (!refusal.isEmpty()) {
        // A layout deleted meanwhile on another workstation: told, and the
        // window stays for another choice.
        ShowMessage(refusal, MsgWarning, QStringLiteral("Attenzione"));
        return;
    }
    if (kept) {
        // The choice another workstation stored, shown for the operator to see.
        showChoice(*kept);
        return;
    }
    // Tested after the refusal and the kept choice, which have their own returns. Any other
    // status, a failed write included, falls through to the close.
    if (status == VmxStat::NotFound) {
        // Deleted meanwhile (told): the window's choice stays shown, and a
        // new "OK" stores it as a first choice.
        m_loaded.reset();
        return;
    }
    close();
}
