#pragma once
// The pictures of the main window, drawn at run time: the main window's
// background (Picture1), the three window backgrounds "Stile 1".."Stile 3"
// (Picture2..Picture4), the toolbar panel (Picture5) and the toolbar icons.
#include <QIcon>
#include <QPixmap>
#include <QSize>

QPixmap MainBackgroundPicture(const QSize& size);
// style 1, 2 or 3; a null pixmap for any other value.
QPixmap WindowStylePicture(int style);
QPixmap ToolbarPanelPicture(const QSize& size);
// The icon of a toolbar button: a coloured tile with a short glyph.
QIcon ToolbarIcon(const QString& glyph, const QColor& colour);
// The program's icon.
QIcon ProductIcon();
