#include "common/ValueLimits.h"

#include "common/VbFunctions.h"

#include <cmath>

namespace {

QString LimitText(double limit)
{
    return Format(limit, QStringLiteral("###,###,##0.00"));
}

std::optional<QString> Refusal(const QString& head, double value, const ValueRule& rule)
{
    if (!std::isfinite(value))
        return QStringLiteral("%1: %2 non è un numero.").arg(head, rule.what);
    const bool fits = std::fabs(value) <= rule.limit;
    // The limit is written out only for a refusal: a check over every
    // article of an archive passes far more values than it refuses.
    switch (rule.sign) {
    case ValueSign::Any:
        if (fits)
            return std::nullopt;
        return QStringLiteral("%1: %2 è fuori dall'intervallo da -%3 a %3.").arg(head, rule.what, LimitText(rule.limit));
    case ValueSign::NotNegative:
        if (fits && value >= 0)
            return std::nullopt;
        return QStringLiteral("%1: %2 è fuori dall'intervallo da 0,00 a %3.")
            .arg(head, rule.what, LimitText(rule.limit));
    case ValueSign::Positive:
        if (fits && value > 0)
            return std::nullopt;
        return QStringLiteral("%1: %2 deve essere maggiore di zero e non superiore a %3.")
            .arg(head, rule.what, LimitText(rule.limit));
    }
    return std::nullopt;
}

const QString kAmountHead = QStringLiteral("Importo non valido");
const QString kQuantityHead = QStringLiteral("Quantità non valida");

} // namespace

std::optional<QString> AmountRefusal(double value, const ValueRule& rule)
{
    return Refusal(kAmountHead, value, rule);
}

// A Currency a ten-thousandth beyond a limit stays beyond it as a double:
// the limits lie far below the magnitudes where a double would round it back.
std::optional<QString> AmountRefusal(Currency value, const ValueRule& rule)
{
    return Refusal(kAmountHead, value.ToDouble(), rule);
}

std::optional<QString> QuantityRefusal(double value, const ValueRule& rule)
{
    return Refusal(kQuantityHead, value, rule);
}

std::optional<QString> QuantityRefusal(Currency value, const ValueRule& rule)
{
    return Refusal(kQuantityHead, value.ToDouble(), rule);
}

QString OverflowRefusal(const QString& what)
{
    return QStringLiteral("%1: %2 supera la capacità di calcolo.").arg(kAmountHead, what);
}

QString ValueRefusalTitle()
{
    return QStringLiteral("Errore");
}
