#pragma once
// The printer choice "Stampa": the print system's queues as read within the
// bound (platform/PrintSystem.h), the default one chosen, and the PDF file as
// the last choice (the only one where no print server is there); the copies
// and the pages to print. The user's default queue is the one chosen; a
// queue that refuses jobs or is stopped (disabled) is marked so with its
// reason. The sheet is not offered: every document is composed on its own
// sheet (A4) before the choice opens, and goes to the printer as composed,
// the job naming that paper and asking the printer to fit it to its own;
// the chosen queue's paper is set on the printer for what is composed to
// the printer's width (the labels).
#include "platform/PrintSystem.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

struct PrinterChoiceValues {
    QString queue;         // empty: the PDF file
    int copies = 1;
    int fromPage = 0;      // 0: every page
    int toPage = 0;
};

class PrinterChoiceDialog : public QDialog {
    Q_OBJECT
public:
    PrinterChoiceDialog(const PrintQueues& queues, QWidget* parent = nullptr);
    PrinterChoiceValues values() const;
    // Presets from an earlier choice (the copies and pages).
    void preset(const PrinterChoiceValues& values);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* printers_;
    QLabel* note_;
    QSpinBox* copies_;
    QRadioButton* allPages_;
    QRadioButton* somePages_;
    QSpinBox* from_;
    QSpinBox* to_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool shownOnce_ = false;
};

// The text the choice shows for a queue.
QString PrinterChoiceLabel(const PrintQueue& queue);
// The last entry of the choice.
QString PdfFileChoiceLabel();
