#pragma once
// The revision of a counter document (menu key "q10"): the counter document
// window (DOCDOC.h) whose number field loads a registered counter document
// by its number. Nothing is stored until a registration button replaces the
// document; while it is loaded the window holds it (DocumentRevisionLock),
// so that no other window or workstation revises it meanwhile.
#include "documents/DOCDOC.h"
#include "documents/DocumentRevisionLock.h"

class REVDOCDOC : public CounterDocumentWindow {
    Q_OBJECT
public:
    explicit REVDOCDOC(QWidget* parent = nullptr);

    // Eight-digit id of the document loaded ("" when none is).
    const QString& loadedDocumentKey() const { return m_loadedKey; }

    // The message of a document that another window or workstation is
    // revising.
    static const QString& HeldElsewhereMessage();
    // The message of a registration without a document loaded.
    static const QString& NothingLoadedMessage();

protected:
    void firstShown() override;
    void numberLeft() override;
    bool revisionToRegister(std::optional<CounterRevision>& revision) override;
    void afterRegistration() override;
    void afterClearAll() override;

private:
    void backToEmpty();
    // The payment kind of the document in the payment list: its entry when
    // the list has one, else the kind itself (empty: none chosen).
    void showPayment(const QString& payment);

    QString m_loadedKey;   // LoadedDocumentKey
    int m_loadedNumber = 0;
    DocumentRevisionLock m_hold;
};
