#pragma once
// POSTA1 "Invio Email" (menu key "v6x"): one free message with at most one
// attachment, handed to the mail program once for each chosen customer or
// supplier (MailHandOff.h). Nothing is stored.
#include "common/EntryWidgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;

class POSTA1 : public WorkWindow {
    Q_OBJECT
public:
    explicit POSTA1(QWidget* parent = nullptr);

    // "Clienti" ("c") or "Fornitori" ("f"): rebuilds the list.
    void ListAccountsWithMail(const QString& kind);
    // "Invia": the message to every selected row with an address.
    void SendToSelected();
    // "Deseleziona tutto".
    void UnselectAll();
    // "...": the attachment chosen with the open-file dialog.
    void ChooseAttachment();

    QListWidget* list() const { return m_list; }

private:
    QTabWidget* m_tabs = nullptr;        // TabPro1
    QLineEdit* m_subject = nullptr;      // text9
    QTextEdit* m_body = nullptr;         // TextBox1
    QCheckBox* m_attach = nullptr;       // Check1
    QLineEdit* m_attachment = nullptr;   // text10
    QCheckBox* m_oneAtATime = nullptr;   // Check9
    QRadioButton* m_customers = nullptr; // Option1
    QRadioButton* m_suppliers = nullptr; // Option2
    QListWidget* m_list = nullptr;       // List1
};
