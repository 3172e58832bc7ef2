#pragma once
// The save of a set of files (platform/WholeFile.h) a window loaded earlier:
// the saved data of the electronic invoice, the communication's save.
//
// As with a loaded record (LoadedRecordSave), the window keeps the data as
// it loaded or last saved them, and its save goes over the set as stored
// now part by part (the seller, the lines, one list, ...): a part the window
// left as it loaded it keeps what is stored now, so what another
// workstation saved meanwhile stays; a part the window changed is the
// window's. A part changed on both sides to different values is asked about
// (AskOverwriteChangedElsewhere, naming the parts) before anything is
// written, with nothing held: "SI" saves the window's parts (asked again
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
