#pragma once
// "Emissione documenti": the window in which one document of a business
// chain is typed, registered and printed. The document being typed lives in
// a DocumentDraft (lines, VAT summary, totals, the window's own copy of the
// account); the fields show it. Nothing is written before "&Registra".
//
// Controls keep their names as objectName; the row controls are arrays of 15
// widgets sharing one objectName ("Codice", "des", ...) with the row number
// 1..15 in the property "index"; the kind options share "Option1" with the
// option index in "index".
#include "common/EntryWidgets.h"
#include "documents/DocumentDraft.h"
#include "documents/DocumentEntryRules.h"
#include "print/PrintHooks.h"

#include <QPointer>
#include <QString>
#include <array>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QWheelEvent;
class QToolButton;
class AmountField;
struct DocumentRefusal;
class DateField;

class EMDOC : public WorkWindow {
    Q_OBJECT
public:
    explicit EMDOC(QWidget* parent = nullptr);
    ~EMDOC() override;

    // The open window, or nullptr.
    static EMDOC* Existing();

    // Empties the document for a new one (kind, date, carrier, reason and
    // the withholding box stay).
    void azzeratutto();
    // Redraws the 15 rows from the lines.
    void visual();
    // Recomputes the VAT summary and totals from the line amounts.
    void calcola1();
    // Sorts the lines by code, or by description.
    void ordinacodice();
    void ordinades();

    const DocumentDraft& draft() const { return m_draft; }
    QString lastDocumentKey() const { return m_lastDocumentKey; }
    int firstLine() const;

protected:
    // The revision window of issued documents shares this window's pages,
    // rows, totals and account handling: it is built with its own name,
    // caption and buttons ("command1", "command2", "command8", "Command3"
    // "&Annulla"), and puts its own load and registration in place of the
    // number proposal and the registration of a new document.
    struct Variant {
        const char* objectName;
        const char* caption;
        bool revision;
    };
    EMDOC(QWidget* parent, const Variant& variant);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void firstShown() override;
    void changeEvent(QEvent* event) override;

    void buildDocumentPage(QWidget* page);
    void buildLinesPage(QWidget* page);
    void buildTransportPage(QWidget* page);
    void load();

    // Kind and window states.
    int chosenOption() const;
    const DocumentKindInfo& chosenKind() const;
    void kindClicked(int index);
    void transportByClicked();
    void newDocument();
    bool transportPageEnabled() const;
    void setPageEnabled(int page, bool enabled);

    // Number and date.
    virtual void numberEntered();
    virtual void numberLeft();
    // Puts the cursor back into "Numero" as an entry into the field.
    void focusNumber();
    void dateLeft();

    // Account.
    void accountEntered();
    void accountLeft();
    void accountF5();
    // Shows the account's lines and destinations, with `destination` (0 to
    // 30) chosen: the first one when an account is chosen, the document's
    // own when a stored document is shown.
    void showAccount(const AccountRecord& account, int destination = 1);
    void clearAccountDisplay();
    void showDestination(int number);
    void showCard(bool edit);
    void newAccount();
    virtual void activated();
    void deactivated();

    // Rows.
    int rowOf(QObject* control) const;
    int lineOfRow(int row) const;
    void showRow(int row);
    void setFirstLine(int firstLine);
    void focusCode(int row);
    void recompute(int line);
    void codeEntered(int row);
    void codeLeft(int row);
    void codeKey(int row, int key);
    void descriptionEntered(int row);
    void descriptionF8(int row);
    void descriptionLeft(int row);
    void quantityEntered(int row);
    void quantityLeft(int row);
    void priceLeft(int row);
    void discountLeft(int row, int which);
    void amountEntered(int row);
    void amountLeft(int row);
    void articlePath(int row);
    void applyMove(const CursorMove& move);
    // Tab, Shift+Tab, Down, Up, PageDown and PageUp in a row field: the
    // line they reach, the rows scrolling to it (true: the key is used).
    bool lineKey(int row, QObject* field, const QKeyEvent* key);
    // Leaves the field that has the focus for the rows' scroll bar, before
    // the rows scroll: true when its exit handling let the focus go and
    // moved it nowhere itself (the rows may scroll now).
    bool leaveFieldForScroll(Qt::FocusReason reason);
    // A click or the wheel on the rows' scroll bar (true: dropped).
    bool scrollBarEvent(QEvent* event);
    bool isRowField(const QWidget* widget) const;
    // Where a row field stands: the line it shows and its column (0 the
    // code, 1 the description, 2 the quantity, 3 the price, 4 to 6 the
    // discounts, 7 the amount).
    struct RowSpot {
        int line = 0;
        int column = 0;
        // Where the cursor stood in the field, and what was selected.
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    std::optional<RowSpot> rowSpotOf(const QWidget* widget) const;
    QWidget* rowField(int row, int column) const;
    // True when `point` (in the page's coordinates) lies over the rows or
    // their scroll bar.
    bool overRows(const QPoint& point) const;
    // The wheel over the rows or their scroll bar scrolls the rows (true:
    // the wheel is used).
    bool rowsWheel(QWheelEvent* wheel);
    // Once the rows have scrolled under the wheel or a click on their scroll
    // bar: the focus goes to the field of `spot` (the code for the amount)
    // where its line is shown, else it waits on the bar with the spot kept
    // for the next key (bringBackLine); with no spot, to the code of the
    // first line shown.
    void focusRowsAfterScroll(std::optional<RowSpot> spot);
    bool lineShown(int line) const;
    // The next key while the focus waits on the bar: the rows scroll the
    // least that shows the operator's line again and the focus goes to its
    // field, which is answered (null when nothing waits).
    QWidget* bringBackLine();
    void showTotals();
    void withholdingClicked();

    // Tools.
    void replaceVatCode();
    void openNewArticle();

    // Registration and print.
    virtual void registerDocument();
    // Looks up in the VAT table as it stands the codes the lines name that
    // the summary lacks (`everyCode`: all of them, rates again) and, when
    // the summary changed, recomputes and shows the totals.
    void takeLineVatCodes(bool everyCode);
    // Beeps and shows a refusal of "&Registra" (unless shown already) and
    // moves the focus where it says.
    void showRefusal(const DocumentRefusal& refusal);
    void printDocument();
    void previewDocument();
    TransportFields transportFields() const;
    void fillDraftHeader();
    void refreshAccountFromName();

    DocumentDraft m_draft;
    bool m_revision = false;  // the revision window's variant
    // The revision: the account of the document under revision and the
    // destination chosen for it, kept when its name field is entered and
    // left again without a change of account.
    std::string m_revisedAccountCode;
    int m_revisedDestination = 0;
    QString m_lastDocumentKey;
    // The job of the document's print the operator stopped waiting for
    // ("Non attendere"), still in the print system then, and its document.
    std::optional<HandedJob> m_leftJob;
    QString m_leftJobKey;
    double m_lastDocumentNumber = 0;  // its number, for the image offered after the print
    QString m_lastKindCode;
    TransportValues m_lastTransport;  // the transport data "&Stampa" prints with
    int m_numberRefused = 0;
    int m_rowFilledFlag = 0;
    int m_rowFilledIndex = 0;
    int m_secondLineWanted = 0;
    QString m_lastLookedUpCode;
    double m_carriedQuantity = 0;
    QString m_previousDescription;
    int m_descriptionContinued = 0;
    std::array<std::array<QString, 31>, 3> m_destinations;
    bool m_busy = false;  // a handler moves the focus itself: the leave events it causes wait
    QPointer<QMdiSubWindow> m_frame;
    bool m_loaded = false;
    bool m_otherWindowActive = true;

    QTabWidget* m_tabs = nullptr;
    std::map<int, QRadioButton*> m_kindOptions;
    QLabel* m_label46 = nullptr;
    QLabel* m_label6 = nullptr;
    QLineEdit* m_number = nullptr;
    QLabel* m_label7 = nullptr;
    DateField* m_date = nullptr;
    QLabel* m_label3 = nullptr;
    QLineEdit* m_account = nullptr;
    QPushButton* m_card = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_newAccount = nullptr;
    QLabel* m_accountLines[3] = {};
    QSpinBox* m_spin = nullptr;
    QLabel* m_spinLabel = nullptr;
    QLabel* m_destinationLines[3] = {};
    QCheckBox* m_withholding = nullptr;
    QCheckBox* m_creditNoteBox = nullptr;
    QComboBox* m_copies = nullptr;
    QLabel* m_copiesLabel = nullptr;

    std::array<QLabel*, 16> m_prog{};
    std::array<QLineEdit*, 16> m_code{};
    std::array<QLineEdit*, 16> m_description{};
    std::array<AmountField*, 16> m_quantity{};
    std::array<AmountField*, 16> m_price{};
    std::array<std::array<QLineEdit*, 3>, 16> m_discount{};
    std::array<AmountField*, 16> m_amount{};
    QScrollBar* m_scroll = nullptr;
    QWidget* m_linesPage = nullptr;
    // The row field a click on the scroll bar left (the bar taking the
    // focus), while the focus waits on the bar.
    std::optional<RowSpot> m_barSpot;
    // The row field the rows' scrolling put the focus in, with the text it
    // showed: left untouched by the next scroll, nothing of its exit
    // handling runs (it would take the line it shows as typed again).
    QPointer<QWidget> m_placedByScroll;
    QString m_placedText;
    bool m_placingFocus = false;
    QRadioButton* m_searchArticle = nullptr;
    QRadioButton* m_searchBarcode = nullptr;
    QRadioButton* m_searchSupplier = nullptr;
    QLabel* m_stock = nullptr;
    QLabel* m_availability = nullptr;
    QLabel* m_goodsTotal = nullptr;
    QLabel* m_documentTotal = nullptr;
    QLabel* m_label900 = nullptr;
    QLabel* m_withholdingAmount = nullptr;
    QComboBox* m_cashDiscount = nullptr;
    QLabel* m_label38 = nullptr;

    QRadioButton* m_byMittente = nullptr;
    QRadioButton* m_byVettore = nullptr;
    QRadioButton* m_byDestinatario = nullptr;
    QRadioButton* m_portoFranco = nullptr;
    QRadioButton* m_portoAssegnato = nullptr;
    QLineEdit* m_carrierName = nullptr;
    QLineEdit* m_carrierAddress = nullptr;
    QLabel* m_carrierNameLabel = nullptr;
    QLabel* m_carrierAddressLabel = nullptr;
    QLineEdit* m_appearance = nullptr;
    AmountField* m_packages = nullptr;
    AmountField* m_netWeight = nullptr;
    AmountField* m_grossWeight = nullptr;
    QLineEdit* m_transportDate = nullptr;
    QLineEdit* m_transportTime = nullptr;
    QLineEdit* m_reason = nullptr;
    QLineEdit* m_note = nullptr;

    QPushButton* m_register = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_newDocument = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The menu key of the window.
void RegisterDocumentIssueWindows();
