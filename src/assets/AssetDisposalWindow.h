#pragma once
// "Dismissione bene ammortizzabile" (DIMISBENE): the asset by its
// description (F5: the asset search list), the disposal date and note, and
// "&Registra", which disposes of the asset for good (AssetDisposal.h).
#include "common/EntryWidgets.h"

class QLineEdit;

class DIMISBENE : public WorkWindow {
    Q_OBJECT
public:
    explicit DIMISBENE(QWidget* parent = nullptr);

    // "&Registra".
    void registra();

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void descriptionLeft();
    void dateLeft();

    QLineEdit* m_description;
    DateField* m_date;
    QLineEdit* m_notes;
};
