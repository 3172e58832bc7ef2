/*
 * Loads a library at first use and fills its function table, all or nothing. Loaded() works under
 * a mutex and publishes the table through `loaded_`, so later calls skip the lock.
 */
#include "platform/LoadedLibrary.h"

#include <dlfcn.h>

LoadedLibrary::LoadedLibrary(const char* file, std::vector<const char*> names)
    : file_(file), names_(std::move(names)), functions_(names_.size(), nullptr)
{
}

bool LoadedLibrary::Loaded(QString* why)
{
    if (loaded_.load(std::memory_order_acquire))
        return true;
    const std::lock_guard<std::mutex> lock(loading_);
    // Another thread may have loaded it during the wait for the lock.
    if (loaded_.load(std::memory_order_relaxed))
        return true;
    // Never unloaded: what the library made may outlive any caller.
    void* library = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (why) {
            const char* error = dlerror();
            *why = QString::fromLocal8Bit(error ? error : file_.c_str());
        }
        return false;
    }
    // Collected aside, so a missing function leaves `functions_` as it was and the next call
    // starts over.
    std::vector<void*> found(names_.size(), nullptr);
    for (size_t i = 0; i < names_.size(); ++i) {
        found[i] = dlsym(library, names_[i]);
        if (!found[i]) {
            if (why)
                *why = QStringLiteral("%1: manca la funzione %2")
                           .arg(QString::fromStdString(file_), QString::fromLatin1(names_[i]));
            dlclose(library);
            return false;
        }
    }
    functions_ = std::move(found);
    // Stored last: paired with the acquire load above, it lets a thread that sees true read the
    // finished table.
    loaded_.store(true, std::memory_order_release);
    return true;
}

void LoadedLibrary::SetFile(const char* file)
{
    const std::lock_guard<std::mutex> lock(loading_);
    file_ = file ? file : "";
}
