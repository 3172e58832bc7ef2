#pragma once
// The pieces the working windows of every folder build alike, beside the
// fields and the work window of EntryWidgets.h:
//
//  - the list font: the fixed-pitch font of the list boxes and of the
//    columns laid out by spaces (ListFont);
//  - the working year's date fields: DateField (EntryWidgets.h) with
//    DateMask proposed on entry and DateField::IsUntouched on leaving, and
//    the check of a "from/to" pair (CheckDateRange);
//  - the "Clienti"/"Fornitori" option pair (NewCustomerSupplierChoice); its
//    account name field, which completes and searches the chart of
//    accounts, is accounts' AttachAccountNameSearch (accounts/SearchLists.h);
//  - the row of "OK" and "&Annulla" at the foot of a window (NewOkCancelRow);
//  - a window wide enough for its whole caption (CaptionWidth,
//    WidenToCaption);
//  - a field wide enough for a text of so many characters (WidenForCharacters),
//    and a path shown whole however long (PathLabel);
//  - the window placement: WorkWindow::setPlacement (in the constructor) or
//    PlaceWindow (in firstShown()), see WindowSupport.h;
//  - the hourglass for the length of a step (WaitCursor);
//  - the question before a save over a saved set (ConfirmSaveOverSet).
//
// A window of a new folder:
//
//   VISX::VISX(QWidget* parent) : WorkWindow(parent) {
//       setPlacement(WindowTop::Fraction(8));
//       m_list = new QListWidget(this); m_list->setFont(ListFont(9));
//       QPushButton* ok; QPushButton* cancel;
//       layout->addLayout(NewOkCancelRow(this, ok, cancel));
//       setCancelButton(cancel);
//   }
#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>

class DateField;
class QButtonGroup;
class QHBoxLayout;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QWidget;

// "Courier New" where it is installed, else the metric-compatible
// "Liberation Mono"; `pointSize` when above 0, else the default size.
QFont ListFont(int pointSize = 0);

// Which dates a from/to pair takes: any date from 1900 to 2099 (CheckDate)
// or only the working year's (CheckDateInYear).
enum class DateRangeLimit { AnyYear, WorkingYear };

// The check of a from/to pair before it is used: the first date, then the
// second, each valid within `limit`. A wrong date beeps with "La data
// inserita non è valida" (the date check's own message) and puts the focus
// on its field; then false.
bool CheckDateRange(DateField* from, DateField* to, DateRangeLimit limit = DateRangeLimit::AnyYear);

// The customer/supplier choice: "Clienti" (`customersName`) and "Fornitori"
// (`suppliersName`), option buttons of `owner` in a group of their own,
// created in that order; neither is checked. `customersText` is the
// customers' caption where a window writes it otherwise.
struct CustomerSupplierChoice {
    QButtonGroup* group = nullptr;
    QRadioButton* customers = nullptr;
    QRadioButton* suppliers = nullptr;
};
CustomerSupplierChoice NewCustomerSupplierChoice(QWidget* owner, const char* customersName = "Option1",
                                                 const char* suppliersName = "Option3",
                                                 const QString& customersText = QStringLiteral("Clienti"));

// A row pushed to the right: "OK" (`okName`) and "&Annulla" (`cancelName`),
// both children of `owner`, created in that order (so that they follow the
// fields created before them in the tab order). The caller connects them and
// places the row.
QHBoxLayout* NewOkCancelRow(QWidget* owner, QPushButton*& ok, QPushButton*& cancel,
                            const char* okName = "command1", const char* cancelName = "Command2");

// The width a window needs for its caption to show whole in its title bar:
// the caption in the title's bold font, with room for the frame's icon and
// its three buttons.
int CaptionWidth(const QWidget* window);

// Raises the minimum width of `window` (set its caption first) to
// CaptionWidth; a narrower window grows to it.
void WidenToCaption(QWidget* window);

// Gives `field` the least width that shows `characters` characters of its
// font's average width, and keeps it so when the field's font changes; a
// wider minimum of the field's own stays. The field's layout makes room for
// it (its window grows, see the dispatcher).
void WidenForCharacters(QLineEdit* field, int characters);

// A file or folder path shown whole: the text breaks at any character where
// the line is full (a path has no spaces to break at), so the label asks
// its layout for the height of the lines it needs rather than for the width
// of the whole path. text() is the path as set.
class PathLabel : public QLabel {
    Q_OBJECT
    // Read by whoever measures the text: the lines break anywhere.
    Q_PROPERTY(bool wrapAnywhere READ wrapAnywhere CONSTANT)
public:
    explicit PathLabel(QWidget* parent = nullptr);
    bool wrapAnywhere() const { return true; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize frameExtra() const;
};

// The hourglass over every window of the program while the object lives.
// release() takes it away sooner (before a message, say), show() puts it back.
class WaitCursor {
public:
    WaitCursor() { show(); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void show();
    void release();

private:
    bool m_on = false;
};

// Asked before a save over a saved set: when files of the set are there
// but would not be read (`notRead`, platform's WholeFilesNotRead), the
// question names them (WholeFilesNotReadQuestion); else, over an earlier
// save (`exists`), "Esistono già dei dati salvati, sovrascrivere ?". "NO"
// is the default of both. True when the save may go on.
bool ConfirmSaveOverSet(const QStringList& notRead, bool exists);
