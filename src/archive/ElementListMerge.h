#pragma once
// The merge of a list of elements (a layout's elements, a table's rows, a
// list of names) that a window loaded, changed and saves over the list as
// another workstation may have stored it meanwhile.
//
// A save renumbers a list, so a slot tells nothing about which element it
// holds: the merge knows each element by its identity. An element stored
// now that is alike (`same`) an element loaded is that element; the alike
// ones are matched in order (the longest common run), and between two
// matched ones the loaded elements left over and the stored ones left over
// are paired in order (an element changed), the rest being deleted (loaded)
// or added (stored). The window's side is matched the same way, unless its
// caller knows where each of its elements came from (a slot kept by the
// editor).
//
// Then, element by element: one changed or deleted on one side only takes
// that side's change; one deleted on both sides is gone; one added on either
// side is kept (an addition alike on both sides kept once). One changed on
// both sides to different elements, or deleted on one side and changed on
// the other, is a clash: the merge takes the window's and names it, for
// the question the save asks before anything is written.
#include <QString>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

// One element met by both sides.
template <class E>
struct ElementListClash {
    E loaded;                  // the element as loaded
    std::optional<E> mine;     // the window's element; none: deleted here
    std::optional<E> theirs;   // the element stored now; none: deleted there
};

template <class E>
struct ElementListMerge {
    std::vector<E> merged;                    // with the window's element on a clash
    std::vector<ElementListClash<E>> clashes; // in the list's order
};

// For each element of `now`, the index in `loaded` of the element it stands
// for, or -1 for an element added since the load.
template <class E, class Same>
std::vector<int> MatchLoadedElements(const std::vector<E>& loaded, const std::vector<E>& now, Same same)
{
    const std::size_t n = loaded.size(), m = now.size();
    // The longest common run, from the ends.
    std::vector<std::vector<int>> run(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            run[i][j] = same(loaded[i], now[j]) ? run[i + 1][j + 1] + 1 : std::max(run[i + 1][j], run[i][j + 1]);
    std::vector<int> origin(m, -1);
    std::vector<std::pair<std::size_t, std::size_t>> anchors;
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (same(loaded[i], now[j])) {
            anchors.push_back({i, j});
            origin[j] = int(i);
            ++i;
            ++j;
        } else if (run[i + 1][j] >= run[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    anchors.push_back({n, m});
    // Between two anchors: the left-over elements paired in order.
    std::size_t i0 = 0, j0 = 0;
    for (const auto& [ia, ja] : anchors) {
        for (std::size_t i = i0, j = j0; i < ia && j < ja; ++i, ++j) origin[j] = int(i);
        i0 = ia + 1;
        j0 = ja + 1;
    }
    return origin;
}

// The merge of the window's list `mine` (element j standing for loaded
// element `mineOrigin[j]`, -1 for one added here) over the list stored now.
template <class E, class Same>
ElementListMerge<E> MergeElementLists(const std::vector<E>& loaded, const std::vector<E>& mine,
                                      const std::vector<int>& mineOrigin, const std::vector<E>& stored, Same same)
{
    const std::vector<int> storedOrigin = MatchLoadedElements(loaded, stored, same);
    const int n = int(loaded.size());
    std::vector<int> inMine(std::size_t(n), -1), inStored(std::size_t(n), -1);
    for (std::size_t j = 0; j < mine.size(); ++j)
        if (mineOrigin[j] >= 0 && mineOrigin[j] < n) inMine[std::size_t(mineOrigin[j])] = int(j);
    for (std::size_t j = 0; j < stored.size(); ++j)
        if (storedOrigin[j] >= 0) inStored[std::size_t(storedOrigin[j])] = int(j);

    ElementListMerge<E> out;
    // The window's additions after the loaded element that comes before
    // them in the window (-1: before every one), and an element the window
    // keeps where the other side deleted it, at the place of its loaded one.
    std::vector<std::vector<E>> after(std::size_t(n) + 1);
    const auto addedThere = [&](const E& e) {
        for (std::size_t j = 0; j < stored.size(); ++j)
            if (storedOrigin[j] < 0 && same(stored[j], e)) return true;
        return false;
    };
    int before = -1;
    for (std::size_t j = 0; j < mine.size(); ++j) {
        const int o = mineOrigin[j] >= 0 && mineOrigin[j] < n ? mineOrigin[j] : -1;
        if (o >= 0) {
            before = o;
            if (inStored[std::size_t(o)] >= 0) continue;
            const E& l = loaded[std::size_t(o)];
            if (same(mine[j], l)) continue;  // deleted there, left alone here: gone
            out.clashes.push_back({l, mine[j], std::nullopt});
            after[std::size_t(o) + 1].push_back(mine[j]);
        } else if (!addedThere(mine[j])) {
            after[std::size_t(before + 1)].push_back(mine[j]);
        }
    }
    std::size_t flushed = 0;
    const auto flushTo = [&](std::size_t upTo) {
        for (; flushed <= upTo && flushed < after.size(); ++flushed)
            for (const E& e : after[flushed]) out.merged.push_back(e);
    };
    for (std::size_t j = 0; j < stored.size(); ++j) {
        const int o = storedOrigin[j];
        if (o < 0) {
            out.merged.push_back(stored[j]);
            continue;
        }
        flushTo(std::size_t(o));
        const E& l = loaded[std::size_t(o)];
        const E& s = stored[j];
        const int k = inMine[std::size_t(o)];
        if (k < 0) {
            // Deleted here: gone, unless changed there.
            if (!same(s, l)) out.clashes.push_back({l, std::nullopt, s});
        } else {
            const E& m = mine[std::size_t(k)];
            if (same(m, l) || same(m, s)) {
                out.merged.push_back(s);
            } else {
                if (!same(s, l)) out.clashes.push_back({l, m, s});
                out.merged.push_back(m);
            }
        }
        flushTo(std::size_t(o) + 1);
    }
    flushTo(after.size());
    return out;
}

// The same with the window's elements matched to the loaded ones as the
// stored ones are (a list whose window renumbers it).
template <class E, class Same>
ElementListMerge<E> MergeElementLists(const std::vector<E>& loaded, const std::vector<E>& mine,
                                      const std::vector<E>& stored, Same same)
{
    return MergeElementLists(loaded, mine, MatchLoadedElements(loaded, mine, same), stored, same);
}

// The question's line of a clash, `caption` naming the element ("Elemento
// n. 4", "Tipo pagamento (documento)") and the texts the elements as the
// operator reads them: the other's element (or its deletion, naming the
// element as loaded), and a deletion here said as such.
template <class E, class Text>
QString ElementClashLine(const QString& caption, const ElementListClash<E>& clash, Text text)
{
    if (!clash.theirs)
        return caption + QStringLiteral(": cancellato, era ") + text(clash.loaded);
    QString line = caption + QStringLiteral(": ") + text(*clash.theirs);
    if (!clash.mine) line += QStringLiteral(" (cancellato in questa finestra)");
    return line;
}
