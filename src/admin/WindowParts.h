#pragma once
// Pieces the administration windows build alike (beside the common window
// kit, common/WindowKit.h): the progress bar of the long
// operations and a captioned text field of a form grid.
#include <QString>

#include "common/WindowKit.h"

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// "ProgressBar1", a child of `owner`, from 0 to 100 and at 0.
QProgressBar* NewPercentBar(QWidget* owner);

// A progress report for a long operation: each percentage goes into `bar`
// and the window is repainted (within an AliveWhileWorking, common/
// StayAlive.h, its way: the operator's input dropped; else it waits).
std::function<void(int)> PercentShownOn(QProgressBar* bar);

// In `row` of `grid`: the caption (its buddy the field) and a text field
// named `name` taking at most `maxLength` characters.
QLineEdit* AddCaptionedField(QWidget* owner, QGridLayout* grid, int row, const char* name,
                             const QString& caption, int maxLength);
