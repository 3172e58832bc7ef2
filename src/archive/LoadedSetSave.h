#pragma once
// The save of a set of files (platform/WholeFile.h) a window loaded earlier:
// the saved data of the electronic invoice, the communication's save.
//
// As with a loaded record (LoadedRecordSave), the window keeps the data as
// it loaded or last saved them, and its save goes over the set as stored
// now part by part (the seller, the lines, one list, ...): a part the window
// left as it loaded it keeps what is stored now, so what another
// workstation saved meanwhile stays; a part the window changed is the
// window's, field by field where the part's fields are given
// (MergeLoadedFields). A part (a field) changed on both sides to different
// values is asked about (AskOverwriteChangedElsewhere, naming the parts, or
// the fields with the other's values) before anything is written, with nothing held: "SI" saves the window's parts (asked again
// when the set changed again meanwhile), "NO" saves nothing. The set is
// read and written under its turn, so that no other save lands between.
#include "archive/LoadedRecordRewrite.h"
#include "platform/WholeFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

// One part of the data merged into `out` (which holds the data stored
// now): the window's when it changed it since the load; `clash` receives
// `caption` when the other workstation changed it too, to something else,
// unless the operator already chose to go over what is stored now (`seen`).
template <class D, class T>
void MergeLoadedPart(T D::*part, const QString& caption, const D& loaded, const D& mine, const D& stored,
                     const std::optional<D>& seen, D& out, QStringList& clash)
{
    const T& l = loaded.*part;
    const T& m = mine.*part;
    const T& now = stored.*part;
    if (m == l) {
        out.*part = now;
        return;
    }
    out.*part = m;
    if (now == l || now == m || (seen && (*seen).*part == now)) return;
    clash << caption;
}

// One field of a part (a text, a choice, a box ticked), as the question
// names it ("CAP"), and the group of fields of the part it hangs together
// with (an address: street, postcode, city and province), -1 for none.
template <class P>
struct LoadedPartField {
    QString caption;
    std::function<bool(const P& a, const P& b)> same;
    std::function<QString(const P&)> shown;  // the value as the question shows it
    std::function<void(P& to, const P& from)> take;
    int group = -1;
};

template <class P, class T>
LoadedPartField<P> PartField(T P::*member, const QString& caption, int group = -1)
{
    LoadedPartField<P> f;
    f.caption = caption;
    f.group = group;
    f.same = [member](const P& a, const P& b) { return a.*member == b.*member; };
    f.shown = [member](const P& p) {
        const T& v = p.*member;
        if constexpr (std::is_same_v<T, bool>) {
            return v ? QStringLiteral("sì") : QStringLiteral("no");
        } else if constexpr (std::is_same_v<T, QString>) {
            const QString text = v.trimmed();
            return text.isEmpty() ? QStringLiteral("(vuoto)") : text;
        } else {
            return QString::number(v);
        }
    };
    f.take = [member](P& to, const P& from) { to.*member = from.*member; };
    return f;
}

// One part of the data merged field by field, as a card is: a field (or a
// group of fields) the window changed is the window's, every other keeps
// what is stored now; `clash` receives "<caption>, <field>: <the other's
// value>" for each field the other workstation changed too, to something
// else, in a field or group the window changed. A part whose change here
// lies outside the fields given is merged whole (MergeLoadedPart).
template <class D, class P>
void MergeLoadedFields(P D::*part, const QString& caption, const std::vector<LoadedPartField<P>>& fields,
                       const D& loaded, const D& mine, const D& stored, const std::optional<D>& seen, D& out,
                       QStringList& clash)
{
    const P& l = loaded.*part;
    const P& m = mine.*part;
    const P& now = stored.*part;
    if (m == l) {
        out.*part = now;
        return;
    }
    P rest = m;
    for (const LoadedPartField<P>& f : fields) f.take(rest, l);
    if (!(rest == l)) {
        MergeLoadedPart(part, caption, loaded, mine, stored, seen, out, clash);
        return;
    }
    P merged = now;
    std::vector<char> done(fields.size(), 0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (done[i]) continue;
        std::vector<std::size_t> group{i};
        for (std::size_t j = i + 1; j < fields.size(); ++j)
            if (fields[i].group >= 0 && fields[j].group == fields[i].group) group.push_back(j);
        bool mineChanged = false, theirsChanged = false, sameAsMine = true, seenAsNow = bool(seen);
        for (std::size_t k : group) {
            done[k] = 1;
            mineChanged = mineChanged || !fields[k].same(m, l);
            theirsChanged = theirsChanged || !fields[k].same(now, l);
            sameAsMine = sameAsMine && fields[k].same(now, m);
            if (seen) seenAsNow = seenAsNow && fields[k].same((*seen).*part, now);
        }
        if (!mineChanged) continue;
        for (std::size_t k : group) fields[k].take(merged, m);
        if (!theirsChanged || sameAsMine || seenAsNow) continue;
        for (std::size_t k : group)
            if (!fields[k].same(now, l) && !fields[k].same(now, m))
                clash << caption + QStringLiteral(", ") + fields[k].caption + QStringLiteral(": ") +
                             fields[k].shown(now);
    }
    out.*part = merged;
}

template <class D>
struct LoadedSetSave {
    enum Outcome { Saved, Kept, Failed } outcome = Failed;
    D data;         // Saved: what was saved; Kept: the set as stored now
    QString error;  // Failed: why (nothing saved)
};

// How a set is read, written and merged.
template <class D>
struct LoadedSetForm {
    // The data of the set's files as they stand (in the order of the paths;
    // the marker, last, missing: no set).
    std::function<D(const QList<std::optional<QByteArray>>& files)> read;
    // The files' bytes of the data, in the order of the paths.
    std::function<QList<QByteArray>(const D& data)> write;
    // `stored` with the window's parts merged over it (MergeLoadedPart).
    std::function<D(const D& loaded, const D& mine, const D& stored, const std::optional<D>& seen,
                    QStringList& clash)>
        merge;
};

// The save of `mine` over the set of `paths` the window loaded as `loaded`
// (both as the set holds them), naming the set as `record` in the question.
template <class D>
LoadedSetSave<D> SaveLoadedSet(const QStringList& paths, const QString& record, const D& loaded, const D& mine,
                               const LoadedSetForm<D>& form, const ChangedElsewhereQuestion& ask)
{
    LoadedSetSave<D> result;
    std::optional<D> seen;
    for (;;) {
        QStringList clash;
        D stored{}, merged{};
        bool declined = false;
        result.error = SaveWholeFilesOver(
            paths,
            [&](const QList<std::optional<QByteArray>>& current) -> std::optional<QList<QByteArray>> {
                if (current.isEmpty() || !current.last()) {
                    merged = mine;  // no set now: the window's whole
                } else {
                    stored = form.read(current);
                    merged = form.merge(loaded, mine, stored, seen, clash);
                    if (!clash.isEmpty()) return std::nullopt;
                }
                return form.write(merged);
            },
            &declined);
        if (!result.error.isEmpty()) return result;
        if (!declined) {
            result.outcome = LoadedSetSave<D>::Saved;
            result.data = merged;
            return result;
        }
        if (!ask(ChangedElsewhere{record, clash})) {
            result.outcome = LoadedSetSave<D>::Kept;
            result.data = stored;
            return result;
        }
        seen = stored;
    }
}
