#pragma once
// The window of NewYear.h.
#include "admin/NewYear.h"
#include "common/EntryWidgets.h"

class QLabel;

// APANNO, "Apertura archivi nuovo anno".
class APANNO : public WorkWindow {
    Q_OBJECT
public:
    explicit APANNO(QWidget* parent = nullptr);

    // "OK": opens the new year and closes the window. Refused (the window
    // stays) while another workstation is in the working year or the new one.
    void apriAnno();

    QString newYear() const { return m_newYear; }

private:
    QString m_newYear;
    QLabel* m_label1 = nullptr;
};
