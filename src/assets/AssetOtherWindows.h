/*
 * Declares three windows that each take an asset's description in m_pick and act on it when the
 * field is left or a button is pressed. The first two keep no record between actions. The last one
 * holds the asset it loaded, because storing its plan needs the number and the record from that
 * moment.
 */
#pragma once
// The view (VISBENE, "sc3"), deletion (ANNBENE, "sc4") and manual plan
// (PIANOBENE, "sc10") windows of fixed assets.
#include "assets/DepreciationPlan.h"
#include "common/EntryWidgets.h"

#include <array>

class PlanGrid;
class QLabel;
class QLineEdit;
class QPushButton;

class VISBENE : public WorkWindow {
    Q_OBJECT
public:
    explicit VISBENE(QWidget* parent = nullptr);
    QLineEdit* pickField() const { return m_pick; }
    PlanGrid* grid() const { return m_grid; }
    void showAsset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    QLineEdit* m_pick;
    // Index 0 is the description and index 9 the notes, in the order the constructor's cells and
    // showAsset's texts share.
    std::array<QLabel*, 10> m_values{};
    QLabel* m_halved;
    QLabel* m_disposed;
    PlanGrid* m_grid;
};

class ANNBENE : public WorkWindow {
    Q_OBJECT
public:
    explicit ANNBENE(QWidget* parent = nullptr);
    QLineEdit* pickField() const { return m_pick; }
    void elimina();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    QLineEdit* m_pick;
};

class PIANOBENE : public WorkWindow {
    Q_OBJECT
public:
    explicit PIANOBENE(QWidget* parent = nullptr);
    QLineEdit* pickField() const { return m_pick; }
    PlanGrid* grid() const { return m_grid; }
    void loadAsset();
    void showPlanOf(const QString& number, const FixedAssetRecord& asset);
    void appendRow();
    void removeRow();
    void registra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void showEmptyPlan();
    QLineEdit* m_pick;
    PlanGrid* m_grid;
    // Empty while no plan is loaded, which makes registra refuse.
    QString m_loadedNumber;
    QString m_loadedDescription;
    FixedAssetRecord m_loaded;  // the asset as the window loaded it
};
