#pragma once
// The small window shown while a print whose outcome is recorded waits for
// the printer (print/PrintJobWatch.h): one line that says where the job
// stands ("In stampa su «Ufficio»: «Registro IVA vendite marzo 2024», in
// coda") and "&Non attendere", which stops the wait (the print's question
// then decides). It is application-modal, so that it takes its keys and
// clicks while a long operation drops every other window's. The line is
// word-wrapped to the window's width and the window grows with it, whatever
// the printer's message (cut at a few lines).
#include <QDialog>

class QLabel;
class QPushButton;

class PrintJobWaitWindow : public QDialog {
public:
    PrintJobWaitWindow(const QString& queue, const QString& title, QWidget* parent = nullptr);

    // The line for where the job stands, in words ("in coda").
    static QString Line(const QString& queue, const QString& title, const QString& standing);
    void setStanding(const QString& standing);
    QPushButton* stopButton() const { return stop_; }
    bool stopped() const { return stoppedByOperator_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QString queue_;
    QString title_;
    QLabel* line_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool shownOnce_ = false;
    bool stoppedByOperator_ = false;
};

// The small window shown while a call to the print system the operator
// waits for lasts (the printers read for the printer choice): one line and
// "Annulla", which gives the call up at once. Application-modal, as above.
class PrintSystemWaitWindow : public QDialog {
public:
    explicit PrintSystemWaitWindow(const QString& line, QWidget* parent = nullptr);
    bool cancelled() const { return cancelled_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QPushButton* cancel_ = nullptr;
    bool shownOnce_ = false;
    bool cancelled_ = false;
};
