#pragma once
// The registration (REGBENE, "sc1") and change (VARBENE, "sc2") windows of
// fixed assets: the asset's fields, the plan computed with "&Pianifica" and
// adjusted in the plan grid, and "&Registra".
#include "assets/AssetSaves.h"
#include "common/EntryWidgets.h"

#include <array>
#include <vector>

class AmountField;
class DateField;
class PlanGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The fields and the plan grid the two windows share.
class AssetEntryWindow : public WorkWindow {
    Q_OBJECT
public:
    QLineEdit* descriptionField() const { return m_description; }
    PlanGrid* grid() const { return m_grid; }
    AssetForm form() const;
    // The plan computed from the fields ("&Pianifica" after its checks).
    void computePlan();

protected:
    // `registration`: the registration window (total warning after an edit,
    // the "Già ammortizzato al 100%" box); otherwise the change window.
    AssetEntryWindow(bool registration, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void firstShown() override;
    void clearFields();
    // Shows a save's refusal; true when the save stored the record.
    bool showSave(const AssetSave& save);
    virtual bool confirmRecompute() { return true; }

    bool m_registration;
    QLineEdit* m_description;
    QLineEdit* m_category;
    QLineEdit* m_class;
    DateField* m_date;
    QLineEdit* m_document;
    AmountField* m_amount;
    AmountField* m_already;
    AmountField* m_toDepreciate;
    AmountField* m_rate;
    QLineEdit* m_notes;
    QCheckBox* m_halved;
    QCheckBox* m_full = nullptr;
    PlanGrid* m_grid;
    QPushButton* m_plan;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QLabel* m_topLabel = nullptr;
    QLineEdit* m_pick = nullptr;  // VARBENE's "Bene ammortizzabile"

private:
    void amountsLeft();
    void planEdited(int row, int column);
};

class REGBENE : public AssetEntryWindow {
    Q_OBJECT
public:
    explicit REGBENE(QWidget* parent = nullptr);
    void registra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class VARBENE : public AssetEntryWindow {
    Q_OBJECT
public:
    explicit VARBENE(QWidget* parent = nullptr);
    QLineEdit* pickField() const { return m_pick; }
    void loadAsset();
    void showAsset(const QString& number, const FixedAssetRecord& asset);
    void registra();
    const QString& loadedAssetNumber() const { return m_loadedNumber; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;
    bool confirmRecompute() override;

private:
    QString m_loadedNumber;
    QString m_loadedDescription;
    FixedAssetRecord m_loaded;  // the asset as the window loaded it
};
