#pragma once
// "Revisione documenti": an issued document of one of nine kinds is called
// up by kind and number, changed line by line and registered again under its
// own record and number. The window is the document window's frame (pages,
// rows, totals, account, transport data, preview and print); here are the
// load of a stored document and its re-registration.
//
// Loading writes nothing: the stored document's effects are taken back and
// the revised ones written by "&Registra" alone, in one atomic group
// (documents/DocumentRevision.h). From the load to the registration the
// window holds the document (DocumentRevisionLock): another window or
// workstation cannot load it meanwhile. Closing the window lets it go and
// leaves the archives as they were.
#include "documents/DocumentRevisionLock.h"
#include "documents/EMDOC.h"

class REVDOC : public EMDOC {
    Q_OBJECT
public:
    explicit REVDOC(QWidget* parent = nullptr);
    ~REVDOC() override;

    // Eight-digit id of the document loaded or registered last; "" before.
    const QString& documentId() const { return m_documentId; }

protected:
    void numberEntered() override;
    void numberLeft() override;
    void registerDocument() override;
    void activated() override;

private:
    void showLoadedDocument(const DocumentRecord& stored);
    void afterRegistration();

    DocumentRevisionLock m_hold;
    QString m_documentId;
};

// The menu key of the window ("q4").
void RegisterDocumentRevisionWindows();
