#pragma once
// Pieces the administration windows build alike: the row of "OK" and
// "&Annulla" at the foot of a window, the progress bar of the long
// operations and a captioned text field of a form grid.
#include <QString>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// A row pushed to the right: "OK" (`okName`) and "&Annulla" (`cancelName`),
// both children of `owner`. The caller connects them and places the row.
QHBoxLayout* NewOkCancelRow(QWidget* owner, QPushButton*& ok, QPushButton*& cancel,
                            const char* okName = "command1", const char* cancelName = "Command2");

// "ProgressBar1", a child of `owner`, from 0 to 100 and at 0.
QProgressBar* NewPercentBar(QWidget* owner);

// A progress report for a long operation: each percentage goes into `bar`
// and the window is repainted (the operator's input waits).
std::function<void(int)> PercentShownOn(QProgressBar* bar);

// In `row` of `grid`: the caption (its buddy the field) and a text field
// named `name` taking at most `maxLength` characters.
QLineEdit* AddCaptionedField(QWidget* owner, QGridLayout* grid, int row, const char* name,
                             const QString& caption, int maxLength);
