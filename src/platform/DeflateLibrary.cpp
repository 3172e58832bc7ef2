/*
 * Defines the libdeflate functions the program calls, each forwarding to the real one found in a
 * table filled from the library at run time. Compressing and decompressing both start with an
 * allocation, so a missing library first shows as a null compressor or decompressor; the calls
 * that follow have failing fallbacks of their own.
 */
#include "platform/DeflateLibrary.h"

#include "platform/LoadedLibrary.h"

#include <libdeflate.h>

// Every libdeflate function the program calls.
#define ZUNDO_DEFLATE_FUNCTIONS(X) \
    X(libdeflate_alloc_compressor) \
    X(libdeflate_deflate_compress) \
    X(libdeflate_deflate_compress_bound) \
    X(libdeflate_free_compressor) \
    X(libdeflate_alloc_decompressor) \
    X(libdeflate_deflate_decompress_ex) \
    X(libdeflate_free_decompressor)

namespace {

enum DeflateFunction {
#define ZUNDO_DEFLATE_ENUM(name) k_##name,
    ZUNDO_DEFLATE_FUNCTIONS(ZUNDO_DEFLATE_ENUM)
#undef ZUNDO_DEFLATE_ENUM
};

LoadedLibrary& DeflateTable()
{
    static LoadedLibrary library(ZUNDO_DEFLATE_FILE, {
#define ZUNDO_DEFLATE_NAME(name) #name,
        ZUNDO_DEFLATE_FUNCTIONS(ZUNDO_DEFLATE_NAME)
#undef ZUNDO_DEFLATE_NAME
    });
    return library;
}

// `Function` comes from the libdeflate header through decltype, so the cast follows the header's
// signature. The table must be loaded before this is called.
template <class Function>
Function RealDeflate(DeflateFunction which)
{
    return reinterpret_cast<Function>(DeflateTable().Function(which));
}

}  // namespace

bool DeflateLibraryLoaded(QString* why)
{
    return DeflateTable().Loaded(why);
}

void SetDeflateLibraryFile(const char* file)
{
    DeflateTable().SetFile(file);
}

// The functions themselves (see the header): each answers as a failed call
// while the library is not there (no compressor; 0, "did not fit").
#define ZUNDO_DEFLATE_PASS(name, fallback, ...) \
    if (!DeflateTable().Loaded()) \
        return fallback; \
    return RealDeflate<decltype(&name)>(k_##name)(__VA_ARGS__)

extern "C" {

struct libdeflate_compressor* libdeflate_alloc_compressor(int a0)
{
    ZUNDO_DEFLATE_PASS(libdeflate_alloc_compressor, nullptr, a0);
}

size_t libdeflate_deflate_compress(struct libdeflate_compressor* a0, const void* a1, size_t a2, void* a3, size_t a4)
{
    ZUNDO_DEFLATE_PASS(libdeflate_deflate_compress, 0, a0, a1, a2, a3, a4);
}

// A real bound is never 0, since even empty input makes a deflate stream of some bytes: 0 means
// the library is absent.
size_t libdeflate_deflate_compress_bound(struct libdeflate_compressor* a0, size_t a1)
{
    ZUNDO_DEFLATE_PASS(libdeflate_deflate_compress_bound, 0, a0, a1);
}

void libdeflate_free_compressor(struct libdeflate_compressor* a0)
{
    ZUNDO_DEFLATE_PASS(libdeflate_free_compressor, , a0);
}

struct libdeflate_decompressor* libdeflate_alloc_decompressor(void)
{
    // The trailing comma gives the macro an empty argument list, as the function takes none.
    ZUNDO_DEFLATE_PASS(libdeflate_alloc_decompressor, nullptr, );
}

// On the fallback neither the output buffer nor the two counts are written: test the result before
// reading them.
enum libdeflate_result libdeflate_deflate_decompress_ex(struct libdeflate_decompressor* a0, const void* a1, size_t a2,
                                                        void* a3, size_t a4, size_t* a5, size_t* a6)
{
    ZUNDO_DEFLATE_PASS(libdeflate_deflate_decompress_ex, LIBDEFLATE_BAD_DATA, a0, a1, a2, a3, a4, a5, a6);
}

void libdeflate_free_decompressor(struct libdeflate_decompressor* a0)
{
    ZUNDO_DEFLATE_PASS(libdeflate_free_decompressor, , a0);
}

}  // extern "C"
