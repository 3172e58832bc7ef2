#pragma once
// Where the due-date windows stand when first shown: centred across, with
// their top at one eighth of the free height, or at a fixed small distance
// from the top.
class QWidget;

void PlaceDueDateWindow(QWidget* window);
void PlaceDueDateWindowNearTop(QWidget* window, int twips);
