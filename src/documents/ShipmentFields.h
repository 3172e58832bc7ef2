#pragma once
// The transport data and note line that the follow-up window and the reprint
// window let the operator complete before a document is printed: what they
// store into the document record and the transport values they hand to the
// print engine.
#include "archive/DocumentRecord.h"
#include "print/DocumentPrintInputs.h"

#include <QString>
#include <cstdint>

struct ShipmentFields {
    int transportBy = 2;   // 1 "Mittente", 2 "Vettore", 3 "Destinat."; 0 none selected
    int carriage = 1;      // 1 "Porto franco", 2 "Porto ass."; 0 none selected
    QString reason;        // text10
    QString carrierName;   // text11
    QString carrierAddress;  // text12
    QString appearance;    // aspetto
    QString packages;      // text13, as typed
    QString netWeight;     // text14, as typed ("12,5")
    QString grossWeight;   // text15
    QString startDate;     // text16, "dd/mm/yyyy" or ""
    QString startTime;     // text17, as shown
    QString note;          // Riganote
};

// The number typed in a numeric transport field ("1.234,5" -> 1234.5; "" or
// anything unreadable -> 0).
double ShipmentNumber(const QString& text);

// Stores the fields into the record: transport by and carriage terms after
// the selected options (a group with none selected keeps the record's
// value), carrier name and address only when carried by "Vettore", the
// package count to the nearest whole number, the weights, the reason, the
// start date as yyyymmdd, the start time and the note line. Every other
// field keeps its value.
void StoreShipmentFields(DocumentRecord& doc, const ShipmentFields& fields);

// Sets the transport values of the print engine from the fields: "Mittente"
// / "Vettore" / "Destinatario", "Porto franco" / "Porto assegnato" (a group
// with none selected leaves its value as it was), the texts of the numeric
// fields without leading blanks, carrier name and address only when carried
// by "Vettore". ShipmentPrintValues answers the values without setting them.
TransportValues ShipmentPrintValues(const ShipmentFields& fields);
void SetShipmentPrintValues(const ShipmentFields& fields);
