#pragma once
// The pieces the working windows of every folder build alike, beside the
// fields and the work window of EntryWidgets.h:
//
//  - the list font: the fixed-pitch font of the list boxes and of the
//    columns laid out by spaces (ListFont);
//  - the row of "OK" and "&Annulla" at the foot of a window (NewOkCancelRow);
//  - the window placement: WorkWindow::setPlacement (in the constructor) or
//    PlaceWindow (in firstShown()), see WindowSupport.h.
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

class QHBoxLayout;
class QPushButton;
class QWidget;

// "Courier New" where it is installed, else the metric-compatible
// "Liberation Mono"; `pointSize` when above 0, else the default size.
QFont ListFont(int pointSize = 0);

// A row pushed to the right: "OK" (`okName`) and "&Annulla" (`cancelName`),
// both children of `owner`, created in that order (so that they follow the
// fields created before them in the tab order). The caller connects them and
// places the row.
QHBoxLayout* NewOkCancelRow(QWidget* owner, QPushButton*& ok, QPushButton*& cancel,
                            const char* okName = "command1", const char* cancelName = "Command2");
