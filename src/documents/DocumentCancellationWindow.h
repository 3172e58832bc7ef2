#pragma once
// ANNDOC, "Annullamento documento": the operator picks the kind, types the
// number, and cancels the document with "&Elimina" (DocumentRegistration.h,
// CancelDocument). Opened from the menu (q7) modally, only while no other
// window is open.
#include "common/EntryWidgets.h"
#include "documents/DocumentRegistration.h"

#include <map>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class ANNDOC : public WorkWindow {
    Q_OBJECT
public:
    explicit ANNDOC(QWidget* parent = nullptr);

    // The option of the kind (1, 2, 4, 5, 8, 9, 10, 11, 12).
    void chooseKind(int option);
    // Leaving the number field: the look-up.
    void lookUp();
    // "&Elimina".
    void elimina();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    int chosenOption() const;
    bool leftForKindOrClose() const;

    std::map<int, QRadioButton*> m_options;
    QLabel* m_nameLabel = nullptr;  // Label2
    QLabel* m_name = nullptr;       // Label3
    QLineEdit* m_number = nullptr;  // text3
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<FoundDocument> m_found;
    int m_foundNumber = 0;
};
