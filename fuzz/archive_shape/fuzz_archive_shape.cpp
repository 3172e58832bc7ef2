// The descriptor's reading and the shape check of an archive, with what is
// done with an archive once it is let through (a record written, found,
// walked and deleted, the integrity check). The input's first byte tells
// what the rest is: odd, a whole data file; even, the descriptor text put
// into an archive the engine made.
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const char* kPassword = "ZUNDOFUZZ";

// A folder of this process's own, removed when it ends.
const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        const std::string made = base + "/zundo-fuzz-archive-" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(made);
        std::filesystem::create_directories(made);
        return made;
    }();
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }) == 0;
    (void)removedAtExit;
    return dir;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data file of an archive the engine made, with two records and a key
// added later.
const std::string& Template()
{
    static const std::string bytes = [] {
        const std::string name = Folder() + "template";
        VmxCreate(name, 5, 0, 0, 0, "x30$,$,#,A3$,x10$");
        VmxDefineKey(name, 58, {2, 1});
        return ReadFile(name + ".ISD");
    }();
    return bytes;
}

// A record that follows `layout`, every text `text`.
std::string RecordOf(const std::vector<VmxField>& layout, const std::string& text)
{
    std::string out;
    for (const VmxField& f : layout)
        for (int e = 0; e < f.count && out.size() < (1u << 20); ++e) {
            switch (f.type) {
            case '$':
                vmxdetail::PutVarint(out, static_cast<std::uint32_t>(text.size()));
                out += text;
                break;
            case '#': out.append(8, '\0'); break;
            case '%': out.append(2, '\0'); break;
            default: out.append(4, '\0'); break;
            }
        }
    return out;
}

void UseArchive(const std::string& name)
{
    VmxCheckArchive(name);
    VmxHandle h = 0;
    if (VmxOpen(name, 0, 3, h, kPassword) != VmxStat::Ok) return;
    if (const std::vector<VmxField>* layout = VmxLayoutOf(h)) {
        const std::string record = RecordOf(*layout, "Rossi");
        VmxPutEncoded(h, "9", record, VmxMode::Store);
        std::string key = "Rossi", key2, pk, found;
        VmxGetEncoded(h, 1, VmxOp::Find, key, key2, pk, found);
        VmxBOF(h, 58);
        for (int i = 0; i < 4 && VmxGetEncoded(h, 58, VmxOp::Next, key, key2, pk, found) == VmxStat::Ok; ++i) {
        }
        VmxDelete(h, "9");
    }
    VmxClose(h);
    VmxVerify(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string name = Folder() + "2026ABcl";
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::filesystem::remove(name + ".ISD-journal");
    if (data[0] & 1) {
        WriteFile(name + ".ISD", rest);
    } else {
        WriteFile(name + ".ISD", Template());
        sqlite3* db = nullptr;
        if (sqlite3_open((name + ".ISD").c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "UPDATE meta SET v = ?1 WHERE k = 'descriptor'", -1, &s, nullptr) == SQLITE_OK) {
                sqlite3_bind_blob(s, 1, rest.data(), int(rest.size()), SQLITE_TRANSIENT);
                sqlite3_step(s);
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    UseArchive(name);
    return 0;
}
