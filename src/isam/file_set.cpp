#include "isam/file_set.h"

#include "isam/file_door.h"
#include "isam/file_write.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kJournalHead[] = "ZUNDO CAMBIO INSIEME 3";
constexpr char kEarlierJournalHead[] = "ZUNDO CAMBIO INSIEME 2";
constexpr std::string_view kJournalEnd = "FINE";

// SHA-256 (FIPS 180-4), one block of 64 bytes at a time.
class Sha256 {
public:
    void Add(std::string_view bytes)
    {
        m_length += uint64_t(bytes.size()) * 8;
        while (!bytes.empty()) {
            const size_t take = std::min(bytes.size(), size_t(64) - m_used);
            std::memcpy(m_block.data() + m_used, bytes.data(), take);
            m_used += take;
            bytes.remove_prefix(take);
            if (m_used == 64) Compress();
        }
    }

    std::string Hex()
    {
        const uint64_t length = m_length;
        m_block[m_used++] = 0x80;
        if (m_used > 56) {
            while (m_used < 64) m_block[m_used++] = 0;
            Compress();
        }
        while (m_used < 56) m_block[m_used++] = 0;
        for (int i = 7; i >= 0; --i) m_block[m_used++] = static_cast<uint8_t>(length >> (i * 8));
        Compress();
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(64);
        for (const uint32_t word : m_state)
            for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(word >> shift) & 0xf];
        return hex;
    }

private:
    static uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void Compress()
    {
        static constexpr uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(m_block[i * 4]) << 24 | uint32_t(m_block[i * 4 + 1]) << 16 |
                   uint32_t(m_block[i * 4 + 2]) << 8 | uint32_t(m_block[i * 4 + 3]);
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
        m_state[4] += e;
        m_state[5] += f;
        m_state[6] += g;
        m_state[7] += h;
        m_used = 0;
    }

    std::array<uint32_t, 8> m_state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<uint8_t, 64> m_block{};
    size_t m_used = 0;
    uint64_t m_length = 0;
};

bool IsIdentity(std::string_view text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// `text` cut at every `separator`, empty pieces kept ("a\n" gives "a", "").
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (size_t from = 0;;) {
        const size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

}  // namespace

std::string DoorSha256Hex(std::string_view bytes)
{
    Sha256 sum;
    sum.Add(bytes);
    return sum.Hex();
}

std::string DoorSetJournalName(std::string_view marker)
{
    return "." + std::string(marker) + ".journal";
}

std::string DoorSetJournalText(const std::vector<DoorSetMove>& moves)
{
    std::string text = std::string(kJournalHead) + '\n' + std::to_string(moves.size()) + '\n';
    for (const DoorSetMove& move : moves) text += move.temporary + '\t' + move.target + '\t' + move.identity + '\n';
    text += DoorSha256Hex(text) + '\n' + std::string(kJournalEnd) + '\n';
    return text;
}

std::optional<std::vector<DoorSetMove>> DoorSetJournalMoves(std::string_view bytes,
                                                            const std::vector<std::string>& names)
{
    const std::vector<std::string_view> lines = Split(bytes, '\n');
    const size_t n = lines.size();
    // The head, the count, the moves, the sum, the end, and nothing after
    // the last line's end.
    if (n < 5 || lines[n - 2] != kJournalEnd || !lines[n - 1].empty()) return std::nullopt;
    const bool earlier = lines[0] == kEarlierJournalHead;
    if (!earlier && lines[0] != kJournalHead) return std::nullopt;
    const std::string_view sum = lines[n - 3];
    // Everything before the sum's line.
    const std::string_view summed = bytes.substr(0, bytes.size() - sum.size() - kJournalEnd.size() - 2);
    if (sum != DoorSha256Hex(summed)) return std::nullopt;
    const size_t moveCount = n - 5;
    if (lines[1] != std::to_string(moveCount) || moveCount != names.size()) return std::nullopt;
    std::vector<DoorSetMove> moves;
    for (size_t i = 2; i < n - 3; ++i) {
        const std::vector<std::string_view> parts = Split(lines[i], '\t');
        if (parts.size() != (earlier ? 2u : 3u)) return std::nullopt;
        const std::string_view temporary = parts[0], target = parts[1];
        if (!DoorIsPlainName(temporary) || !DoorIsPlainName(target) ||
            std::find(names.begin(), names.end(), target) == names.end() ||
            std::any_of(moves.begin(), moves.end(), [&](const DoorSetMove& m) { return m.target == target; }))
            return std::nullopt;
        if (earlier ? !DoorIsEarlierSetTemporary(temporary, target)
                    : !DoorIsTemporaryOf(temporary, target) || !IsIdentity(parts[2]))
            return std::nullopt;
        moves.push_back({std::string(temporary), std::string(target), earlier ? std::string() : std::string(parts[2])});
    }
    return moves;
}

bool DoorIsEarlierSetTemporary(std::string_view name, std::string_view fileName)
{
    const std::string prefix = "." + std::string(fileName) + ".";
    constexpr std::string_view end = ".set.tmp";
    if (name.size() <= prefix.size() + end.size() || !name.starts_with(prefix) || !name.ends_with(end)) return false;
    const std::string_view tag = name.substr(prefix.size(), name.size() - prefix.size() - end.size());
    return std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

std::string DoorSetAsideName(const DoorFolder& folder, std::string_view target)
{
    for (int n = 1;; ++n) {
        const std::string name =
            std::string(target) + ".salvataggio-interrotto" + (n == 1 ? std::string() : "-" + std::to_string(n));
        struct stat st {};
        if (!DoorIsPlainName(name) || n > 99) return {};
        if (DoorStatOf(folder, name, &st) == ENOENT) return name;
    }
}

namespace {

// The journal is small: a longer file under its name is none of ours.
constexpr long long kJournalLimit = 64 * 1024;

// The SHA-256 of the plain file `name` of `folder` as it stands; empty
// when there is no plain file to read there.
std::string IdentityOf(const DoorFolder& folder, const std::string& name)
{
    std::string bytes;
    if (DoorReadPlain(folder, name, &bytes) != DoorPlainRead::Read) return {};
    return DoorSha256Hex(bytes);
}

bool ExistsIn(const DoorFolder& folder, const std::string& name)
{
    struct stat st {};
    return DoorStatOf(folder, name, &st) == 0;
}

}  // namespace

DoorSetWritten DoorSetWhereWritten(const DoorFolder& folder, const DoorSetMove& move)
{
    if (IdentityOf(folder, move.temporary) == move.identity) return DoorSetWritten::UnderTemporary;
    if (IdentityOf(folder, move.target) == move.identity) return DoorSetWritten::UnderTarget;
    return DoorSetWritten::Gone;
}

bool DoorSetNotYetMoved(const DoorFolder& folder, const DoorSetMove& move)
{
    return move.identity.empty() ? ExistsIn(folder, move.temporary)
                                 : DoorSetWhereWritten(folder, move) == DoorSetWritten::UnderTemporary;
}

int DoorSetMoveWritten(const DoorFolder& folder, const DoorSetMove& move)
{
    DoorRefusal why;
    if (move.identity.empty())
        return DoorRename(folder, move.temporary, folder, move.target, &why) ? 0 : DoorErrorOf(why);
    const int fd = DoorOpenFile(folder, move.temporary, O_RDONLY, &why);
    if (fd < 0) return DoorErrorOf(why);
    std::string bytes;
    int error = 0;
    if (!DoorReadAllOpened(fd, &bytes) || DoorSha256Hex(bytes) != move.identity)
        error = EAGAIN;
    else if (!DoorRenameOpened(fd, folder, move.temporary, folder, move.target, &why))
        error = why.fault == DoorFault::NotPlainFile && why.name == move.target ? EISDIR : DoorErrorOf(why);
    ::close(fd);
    return error;
}

DoorSetJournalLook DoorLookAtSetJournal(const DoorFolder& folder, std::string_view marker,
                                        const std::vector<std::string>& names, bool oneFolder)
{
    DoorSetJournalLook look;
    switch (DoorReadPlain(folder, DoorSetJournalName(marker), &look.bytes, kJournalLimit)) {
    case DoorPlainRead::Missing: return look;
    case DoorPlainRead::Failed: look.state = DoorSetJournalLook::Unreadable; return look;
    case DoorPlainRead::NotPlain:
    case DoorPlainRead::TooLarge: look.state = DoorSetJournalLook::Damaged; return look;
    case DoorPlainRead::Read: break;
    }
    std::optional<std::vector<DoorSetMove>> moves =
        oneFolder ? DoorSetJournalMoves(look.bytes, names) : std::nullopt;
    look.state = moves ? DoorSetJournalLook::Whole : DoorSetJournalLook::Damaged;
    if (moves) {
        for (const DoorSetMove& move : *moves) {
            if (!move.identity.empty() && DoorSetWhereWritten(folder, move) == DoorSetWritten::Gone)
                look.state = DoorSetJournalLook::Damaged;
            if (!move.identity.empty() && DoorSetWhereWritten(folder, move) != DoorSetWritten::UnderTemporary)
                continue;
            struct stat st {}, under {};
            if (DoorStatOf(folder, move.temporary, &st) != 0) continue;
            // The build before's move by a link, cut before the temporary
            // name went, leaves one file under both names: it has its name.
            const bool oneFileUnderBoth = move.identity.empty() && S_ISREG(st.st_mode) &&
                                          DoorStatOf(folder, move.target, &under) == 0 && DoorSameFile(st, under);
            if ((!S_ISREG(st.st_mode) || st.st_nlink != 1) && !oneFileUnderBoth)
                look.state = DoorSetJournalLook::Damaged;
        }
        look.moves = std::move(*moves);
    }
    return look;
}

namespace {

void Told(const DoorWriteStepHook& step, const char* what, const std::string& name)
{
    if (step) step(what, name);
}

// Whether `name` is a second name the build before's door gave the file
// under `fileName` while it moved another file there without exchanging
// the names (".<fileName>.<eight letters or digits>").
bool IsEarlierSecondNameOf(std::string_view name, std::string_view fileName)
{
    const std::string prefix = "." + std::string(fileName) + ".";
    if (name.size() != prefix.size() + 8 || !name.starts_with(prefix)) return false;
    const std::string_view tag = name.substr(prefix.size());
    return std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Whether the file under `target` is also under one of the build before's
// second names of it: the first step of its move without an exchange (the
// earlier file kept by a hard link) was taken, the second (the temporary
// renamed over the name) not yet.
bool KeptUnderSecondName(const DoorFolder& folder, const std::string& target, const struct stat& under)
{
    std::vector<std::string> names;
    if (!DoorListFiles(folder, &names, nullptr, "." + target + ".")) return false;
    for (const std::string& name : names) {
        struct stat kept {};
        if (IsEarlierSecondNameOf(name, target) && DoorStatOf(folder, name, &kept) == 0 && S_ISREG(kept.st_mode) &&
            DoorSameFile(kept, under))
            return true;
    }
    return false;
}

// Whether the plain files `a` and `b` of `folder` hold the same bytes.
bool SameBytes(const DoorFolder& folder, const std::string& a, const std::string& b)
{
    std::string first, second;
    return DoorReadPlain(folder, a, &first) == DoorPlainRead::Read &&
           DoorReadPlain(folder, b, &second) == DoorPlainRead::Read && first == second;
}

// The switch of a set the build before left (see DoorSetComplete). That
// build moved the files in the journal's order, each move done before the
// next began, in one of three ways:
//   - names exchanged, then the earlier file, left under the temporary
//     name, removed;
//   - where names cannot be exchanged: the earlier file kept under a second
//     name (a hard link), the temporary renamed over the name, the second
//     name removed;
//   - to a name where no file stood: renamed, or linked to the name and
//     its temporary name removed.
// Its journal holds no sums of the files, so what a kill left is read from
// which names stand and which are one file; the files' times (changed by a
// chmod -R, a cp -a, a touch) are never looked at.
DoorSetCompletion CompleteEarlier(const DoorFolder& folder, const std::vector<DoorSetMove>& moves,
                                  std::string_view journal, const DoorWriteStepHook& step)
{
    DoorSetCompletion done;
    struct stat written {};
    if (DoorStatOf(folder, journal, &written) != 0) {
        done.journalUnseen = true;
        return done;
    }
    const size_t n = moves.size();
    // A temporary name that is a second name of the file under its own
    // name: the move by a link was cut before the temporary name went. The
    // file has its name; only the temporary name goes.
    for (const DoorSetMove& move : moves) {
        struct stat temporary {}, target {};
        if (DoorStatOf(folder, move.temporary, &temporary) == 0 && DoorStatOf(folder, move.target, &target) == 0 &&
            S_ISREG(temporary.st_mode) && DoorSameFile(temporary, target)) {
            Told(step, "unlink", move.temporary);
            DoorRemove(folder, move.temporary, nullptr);
        }
    }
    size_t k = 0;
    while (k < n && !ExistsIn(folder, moves[k].temporary)) ++k;
    if (k == n) return done;  // every file moved
    // Every move after the first one still waiting waits too: none had begun.
    bool known = true;
    for (size_t i = k + 1; i < n; ++i)
        if (!ExistsIn(folder, moves[i].temporary)) known = false;
    struct stat target {};
    if (known && DoorStatOf(folder, moves[k].target, &target) == 0) {
        // Both names of the first file still waiting stand: before its move
        // the name holds the earlier file and the temporary the new one;
        // killed within an exchange, the other way round. Only the files
        // can tell: the same bytes under both (either way the same), or the
        // file under the name still kept under the build before's second
        // name of it (the move without an exchange had not yet renamed).
        known = S_ISREG(target.st_mode) && (SameBytes(folder, moves[k].temporary, moves[k].target) ||
                                            KeptUnderSecondName(folder, moves[k].target, target));
    }
    if (!known) {
        for (size_t i = k; i < n; ++i) {
            if (!ExistsIn(folder, moves[i].temporary)) continue;
            const std::string name = DoorSetAsideName(folder, moves[i].target);
            DoorRefusal why;
            Told(step, "aside", moves[i].temporary);
            if (name.empty() || !DoorMove(folder, moves[i].temporary, folder, name, &why)) {
                done.error = name.empty() ? EEXIST : DoorErrorOf(why);
                done.on = moves[i].target;
                return done;
            }
            done.aside.emplace_back(name, moves[i].target);
        }
        done.setAside = true;
        done.uncertain = moves[k].target;
        return done;
    }
    for (size_t i = k; i < n; ++i) {
        Told(step, "rename", moves[i].target);
        if (const int error = DoorSetMoveWritten(folder, moves[i]); error != 0) {
            done.error = error;
            done.on = moves[i].target;
            return done;
        }
    }
    return done;
}

}  // namespace

DoorSetCompletion DoorSetComplete(const DoorFolder& folder, const std::vector<DoorSetMove>& moves,
                                  std::string_view journal, const DoorWriteStepHook& step)
{
    if (!moves.empty() && moves.front().identity.empty()) return CompleteEarlier(folder, moves, journal, step);
    DoorSetCompletion done;
    for (const DoorSetMove& move : moves) {
        if (DoorSetNotYetMoved(folder, move)) {
            Told(step, "rename", move.target);
            if (const int error = DoorSetMoveWritten(folder, move); error != 0) {
                done.error = error;
                done.on = move.target;
                return done;
            }
        } else if (!move.identity.empty() && ExistsIn(folder, move.temporary)) {
            Told(step, "unlink", move.temporary);
            DoorRemove(folder, move.temporary, nullptr);
        }
    }
    return done;
}

namespace {

// Runs the steps up to `last` of the write `write`, its bytes `bytes`;
// false with `saved` told the step and the refusal.
bool Through(DoorWholeWrite& write, std::string_view bytes, DoorSetSave::Step last, DoorSetSave* saved)
{
    saved->temporary.clear();
    if (!write.Create(&saved->why)) {
        saved->step = DoorSetSave::Create;
        return false;
    }
    saved->temporary = write.temporaryName();
    if (!write.Write(bytes, &saved->why)) {
        saved->step = DoorSetSave::Write;
        return false;
    }
    if (!write.Sync(&saved->why)) {
        saved->step = DoorSetSave::Sync;
        return false;
    }
    if (last == DoorSetSave::Name && !write.Name(&saved->why)) {
        saved->step = DoorSetSave::Name;
        return false;
    }
    return true;
}

}  // namespace

DoorSetSave DoorSaveSet(const DoorFolder& folder, const std::vector<DoorSetFile>& files, const DoorWriteStepHook& step,
                        const DoorSetBeforeMoves& beforeMoves, const DoorSetNamed& named, const DoorSetGoOn& goOn)
{
    DoorSetSave saved;
    if (files.empty()) return saved;
    const auto stopped = [&] {
        if (!goOn || goOn()) return false;
        saved.step = DoorSetSave::Stopped;
        return true;
    };
    // Every file whole on the disk under its temporary name: a failure up
    // to here leaves the earlier set.
    std::vector<DoorWholeWrite> writes;
    std::vector<DoorSetMove> moves;
    writes.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        writes.emplace_back(folder, files[i].name, step);
        saved.file = i;
        if (!Through(writes.back(), files[i].bytes, DoorSetSave::Sync, &saved)) return saved;
        moves.push_back({writes.back().temporaryName(), files[i].name, DoorSha256Hex(files[i].bytes)});
        if (stopped()) return saved;
    }

    // The switch: once the journal has its name, the new set is the set.
    const std::string journal = DoorSetJournalName(files.back().name);
    {
        DoorWholeWrite record(folder, journal, step);
        if (!Through(record, DoorSetJournalText(moves), DoorSetSave::Name, &saved)) {
            saved.onJournal = true;
            return saved;
        }
        // Named, the journal is the set's even if its name may not be on
        // the disk: the switch goes on, and the failure is told with it.
        saved.folderSyncError = record.folderSyncError();
    }
    if (beforeMoves) beforeMoves();
    if (stopped()) {
        // No file moved yet: without its journal the switch never began,
        // and the temporaries go with their writes.
        DoorRefusal why;
        if (step) step("unlink", journal);
        if (DoorRemove(folder, journal, &why)) {
            DoorSyncFolder(folder);
            return saved;
        }
        // The journal stays: the switch goes on, to leave no half of it.
        saved.step = DoorSetSave::Done;
    }
    for (size_t i = 0; i < writes.size(); ++i) {
        int own = -1;
        saved.file = i;
        saved.temporary = writes[i].temporaryName();
        if (!writes[i].Name(&saved.why, false, &own)) {
            // The journal stays: the next save or reading completes the set.
            for (size_t j = i; j < writes.size(); ++j) writes[j].Keep();
            saved.step = DoorSetSave::Name;
            saved.left = true;
            return saved;
        }
        if (named) named(i, own);
        ::close(own);
    }
    saved.temporary.clear();
    // The journal goes only once the files' names are on the disk: after a
    // failure it stays, and the next save or reading completes the set
    // (every file found in place) and forces the folder again.
    if (!DoorSyncFolder(folder)) {
        saved.folderSyncError = errno != 0 ? errno : EIO;
        return saved;
    }
    if (step) step("unlink", journal);
    DoorRemove(folder, journal, nullptr);
    if (!DoorSyncFolder(folder) && saved.folderSyncError == 0) saved.folderSyncError = errno != 0 ? errno : EIO;
    return saved;
}

DoorSetFinish DoorFinishSet(const DoorFolder& folder, const std::vector<std::string>& names,
                            const DoorWriteStepHook& step, const DoorSetBeforeMoves& beforeMoves, bool oneFolder)
{
    DoorSetFinish finish;
    if (names.empty()) return finish;
    const std::string journal = DoorSetJournalName(names.back());
    const DoorSetJournalLook look = DoorLookAtSetJournal(folder, names.back(), names, oneFolder);
    if (look.state == DoorSetJournalLook::Unreadable) {
        finish.state = DoorSetFinish::Unreadable;
        return finish;
    }
    if (look.state == DoorSetJournalLook::Damaged) {
        finish.state = DoorSetFinish::Damaged;
        return finish;
    }
    if (look.state == DoorSetJournalLook::Whole) {
        if (beforeMoves) beforeMoves();
        if (!look.moves.empty()) finish.last = look.moves.back().target;
        finish.completion = DoorSetComplete(folder, look.moves, journal, step);
        if (finish.completion.journalUnseen) {
            finish.state = DoorSetFinish::Unreadable;
            return finish;
        }
        if (finish.completion.error != 0) {
            finish.state = DoorSetFinish::Failed;
            finish.error = finish.completion.error;
            finish.on = finish.completion.on;
            return finish;
        }
        // The journal stays until the completion's names are on the disk.
        if (!DoorSyncFolder(folder)) {
            finish.state = DoorSetFinish::Completed;
            finish.folderSyncError = errno != 0 ? errno : EIO;
            return finish;
        }
        Told(step, "unlink", journal);
        DoorRefusal why;
        if (!DoorRemove(folder, journal, &why)) {
            finish.state = DoorSetFinish::Failed;
            finish.error = DoorErrorOf(why);
            finish.on = journal;
            finish.onJournal = true;
            return finish;
        }
        if (!DoorSyncFolder(folder)) finish.folderSyncError = errno != 0 ? errno : EIO;
        finish.state = DoorSetFinish::Completed;
    }
    // What killed writes left beside the set's files and its journal.
    for (const std::string& name : names) DoorRemoveLeftovers(folder, name);
    DoorRemoveLeftovers(folder, journal);
    return finish;
}
