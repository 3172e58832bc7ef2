#pragma once
// Fonts of printed pages. Layouts and parameters name the usual Windows
// fonts ("Courier New", "Arial", "MS Sans Serif"); where these are
// not installed the metric-compatible Liberation fonts take their place.
#include <QFont>
#include <QString>
#include <QStringList>

// True when a font family of that name is installed (case-insensitive).
bool IsFontInstalled(const QString& family);

// The family actually used for a font name: the name itself when installed,
// otherwise "Liberation Mono" for the Courier family, "Liberation Serif" for
// Times, and "Liberation Sans" for every other name (Arial, MS Sans Serif...).
QString ResolveFontFamily(const QString& family);

// The font names offered wherever a print font is chosen: the families
// installed and the Windows names layouts and parameters use ("Arial",
// "Courier New", "MS Sans Serif"), which print through ResolveFontFamily
// where they are not installed; each once, sorted without regard to case.
QStringList PrintFontNames();

// What a piece of text is printed with.
struct PrintFont {
    QString family = QStringLiteral("Courier New");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    bool operator==(const PrintFont& o) const
    {
        return pointSize == o.pointSize && bold == o.bold && italic == o.italic &&
               underline == o.underline && strikeout == o.strikeout && family == o.family;
    }
};

// The QFont for a print font, with the family resolved.
QFont MakeQFont(const PrintFont& font);
