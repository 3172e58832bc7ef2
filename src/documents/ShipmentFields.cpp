/*
 * Carries the shipment data typed by the operator to two places: the document record, as numbers
 * and keys, and the print engine, as texts. The two paths are independent, so printing does not
 * need the record to be stored first.
 */
#include "documents/ShipmentFields.h"

#include "common/Currency.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "documents/DocumentEntryRules.h"
#include "print/DocumentPrintInputs.h"

#include <cmath>
#include <limits>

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
    // Clamped before the cast, because converting a double outside the range of int16 is undefined
    // in C++: "99999" is stored as 32767. With the default rounding mode a half goes to the even
    // neighbour, so 2,5 gives 2 and 3,5 gives 4.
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

TransportValues ShipmentPrintValues(const ShipmentFields& f)
{
    TransportFields t;
    t.transportBy = f.transportBy;
    t.carriage = f.carriage;
    t.carrierName = f.carrierName;
    t.carrierAddress = f.carrierAddress;
    t.appearance = f.appearance;
    t.packages = f.packages;
    t.netWeight = f.netWeight;
    t.grossWeight = f.grossWeight;
    t.reason = f.reason;
    t.startDate = f.startDate;
    t.startTime = f.startTime;
    return TransportPrintValues(t, true, CurrentTransportValues());
}

// The values now in force are the base of the new ones, so a group with none selected carries over
// what an earlier call has set.
void SetShipmentPrintValues(const ShipmentFields& f) { SetCurrentTransportValues(ShipmentPrintValues(f)); }
