#include "archive/RestoreJournal.h"

#include "archive/Archives.h"
#include "archive/FileSteps.h"
#include "common/RunState.h"
#include "platform/PlainFiles.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace {

// The journal: its header, its phase, one line for each new file (its size,
// its CRC-32 and its name) and each file that only goes away (its name),
// then an end line holding the SHA-256 of every byte above it. Names are
// written escaped (every byte but the printable ASCII ones, and "%", as
// "%XX"): nothing a name holds can make a line of its own.
const QLatin1String kHeader("ZUNDO RIPRISTINO 2");
// The journal of earlier versions: names raw, no sizes, no checksum. Read
// only when sound (see ParseRestoreJournal).
const QLatin1String kHeaderBefore("ZUNDO RIPRISTINO 1");
const QLatin1String kEnd("fine");
// The longest journal a restore writes (a restore whose list is longer is
// refused before anything is unpacked), and so the longest one read.
constexpr qint64 kJournalLimit = 8 * 1024 * 1024;

QByteArray Escaped(const QString& name)
{
    QByteArray out;
    for (const char c : name.toUtf8()) {
        const auto byte = quint8(c);
        if (byte > 0x20 && byte < 0x7f && byte != '%') out += c;
        else out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// The name an escaped word stands for; false when the word is not one
// Escaped writes.
bool Unescaped(const QByteArray& word, QByteArray& name)
{
    name.clear();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const auto byte = quint8(word.at(i));
        if (byte <= 0x20 || byte >= 0x7f) return false;
        if (byte != '%') {
            name += char(byte);
            continue;
        }
        bool ok = false;
        const QByteArray hex = word.mid(i + 1, 2);
        const uint value = hex.toUInt(&ok, 16);
        if (hex.size() != 2 || !ok || hex != hex.toUpper()) return false;
        name += char(value);
        i += 2;
    }
    return true;
}

// A name the journal takes away is one a restore takes away: the journal
// of a former data file that comes back, or a file of an archive made on
// first use of a company, or a company's year, that the new files hold.
bool RemovedByRestore(const QString& name, const QStringList& names)
{
    for (const QString& n : names)
        if (n.endsWith(QLatin1String(".ISD"), Qt::CaseInsensitive) &&
            name.compare(n + QLatin1String("-journal"), Qt::CaseInsensitive) == 0)
            return true;
    static const QRegularExpression file(
        QStringLiteral("^([0-9]{4})?([A-Za-z]{2})([A-Za-z]+)\\.(ISD|ISM|ISF|ISD-journal)$"));
    const QRegularExpressionMatch m = file.match(name);
    if (!m.hasMatch()) return false;
    const bool year = !m.captured(1).isEmpty();
    bool madeOnFirstUse = false;
    for (const ArchiveSpec& spec : ArchiveCatalogue())
        if (spec.scope == (year ? ArchiveScope::Year : ArchiveScope::Company) && MadeOnFirstUse(spec) &&
            m.captured(3) == QLatin1String(spec.suffix))
            madeOnFirstUse = true;
    if (!madeOnFirstUse) return false;
    const QRegularExpression owner(QStringLiteral("^%1%2").arg(year ? m.captured(1) : QStringLiteral("[0-9]{4}"),
                                                             QRegularExpression::escape(m.captured(2))),
                                   QRegularExpression::CaseInsensitiveOption);
    for (const QString& n : names)
        if (owner.match(n).hasMatch()) return true;
    return false;
}

}  // namespace

QString RestoreWorkFolder()
{
    return DataFolder + QStringLiteral("ripristino-in-corso/");
}

QString RestoreStagingFolder()
{
    return RestoreWorkFolder() + QStringLiteral("nuovi/");
}

QString RestoreAsideFolder()
{
    return RestoreWorkFolder() + QStringLiteral("vecchi/");
}

QString RestoreJournalPath()
{
    return DataFolder + QStringLiteral("ripristino-in-corso.jnl");
}

QByteArray RestoreJournalText(const RestoreJournalContent& j)
{
    QByteArray text = QByteArray(kHeader.data()) + "\nfase=" + j.phase.toUtf8() + "\n";
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        // "- -" where they are not known (a journal of an earlier version).
        const qint64 size = j.sizeOf(i);
        text += "nuovo=" +
                (size < 0 ? QByteArray("- -")
                          : QByteArray::number(size) + ' ' +
                                QByteArray::number(j.checksums.value(i), 16).rightJustified(8, '0')) +
                ' ' + Escaped(j.names[i]) + "\n";
    }
    for (const QString& n : j.removed) text += "via=" + Escaped(n) + "\n";
    return text + kEnd.data() + ' ' + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + "\n";
}

bool RestoreJournalHolds(const QStringList& names, const QStringList& removed)
{
    // Written in its longest phase, each size at its longest.
    RestoreJournalContent j;
    j.phase = QLatin1String(kRestoreMoveIn);
    j.names = names;
    j.removed = removed;
    for (qsizetype i = 0; i < names.size(); ++i) {
        j.sizes << std::numeric_limits<qint64>::max();
        j.checksums << 0;
    }
    return RestoreJournalText(j).size() <= kJournalLimit;
}

qint64 RestoreJournalLimit()
{
    return kJournalLimit;
}

bool WriteRestoreJournal(const RestoreJournalContent& journal)
{
    return StepWriteFile(RestoreJournalPath(), RestoreJournalText(journal));
}

RestoreJournalFound ReadRestoreJournal(RestoreJournalContent& journal)
{
    QByteArray bytes;
    switch (ReadPlainFile(RestoreJournalPath(), bytes, kJournalLimit)) {
    case PlainFileRead::Missing: return RestoreJournalFound::None;
    case PlainFileRead::Read:
        return ParseRestoreJournal(bytes, journal) ? RestoreJournalFound::Read : RestoreJournalFound::Damaged;
    default: return RestoreJournalFound::Damaged;
    }
}

bool RestoreJournalStands()
{
    const QFileInfo info(RestoreJournalPath());
    return info.exists() || info.isSymLink();
}

bool ParseRestoreJournal(const QByteArray& text, RestoreJournalContent& journal)
{
    journal = RestoreJournalContent{};
    QList<QByteArray> lines = text.split('\n');
    // The header, the lines, the end line and nothing after its line end: a
    // journal cut short is not taken for a shorter list.
    if (lines.size() < 3 || !lines.last().isEmpty()) return false;
    const bool before = lines.first() == QByteArray(kHeaderBefore.data());
    if (!before && lines.first() != QByteArray(kHeader.data())) return false;
    const QByteArray& end = lines[lines.size() - 2];
    if (before) {
        if (end != QByteArray(kEnd.data())) return false;
    } else {
        // Its checksum holds over every byte above its end line.
        const qsizetype above = text.size() - end.size() - 1;
        if (end != QByteArray(kEnd.data()) + ' ' +
                       QCryptographicHash::hash(text.left(above), QCryptographicHash::Sha256).toHex())
            return false;
    }
    QSet<QString> seen;
    auto take = [&](const QByteArray& word, QStringList& into) {
        QByteArray name = word;
        if (!before && !Unescaped(word, name)) return false;
        // A plain name of the data folder, once: a new file none of the
        // program's own files has, a file that goes a plain name (only what
        // a restore takes away: see below, the journals of former data
        // files among them).
        if (&into == &journal.names ? !IsOutsideRawName(name)
                                    : !DoorIsPlainName(name.toStdString()) || name.contains('\\'))
            return false;
        const QString n = QString::fromUtf8(name);
        if (seen.contains(n)) return false;
        seen.insert(n);
        into << n;
        return true;
    };
    for (const QByteArray& line : lines.mid(1, lines.size() - 3)) {
        if (line.startsWith("fase=")) {
            if (!journal.phase.isEmpty()) return false;
            journal.phase = QString::fromLatin1(line.mid(5));
        } else if (line.startsWith("nuovo=")) {
            QByteArray word = line.mid(6);
            if (!before) {
                // Its size, its CRC-32 and its name.
                const QList<QByteArray> parts = word.split(' ');
                bool sized = false, summed = false;
                qint64 size = parts.value(0).toLongLong(&sized);
                quint32 sum = parts.value(1).toUInt(&summed, 16);
                if (parts.size() != 3) return false;
                if (parts[0] == "-" && parts[1] == "-") {
                    size = -1;
                    sum = 0;
                } else if (!sized || size < 0 || parts[0] != QByteArray::number(size) || !summed ||
                           parts[1] != QByteArray::number(sum, 16).rightJustified(8, '0')) {
                    return false;
                }
                journal.sizes << size;
                journal.checksums << sum;
                word = parts[2];
            } else {
                journal.sizes << -1;
                journal.checksums << 0;
            }
            if (!take(word, journal.names)) return false;
        } else if (line.startsWith("via=")) {
            if (!take(line.mid(4), journal.removed)) return false;
        } else {
            return false;
        }
    }
    // What goes away is only what a restore of those files takes away.
    for (const QString& name : journal.removed)
        if (!RemovedByRestore(name, journal.names)) return false;
    return journal.phase == QLatin1String(kRestoreMoveAside) || journal.phase == QLatin1String(kRestoreMoveIn) ||
           journal.phase == QLatin1String(kRestoreUndo);
}
