/*
 * Defines the three zint functions under their own names, so that callers link without zint: each
 * call looks up the real function in one shared table and forwards to it, or returns a failure
 * value while the table reports the library as not loaded.
 */
#include "platform/BarcodeLibrary.h"

#include "platform/LoadedLibrary.h"

#include <zint.h>

// Every zint function the program calls.
#define ZUNDO_ZINT_FUNCTIONS(X) \
    X(ZBarcode_Create) \
    X(ZBarcode_Delete) \
    X(ZBarcode_Encode_and_Buffer)

namespace {

// Positions in the function list. They match the names given to the table below because both
// expand the same macro: k_ZBarcode_Delete is 1, and so is the place of its name.
enum BarcodeFunction {
#define ZUNDO_ZINT_ENUM(name) k_##name,
    ZUNDO_ZINT_FUNCTIONS(ZUNDO_ZINT_ENUM)
#undef ZUNDO_ZINT_ENUM
};

LoadedLibrary& BarcodeTable()
{
    static LoadedLibrary library(BarcodeLibraryFile(), {
#define ZUNDO_ZINT_NAME(name) #name,
        ZUNDO_ZINT_FUNCTIONS(ZUNDO_ZINT_NAME)
#undef ZUNDO_ZINT_NAME
    });
    return library;
}

template <class Function>
Function RealZint(BarcodeFunction which)
{
    return reinterpret_cast<Function>(BarcodeTable().Function(which));
}

}  // namespace

bool BarcodeLibraryLoaded(QString* why)
{
    return BarcodeTable().Loaded(why);
}

const char* BarcodeLibraryFile()
{
    return ZUNDO_ZINT_FILE;
}

void SetBarcodeLibraryFile(const char* file)
{
    BarcodeTable().SetFile(file);
}

// The functions themselves (see the header): each answers as a failed call
// while the library is not there.
#define ZUNDO_ZINT_PASS(name, fallback, ...) \
    if (!BarcodeTable().Loaded()) \
        return fallback; \
    return RealZint<decltype(&name)>(k_##name)(__VA_ARGS__)

extern "C" {

struct zint_symbol* ZBarcode_Create(void)
{
    ZUNDO_ZINT_PASS(ZBarcode_Create, nullptr);
}

void ZBarcode_Delete(struct zint_symbol* a0)
{
    ZUNDO_ZINT_PASS(ZBarcode_Delete, , a0);
}

int ZBarcode_Encode_and_Buffer(struct zint_symbol* a0, const unsigned char* a1, int a2, int a3)
{
    ZUNDO_ZINT_PASS(ZBarcode_Encode_and_Buffer, ZINT_ERROR_MEMORY, a0, a1, a2, a3);
}

}  // extern "C"
