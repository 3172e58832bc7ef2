#pragma once
// SCELTAMO, "Scelta moduli di stampa": the print layout of each document
// kind of the company, picked from the stored layouts of both types
// (layouts/LayoutChoice.h) and stored at "OK".
#include "common/EntryWidgets.h"
#include "archive/LayoutChoiceRecord.h"

#include <array>
#include <optional>

class QComboBox;

class SCELTAMO : public WorkWindow {
    Q_OBJECT
public:
    explicit SCELTAMO(QWidget* parent = nullptr);

    // "OK": stores the choice and closes the window (also after a failed
    // write, which has been reported).
    void SaveChoice();
    // The stored choice in the lists, as the copy loaded.
    void showChoice(const LayoutChoiceRecord& stored);

    // The pick list of index 1..11 (objectName "combo1", property "index").
    QComboBox* list(int index) const;

private:
    std::array<QComboBox*, 12> m_lists{};  // 1..11
    std::optional<LayoutChoiceRecord> m_loaded;  // the choice as the window read it (nothing: none stored)
};
