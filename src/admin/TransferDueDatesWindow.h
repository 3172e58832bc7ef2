#pragma once
// The window of TransferDueDates.h.
#include "admin/TransferDueDates.h"
#include "common/EntryWidgets.h"

class QVBoxLayout;
class QLabel;

class TRAPA : public WorkWindow {
    Q_OBJECT
public:
    explicit TRAPA(QWidget* parent = nullptr);

    // "OK": runs the transfer and closes the window.
    void trasferisci();

private:
    QLabel* m_label4 = nullptr;
    QLabel* m_label6 = nullptr;
};

// The heading of a transfer window: "ATTENZIONE", the once-only warning and
// the row "`caption`" previous year "all'anno" working year (Label1..Label6).
// `previous` and `working` receive Label4 and Label6 when given.
void AddYearTransferHeading(QWidget* owner, QVBoxLayout* layout, const QString& caption,
                            QLabel** previous = nullptr, QLabel** working = nullptr);

// "OK" of a transfer window: takes the previous year of the company to
// itself (refused while another workstation is in it: the message, and
// `window` stays), runs `transfer` under the wait cursor, shows its outcome
// and closes `window`.
void RunYearTransferWindow(QWidget* window, const std::function<YearTransferResult()>& transfer);
