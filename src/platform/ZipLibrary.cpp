/*
 * Defines functions with libzip's names and signatures that forward to the library once it is
 * loaded at run time. A single list gives the enumeration and the symbol names of one shared
 * table, whose loaded check stands before each forwarded call. Without the library most calls
 * return a fixed failure value, while those that fill a structure or an error code of the caller
 * do that work here, so that the caller still reads defined values. The command bitmap alone is
 * computed without the table.
 */
#include "platform/ZipLibrary.h"

#include "platform/LoadedLibrary.h"

#include <zip.h>

#include <cstdarg>

// Every libzip function the program and its tests call.
#define ZUNDO_ZIP_FUNCTIONS(X) \
    X(zip_close) \
    X(zip_discard) \
    X(zip_error_code_system) \
    X(zip_error_code_zip) \
    X(zip_error_fini) \
    X(zip_error_init) \
    X(zip_error_set) \
    X(zip_error_to_data) \
    X(zip_fclose) \
    X(zip_fdopen) \
    X(zip_file_add) \
    X(zip_file_get_error) \
    X(zip_fopen_index) \
    X(zip_fread) \
    X(zip_get_error) \
    X(zip_get_name) \
    X(zip_get_num_entries) \
    X(zip_name_locate) \
    X(zip_open) \
    X(zip_set_file_compression) \
    X(zip_source_buffer) \
    X(zip_source_free) \
    X(zip_source_function) \
    X(zip_stat_index) \
    X(zip_stat_init)

namespace {

// Each value is the position of a name in the table: k_zip_close is 0, k_zip_discard is 1. Both
// must keep coming from the one list.
enum ZipFunction {
#define ZUNDO_ZIP_ENUM(name) k_##name,
    ZUNDO_ZIP_FUNCTIONS(ZUNDO_ZIP_ENUM)
#undef ZUNDO_ZIP_ENUM
};

// Built at the first use and shared by all the functions below, so one load serves them all.
LoadedLibrary& ZipTable()
{
    static LoadedLibrary library(ZUNDO_ZIP_FILE, {
#define ZUNDO_ZIP_NAME(name) #name,
        ZUNDO_ZIP_FUNCTIONS(ZUNDO_ZIP_NAME)
#undef ZUNDO_ZIP_NAME
    });
    return library;
}

// Callers check Loaded() before this, since the address is called without a further test.
template <class Function>
Function RealZip(ZipFunction which)
{
    return reinterpret_cast<Function>(ZipTable().Function(which));
}

}  // namespace

bool ZipLibraryLoaded(QString* why)
{
    return ZipTable().Loaded(why);
}

// Meant to come before the first libzip call, which loads the file.
void SetZipLibraryFile(const char* file)
{
    ZipTable().SetFile(file);
}

// The functions themselves (see the header): each answers as a failed call
// while the library is not there.
#define ZUNDO_ZIP_PASS(name, fallback, ...) \
    if (!ZipTable().Loaded()) \
        return fallback; \
    return RealZip<decltype(&name)>(k_##name)(__VA_ARGS__)

extern "C" {
// Pure arithmetic, variadic: answered here, as the library does.
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t a0, ...)
{
    // One bit for each command: open (0), read (1) and close (2) followed by -1 give 1 | 2 | 4 =
    // 7.
    zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(a0);
    va_list more;
    // The library's own signature names an enumeration before the dots;
    // the further commands are read as the ints they were passed as.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
    va_start(more, a0);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    for (;;) {
        const int command = va_arg(more, int);
        // The list ends at a negative value, since 0 is itself a command (ZIP_SOURCE_OPEN). A
        // caller that leaves out the closing -1 makes va_arg read past its arguments, which is
        // undefined.
        if (command < 0)
            break;
        bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
    }
    va_end(more);
    return bitmap;
}

int zip_close(zip_t* a0)
{
    ZUNDO_ZIP_PASS(zip_close, -1, a0);
}

void zip_discard(zip_t* a0)
{
    ZUNDO_ZIP_PASS(zip_discard, , a0);
}

// Without the library the code is read straight from the structure, where zip_error_init or
// zip_error_set below put it; the pointer must not be null.
int zip_error_code_system(const zip_error_t* a0)
{
    ZUNDO_ZIP_PASS(zip_error_code_system, a0->sys_err, a0);
}

int zip_error_code_zip(const zip_error_t* a0)
{
    ZUNDO_ZIP_PASS(zip_error_code_zip, a0->zip_err, a0);
}

// Nothing to release without the library: the fallbacks of zip_error_init and zip_error_set store
// numbers and allocate nothing.
void zip_error_fini(zip_error_t* a0)
{
    ZUNDO_ZIP_PASS(zip_error_fini, , a0);
}

void zip_error_init(zip_error_t* a0)
{
    if (!ZipTable().Loaded()) {
       * a0 = zip_error_t{};
        return;
    }
    RealZip<decltype(&zip_error_init)>(k_zip_error_init)(a0);
}

// The fallback keeps both codes, so zip_error_code_zip and zip_error_code_system give back a1 and
// a2 even without the library.
void zip_error_set(zip_error_t* a0, int a1, int a2)
{
    if (!ZipTable().Loaded()) {
        if (a0) {
            a0->zip_err = a1;
            a0->sys_err = a2;
        }
        return;
    }
    RealZip<decltype(&zip_error_set)>(k_zip_error_set)(a0, a1, a2);
}

zip_int64_t zip_error_to_data(const zip_error_t* a0, void* a1, zip_uint64_t a2)
{
    ZUNDO_ZIP_PASS(zip_error_to_data, -1, a0, a1, a2);
}

int zip_fclose(zip_file_t* a0)
{
    ZUNDO_ZIP_PASS(zip_fclose, -1, a0);
}

// Written out because the macro can return a value but not fill `a2`, which may be null. The
// fallback leaves the descriptor `a0` open, still the caller's to close.
zip_t* zip_fdopen(int a0, int a1, int* a2)
{
    if (!ZipTable().Loaded()) {
        if (a2)
           * a2 = ZIP_ER_INTERNAL;
        return nullptr;
    }
    return RealZip<decltype(&zip_fdopen)>(k_zip_fdopen)(a0, a1, a2);
}

zip_int64_t zip_file_add(zip_t* a0, const char* a1, zip_source_t* a2, zip_flags_t a3)
{
    ZUNDO_ZIP_PASS(zip_file_add, -1, a0, a1, a2, a3);
}

zip_error_t* zip_file_get_error(zip_file_t* a0)
{
    ZUNDO_ZIP_PASS(zip_file_get_error, nullptr, a0);
}

zip_file_t* zip_fopen_index(zip_t* a0, zip_uint64_t a1, zip_flags_t a2)
{
    ZUNDO_ZIP_PASS(zip_fopen_index, nullptr, a0, a1, a2);
}

// The fallback is -1 and not 0, which would read as the end of the entry.
zip_int64_t zip_fread(zip_file_t* a0, void* a1, zip_uint64_t a2)
{
    ZUNDO_ZIP_PASS(zip_fread, -1, a0, a1, a2);
}

zip_error_t* zip_get_error(zip_t* a0)
{
    ZUNDO_ZIP_PASS(zip_get_error, nullptr, a0);
}

const char* zip_get_name(zip_t* a0, zip_uint64_t a1, zip_flags_t a2)
{
    ZUNDO_ZIP_PASS(zip_get_name, nullptr, a0, a1, a2);
}

zip_int64_t zip_get_num_entries(zip_t* a0, zip_flags_t a1)
{
    ZUNDO_ZIP_PASS(zip_get_num_entries, -1, a0, a1);
}

// -1 is also libzip's answer for a name not found, so this result alone does not tell the two
// cases apart.
zip_int64_t zip_name_locate(zip_t* a0, const char* a1, zip_flags_t a2)
{
    ZUNDO_ZIP_PASS(zip_name_locate, -1, a0, a1, a2);
}

zip_t* zip_open(const char* a0, int a1, int* a2)
{
    if (!ZipTable().Loaded()) {
        if (a2)
           * a2 = ZIP_ER_INTERNAL;
        return nullptr;
    }
    return RealZip<decltype(&zip_open)>(k_zip_open)(a0, a1, a2);
}

int zip_set_file_compression(zip_t* a0, zip_uint64_t a1, zip_int32_t a2, zip_uint32_t a3)
{
    ZUNDO_ZIP_PASS(zip_set_file_compression, -1, a0, a1, a2, a3);
}

zip_source_t* zip_source_buffer(zip_t* a0, const void* a1, zip_uint64_t a2, int a3)
{
    ZUNDO_ZIP_PASS(zip_source_buffer, nullptr, a0, a1, a2, a3);
}

void zip_source_free(zip_source_t* a0)
{
    ZUNDO_ZIP_PASS(zip_source_free, , a0);
}

zip_source_t* zip_source_function(zip_t* a0, zip_source_callback a1, void* a2)
{
    ZUNDO_ZIP_PASS(zip_source_function, nullptr, a0, a1, a2);
}

int zip_stat_index(zip_t* a0, zip_uint64_t a1, zip_flags_t a2, zip_stat_t* a3)
{
    ZUNDO_ZIP_PASS(zip_stat_index, -1, a0, a1, a2, a3);
}

// Zeroing also clears the `valid` mask, so no field counts as filled.
void zip_stat_init(zip_stat_t* a0)
{
    if (!ZipTable().Loaded()) {
       * a0 = zip_stat_t{};
        return;
    }
    RealZip<decltype(&zip_stat_init)>(k_zip_stat_init)(a0);
}

}  // extern "C"
