#pragma once
// The read-only document windows:
//  - VISDOC1 "Documento": one stored document given by its id, driven by the
//    windows of other folders through azzeravisdoc1(), visualvisdoc1(id) and
//    ShowDocumentView(), or opened through the dispatcher key "VISDOC1" with
//    a DocumentViewRequest (the customer and supplier cards), which does all
//    three;
//  - VISDOC "Visualizzazione documento" (menu key "q3"): a document found by
//    kind and number.
// Both show the lines, the totals and, on a right click, the transport panel
// (DocumentViewText.h); Esc hides a shown panel, else closes the window.
#include "common/EntryWidgets.h"
#include "archive/DocumentRecord.h"

#include <QPointer>
#include <QString>
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QVBoxLayout;

// The dispatcher key of the view (it takes a DocumentViewRequest).
inline constexpr const char* kDocumentViewKey = "VISDOC1";

// The lines, totals and transport panel of a stored document, as both
// windows show them.
class DocumentDisplay {
public:
    // Creates the controls in `window` and adds them to `layout`; the panel
    // is named `panelName` and starts hidden.
    void build(QWidget* window, QVBoxLayout* layout, const char* panelName);
    // Empties the list and the value labels; the visibility of the
    // withholding labels and of the panel stays.
    void clear();
    // Adds the document's lines to the list and sets the labels it fills.
    void fill(const DocumentRecord& doc, int unitPriceDecimals);

    bool panelShown() const;
    void setPanelShown(bool shown);
    void togglePanel() { setPanelShown(!panelShown()); }

    QListWidget* list = nullptr;
    QFrame* panel = nullptr;
    QLabel* goods = nullptr;         // Label12
    QLabel* cashDiscount = nullptr;  // Label27
    QLabel* taxable = nullptr;       // Label21
    QLabel* vat = nullptr;           // Label22
    QLabel* total = nullptr;         // Label23
    QLabel* withholdingCaption = nullptr;  // Label900
    QLabel* withholding = nullptr;         // Label901
    std::array<QLabel*, 8> transport{};    // Label37 .. Label44
};

class VISDOC1 : public WorkWindow {
    Q_OBJECT
public:
    explicit VISDOC1(QWidget* parent = nullptr);
    ~VISDOC1() override;

    // The one view of the program, loading it (hidden) when it is not.
    static VISDOC1& Loaded();
    // The view when it is loaded, else nullptr.
    static VISDOC1* Existing();

    void clearDocument();
    // Shows the document of `xx` whose id is `documentKey`; false when it is
    // not there: the window has then closed.
    bool showDocument(const QString& documentKey);

    DocumentDisplay& display() { return m_display; }

    // Closes the window and its frame at once; called from other windows'
    // procedures, never from an event of this window.
    void closeView();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void firstShown() override;

private:
    DocumentDisplay m_display;
};

// The public procedures of the view (`documentKey` names the document).
void azzeravisdoc1();
void visualvisdoc1(const QString& documentKey);
// Shows the view (adding it to the main window when it is not there yet),
// without waiting.
void ShowDocumentView();
// The view is loaded and visible.
bool DocumentViewVisible();
// Closes the view at once (from another window: the next request loads a
// new one).
void CloseDocumentView();

class VISDOC : public WorkWindow {
    Q_OBJECT
public:
    explicit VISDOC(QWidget* parent = nullptr);

    // The option of each kind, in the order of the window (Option1, Option2,
    // Option4, Option5, Option8 .. Option12).
    QRadioButton* kindOption(int index) const { return m_options[size_t(index)]; }

    void clearDocumentDisplay();
    // Leaving the number field: searches and shows the document.
    void findAndShowDocument();
    // A double click on the lines: the stored image of an invoice or a
    // credit note.
    void openDocumentImage();

    DocumentDisplay& display() { return m_display; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void firstShown() override;

private:
    int chosenKind() const;
    void kindClicked(int index);
    void escapePressed();

    std::array<QRadioButton*, 9> m_options{};
    QLineEdit* m_number = nullptr;     // text3
    QLabel* m_date = nullptr;          // Label3
    QLabel* m_accountCaption = nullptr;  // Label4
    QLabel* m_accountName = nullptr;   // Label5
    DocumentDisplay m_display;
};
