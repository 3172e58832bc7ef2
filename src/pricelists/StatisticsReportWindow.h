#pragma once
// What the statistics windows share: the subject field "Text1" (an article
// code or an account name, or none), the period fields "Dalla data:" and
// "Alla data:", which take the working year's mask whenever they are
// entered, "Anteprima", "OK" and "&Annulla".
#include "common/EntryWidgets.h"

class DateField;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

// What the subject field holds.
enum class StatisticsSubjectField { None, ArticleCode, CustomerName, SupplierName };

class StatisticsReportWindow : public WorkWindow {
    Q_OBJECT
public:
    StatisticsReportWindow(const char* className, const QString& caption, StatisticsSubjectField subject,
                           const QString& subjectLabel, QWidget* parent = nullptr);

    // "OK": checks the fields and runs the report.
    void conferma();

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs the report over the checked period (yyyymmdd keys); the subject
    // field is not empty. The subject's own check is the window's.
    virtual void runReport(const QString& fromKey, const QString& toKey) = 0;
    // The field that takes the focus after a run.
    virtual QWidget* focusAfterRun() const;

    QLineEdit* subjectField() const { return m_subject; }
    QLabel* descriptionLabel() const { return m_description; }
    DateField* fromField() const { return m_from; }
    DateField* toField() const { return m_to; }
    bool previewWanted() const;

private:
    void subjectLeft();
    void refocus(QWidget* field);

    StatisticsSubjectField m_kind;
    QLineEdit* m_subject = nullptr;
    QLabel* m_description = nullptr;
    DateField* m_from;
    DateField* m_to;
    QCheckBox* m_preview;
};
