#pragma once
// The search list of fixed assets (ricercab): a small modal window listing
// the descriptions of `ba` from the typed text onward in description order
// (the asset of the typed description itself first, when there is one, then
// up to 101 more), handing the description picked back.
//
// Protocol of an asset field (F5 in the field), as SearchAssetFromField
// does it: SearchText = the field's text; the field is emptied; the list is
// shown modally; the field takes the description chosen ("" when the list
// was left with Esc or closed).
//
// Inside the list: the first entry is selected when it opens; Enter or a
// double click hands back the selected description and closes; Esc, or
// closing the window, hands back "". Descriptions are shown exactly as
// stored ("&" included) and handed back as shown.
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/FixedAssetRecord.h"

#include <QDialog>
#include <functional>
#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

class ricercab : public ChoiceListDialog {
    Q_OBJECT
public:
    // Builds the list from SearchText (opens and closes `ba`).
    explicit ricercab(QWidget* parent = nullptr);

private:
    QLabel* m_heading;
};

// Shows the list modally: SearchText in, the description chosen returned
// ("" when the list was left without a choice).
QString ShowAssetSearchList();

// The F5 protocol of an asset field: SearchText = the field's text, the
// field emptied, the list shown, the field set to the description chosen
// (also returned).
QString SearchAssetFromField(QLineEdit* field);

// Gives an asset description field its F5 key and its help line
// ("F5 ricerca facilitata" while it has the focus). `afterPick` runs after
// the list has closed (also when it was cancelled), for the windows that
// look the asset up at once.
// The asset whose description an asset field holds, read as the operator
// leaves the field, with its key: not found for an empty field; for a
// description no asset bears, a beep and the focus back in the field.
ArchiveRead<FixedAssetRecord> AssetNamedInField(QLineEdit* field);

void InstallAssetSearchKey(QLineEdit* field, std::function<void()> afterPick = {});
