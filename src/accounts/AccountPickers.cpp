/*
 * Supplies two fixed search specifications, each built once on the first call and shared by
 * reference, and two list windows that hand theirs to the AccountSearchList base.
 */
#include "accounts/AccountPickers.h"

const SearchListSpec& LedgerAccountPickerSpec()
{
    static const SearchListSpec spec{"ricerca9", {QStringLiteral("m"), QStringLiteral("cc")}, false};
    return spec;
}

const SearchListSpec& CustomerSupplierPickerSpec()
{
    static const SearchListSpec spec{"ricerca7", {QStringLiteral("c"), QStringLiteral("f")}, false};
    return spec;
}

ricerca9::ricerca9(QWidget* parent) : AccountSearchList(LedgerAccountPickerSpec(), parent) {}

ricerca7::ricerca7(QWidget* parent) : AccountSearchList(CustomerSupplierPickerSpec(), parent) {}
