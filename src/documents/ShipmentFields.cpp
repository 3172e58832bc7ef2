#include "documents/ShipmentFields.h"

#include "common/Currency.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "print/DocumentPrintInputs.h"

#include <cmath>
#include <limits>

namespace {

QString ShipmentLeftTrimmed(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    return text.mid(i);
}

}  // namespace

double ShipmentNumber(const QString& text)
{
    Currency value;
    if (!ParseItalianAmount(text, value)) return 0;
    return value.ToDouble();
}

void StoreShipmentFields(DocumentRecord& doc, const ShipmentFields& f)
{
    if (f.transportBy >= 1 && f.transportBy <= 3) doc.ShipTransportBy = std::int16_t(f.transportBy);
    if (f.carriage >= 1 && f.carriage <= 2) doc.ShipCarriageTerms = std::int16_t(f.carriage);
    const bool byCarrier = f.transportBy == 2;
    doc.ShipCarrierName = byCarrier ? Std(f.carrierName) : std::string();
    doc.ShipCarrierAddress = byCarrier ? Std(f.carrierAddress) : std::string();
    doc.ShipGoodsAppearance = Std(f.appearance);
    const double packages = std::nearbyint(ShipmentNumber(f.packages));
    doc.ShipPackageCount = std::int16_t(std::clamp(packages, double(std::numeric_limits<std::int16_t>::min()),
                                                   double(std::numeric_limits<std::int16_t>::max())));
    doc.ShipNetWeight = ShipmentNumber(f.netWeight);
    doc.ShipGrossWeight = ShipmentNumber(f.grossWeight);
    doc.ShipReason = Std(f.reason);
    doc.ShipStartDate = Std(ConvertDateToKey(f.startDate));
    doc.ShipStartTime = Std(f.startTime);
    doc.NoteLine = Std(f.note);
}

void SetShipmentPrintValues(const ShipmentFields& f)
{
    if (f.transportBy == 1) TransportBy = QStringLiteral("Mittente");
    else if (f.transportBy == 2) TransportBy = QStringLiteral("Vettore");
    else if (f.transportBy == 3) TransportBy = QStringLiteral("Destinatario");
    if (f.carriage == 1) CarriageTerms = QStringLiteral("Porto franco");
    else if (f.carriage == 2) CarriageTerms = QStringLiteral("Porto assegnato");
    TransportReason = f.reason;
    CarrierName = f.carrierName;
    CarrierAddress = f.carrierAddress;
    GoodsAppearance = f.appearance;
    PackageCount = ShipmentLeftTrimmed(f.packages);
    NetWeight = ShipmentLeftTrimmed(f.netWeight);
    GrossWeight = ShipmentLeftTrimmed(f.grossWeight);
    TransportStartDate = f.startDate;
    TransportStartTime = f.startTime;
    if (f.transportBy != 2) {
        CarrierName.clear();
        CarrierAddress.clear();
    }
}
