/*
 * Lets an asset field be filled from a list of stored descriptions and finds the asset a field
 * names. F5 reaches the field's event filter, which passes the typed text to the list through the
 * shared SearchText, shows the list modally and puts the choice back in the field. The archive is
 * opened on HandleBa for each read and closed again before the list waits for the operator.
 */
#include "assets/AssetSearchList.h"

#include "accounts/SearchLists.h"
#include "archive/Archives.h"
#include "assets/FixedAssetArchive.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace asset_search_list {
namespace {

// F5 in an asset field.
class AssetFieldKeys : public QObject {
public:
    AssetFieldKeys(QLineEdit* field, std::function<void()> afterPick)
        : QObject(field), m_field(field), m_afterPick(std::move(afterPick))
    {
    }

protected:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (obj == m_field && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
            QPointer<QLineEdit> field = m_field;
            SearchAssetFromField(field);
            if (field && m_afterPick) m_afterPick();
            return true;
        }
        return QObject::eventFilter(obj, event);
    }

private:
    QLineEdit* m_field;
    std::function<void()> m_afterPick;
};

}  // namespace
}  // namespace asset_search_list

// SearchText must be set before construction, because the entries are read here and not when the
// list is shown.
ricercab::ricercab(QWidget* parent) : ChoiceListDialog(QStringLiteral("ricercab"), parent)
{
    m_heading = new QLabel(QStringLiteral("Descrizione").leftJustified(30, QLatin1Char(' ')), this);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setFont(ListFont(10));
    list()->setFont(ListFont(10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_heading);
    layout->addWidget(list());
    resize(340, 360);
    ApplyWindowBackground(this);

    OpenBa();
    list()->addItems(ReadAssetSearchList(HandleBa, SearchText));
    CloseBa();
    // An empty result leaves no row to select.
    if (list()->count() > 0) list()->setCurrentRow(0);
    list()->setFocus();
}

ArchiveRead<FixedAssetRecord> AssetNamedInField(QLineEdit* field)
{
    ClearHelpLine();
    if (field->text().isEmpty()) return {};
    OpenBa();
    ArchiveRead<FixedAssetRecord> read = AssetByDescription(HandleBa, field->text());
    CloseBa();
    if (!read.found()) {
        Beep();
        field->setFocus();
    }
    return read;
}

QString ShowAssetSearchList()
{
    ricercab list(QApplication::activeWindow());
    ExecModal(list);
    return list.choice();
}

QString SearchAssetFromField(QLineEdit* field)
{
    // The text is saved before the field is cleared, since the list starts from it. A cancelled
    // list returns "", so the typed text is not restored.
    SearchText = field->text();
    field->clear();
    const QString chosen = ShowAssetSearchList();
    field->setText(chosen);
    return chosen;
}

void InstallAssetSearchKey(QLineEdit* field, std::function<void()> afterPick)
{
    SetSearchHint(field, SearchHint::F5);
    // The field is the filter's parent, so Qt deletes the filter with the field.
    field->installEventFilter(new asset_search_list::AssetFieldKeys(field, std::move(afterPick)));
}
