#include "assets/AssetSearchList.h"

#include "accounts/SearchLists.h"
#include "archive/Archives.h"
#include "assets/FixedAssetArchive.h"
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

ricercab::ricercab(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ricercab"));
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_heading = new QLabel(QStringLiteral("Descrizione").leftJustified(30, QLatin1Char(' ')), this);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setFont(ListFont(10));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont(10));
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { pick(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_heading);
    layout->addWidget(m_list);
    resize(340, 360);
    ApplyWindowBackground(this);

    OpenBa();
    m_list->addItems(ReadAssetSearchList(HandleBa, SearchText));
    CloseBa();
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    m_list->setFocus();
}

void ricercab::pick()
{
    QListWidgetItem* item = m_list->currentItem();
    m_choice = item && item->isSelected() ? item->text() : QString();
    accept();
}

void ricercab::cancel()
{
    m_choice.clear();
    reject();
}

bool ricercab::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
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

void ricercab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString ShowAssetSearchList()
{
    ricercab list(QApplication::activeWindow());
    ExecModal(list);
    return list.choice();
}

QString SearchAssetFromField(QLineEdit* field)
{
    SearchText = field->text();
    field->clear();
    const QString chosen = ShowAssetSearchList();
    field->setText(chosen);
    return chosen;
}

void InstallAssetSearchKey(QLineEdit* field, std::function<void()> afterPick)
{
    SetSearchHint(field, SearchHint::F5);
    field->installEventFilter(new asset_search_list::AssetFieldKeys(field, std::move(afterPick)));
}
