#pragma once
// The limits of the amounts and quantities a registration writes, checked
// before anything is written, with one wording for every refusal:
//
//   "Importo non valido: il prezzo della riga 3 è fuori dall'intervallo da 0,00 a 999.999.999,99."
//   "Quantità non valida: la quantità della riga 2 non è un numero."
//
// An amount is refused when it is not a finite number, when it lies beyond
// what its stored field and its printed column hold (999.999.999,99 in
// absolute value: nine whole digits and the cents), or when its sign is not
// one the registration allows. A quantity likewise, within the limit of its
// field. A value whose computation overflowed the money type is refused
// with OverflowRefusal.
#include "common/Currency.h"

#include <QString>
#include <optional>

// The largest amount in absolute value: nine whole digits and two decimals.
inline constexpr double kAmountLimit = 999999999.99;
// The largest quantity of a document line: six whole digits and two decimals.
inline constexpr double kLineQuantityLimit = 999999.99;

// The sign a value may take.
enum class ValueSign {
    Any,          // negative, zero or positive
    NotNegative,  // zero or positive
    Positive,     // above zero
};

// What is checked: its name in the message ("il prezzo della riga 3"), the
// limit in absolute value and the sign allowed.
struct ValueRule {
    QString what;
    ValueSign sign = ValueSign::Any;
    double limit = kAmountLimit;
};

// The refusal of an amount, or nothing when it is acceptable.
std::optional<QString> AmountRefusal(double value, const ValueRule& rule);
std::optional<QString> AmountRefusal(Currency value, const ValueRule& rule);

// The refusal of a quantity, or nothing when it is acceptable.
std::optional<QString> QuantityRefusal(double value, const ValueRule& rule);
std::optional<QString> QuantityRefusal(Currency value, const ValueRule& rule);

// The refusal of a computation that overflowed the money type, in the
// same wording: "Importo non valido: <what> supera la capacità di calcolo."
QString OverflowRefusal(const QString& what);

// The title of these refusals.
QString ValueRefusalTitle();
