#pragma once
// Delivery notes for the summary invoice tests, written straight into `xx`
// (so that a note can hold text lines and gaps as stored notes do), on the
// company of RegistrationTest: ROSSI MARIO SRL (00060, "Ricevuta bancaria 30
// gg"), BIANCHI SPA (00061), VERDI LUIGI (00062, no payment condition).
#include "registration_fixture.h"

#include "common/Dates.h"
#include "documents/SummaryInvoice.h"

struct NoteLine {
    const char* code;
    const char* description;
    double quantity;
    double price;
    double amount;
    const char* vat;
};

class SummaryInvoiceTest : public RegistrationTest {
public:
    // A delivery note numbered `number` of `dateKey` for `account`, its
    // lines from element 1 (a line of code "" leaves a gap).
    static DocumentRecord Note(int number, const char* dateKey, const char* account, std::vector<NoteLine> lines)
    {
        DocumentRecord r;
        r.NumberSlot4 = FiveDigitKey(number).toStdString();
        r.DateSlot4 = dateKey;
        r.AccountCode = account;
        double goods = 0;
        int e = 0;
        for (const NoteLine& l : lines) {
            ++e;
            r.LineCodes[e] = l.code;
            r.LineDescriptions[e] = l.description;
            r.LineQuantities[e] = l.quantity;
            r.LinePrices[e] = l.price;
            r.LineAmounts[e] = l.amount;
            r.LineVatCodes[e] = l.vat;
            r.LineMovementKeys[e] = std::string(l.code).empty() ? "" : "0000009" + std::to_string(e);
            goods += l.amount;
        }
        r.GoodsAmountTotal = goods;
        return r;
    }

    static void PutNote(const char* id, const DocumentRecord& note) { ASSERT_EQ(WriteRecord("xx", id, note), VmxStat::Ok); }

    static DocumentRecord Stored(const std::string& id) { return Documents()[id]; }

    // The request the window makes for `customer` on `date`.
    static SummaryInvoiceRequest Request(const char* customer, const char* code, int number, const char* date,
                                         int discount)
    {
        SummaryInvoiceRequest r;
        r.customerName = QString::fromLatin1(customer);
        r.number = number;
        r.dateText = QString::fromLatin1(date);
        r.cashDiscountPercent = discount;
        r.vat = Draft(DocumentKind::DeliveryNote, 1, customer).VatTable;
        for (const SummaryInvoiceNote& n : CollectCustomerNotes(QString::fromLatin1(code), ConvertDateToKey(r.dateText)))
            r.noteIds.push_back(n.id);
        return r;
    }

    static SummaryInvoiceResult Invoice(const SummaryInvoiceRequest& r, bool takeNextFree = false)
    {
        return RegisterSummaryInvoice(r, [takeNextFree](int, int) { return takeNextFree; });
    }
};
