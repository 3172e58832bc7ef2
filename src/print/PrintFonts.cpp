/*
 * Turns a requested print font into a QFont, with a Liberation family standing in for one that is
 * not installed. MakeQFont goes through ResolveFontFamily, which asks IsFontInstalled before it
 * picks a substitute. Both keep their answers until the process ends, so a font must be registered
 * before its family is first looked up.
 */
#include "print/PrintFonts.h"

#include <QFontDatabase>
#include <QHash>

bool IsFontInstalled(const QString& family)
{
    static QHash<QString, bool> known;
    const QString key = family.trimmed().toLower();
    if (key.isEmpty())
        return false;
    auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    bool found = false;
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families) {
        if (f.compare(family.trimmed(), Qt::CaseInsensitive) == 0) {
            found = true;
            break;
        }
    }
    known.insert(key, found);
    return found;
}

QString ResolveFontFamily(const QString& family)
{
    static QHash<QString, QString> resolved;
    auto it = resolved.constFind(family);
    if (it != resolved.constEnd())
        return *it;
    QString result;
    if (IsFontInstalled(family)) {
        result = family.trimmed();
    } else {
        // The order of the tests matters: "MS Sans Serif" contains "serif", but its "sans" sends
        // it on to Liberation Sans. An empty name ends there too.
        const QString f = family.trimmed().toLower();
        if (f.startsWith(QLatin1String("courier")) || f.contains(QLatin1String("mono")))
            result = QStringLiteral("Liberation Mono");
        else if (f.startsWith(QLatin1String("times")) || f.contains(QLatin1String("serif")) &&
                                                             !f.contains(QLatin1String("sans")))
            result = QStringLiteral("Liberation Serif");
        else
            result = QStringLiteral("Liberation Sans");
    }
    resolved.insert(family, result);
    return result;
}

QStringList PrintFontNames()
{
    QStringList names = QFontDatabase::families();
    // These names are offered even when not installed, since ResolveFontFamily finds a substitute
    // for them; the check ignoring case avoids a double entry.
    for (const char* windowsName : {"Arial", "Courier New", "MS Sans Serif"}) {
        const QString name = QLatin1String(windowsName);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QFont MakeQFont(const PrintFont& font)
{
    QFont f(ResolveFontFamily(font.family));
    // A size of zero or less, which Qt does not accept, becomes 10 points.
    f.setPointSizeF(font.pointSize > 0 ? font.pointSize : 10.0);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeout);
    // Unhinted glyphs measure alike at every resolution, so that the preview
    // breaks and fits text as the printed page does.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
