#pragma once
// An outside library loaded with dlopen at its first call instead of linked:
// the libraries the program seldom needs (the workbook writer, the zip
// reader and writer, with the cryptography library they pull in) cost the
// start-up time when linked. A file of this folder defines the library's
// functions the program calls, under their own names and with their own
// signatures (the library's headers check them), each passing the call on
// through the table below (platform/ZipLibrary.cpp,
// platform/WorkbookLibrary.cpp, platform/CupsLibrary.cpp); where the
// library cannot be loaded, each answers as a call that failed.
#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class LoadedLibrary {
public:
    // `file` as dlopen takes it; `names` the functions, in the order the
    // table is read.
    LoadedLibrary(const char* file, std::vector<const char*> names);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // True once loaded with every function found, loading it at the first
    // call (once for the whole program, whatever the thread). False where it
    // cannot be loaded, tried again at the next call (one installed
    // meanwhile is found); `why`, when given, gets the reason.
    bool Loaded(QString* why = nullptr);
    // Function `which` of the list; only once Loaded() answered true.
    void* Function(size_t which) const { return functions_[which]; }
    // Another file, for the tests, before the first load.
    void SetFile(const char* file);

private:
    std::string file_;
    std::vector<const char*> names_;
    std::vector<void*> functions_;
    std::atomic<bool> loaded_{false};
    std::mutex loading_;
};
