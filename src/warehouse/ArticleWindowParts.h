#pragma once
// Pieces the article windows share.
#include "common/Currency.h"

#include <QString>
#include <functional>

class AmountField;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// A number box from `minimum` to `maximum`: a text typed beyond them is
// refused with a beep.
AmountField* NewArticleNumberBox(QWidget* parent, const char* name, int decimals, const Currency& minimum,
                                 const Currency& maximum);

// The limits of the article windows' number boxes.
Currency ArticleNumberLimit();  // 999.999.999

QPushButton* NewArticleButton(const QString& caption, const char* name, QWidget* parent);

// Validation messages of the article windows: a beep, then the message
// (style 48) with the title "Errore" or "Attenzione".
void ArticleRefusal(const QString& text, const QString& title = QStringLiteral("Errore"));

// The tab strip's colour of background styles 1, 2 and 3.
void ColourArticleTabs(QTabWidget* tabs);

