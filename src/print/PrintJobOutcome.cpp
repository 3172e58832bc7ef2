#include "print/PrintJobOutcome.h"

PrintJobWatch::PrintJobWatch()
    : delivered_(DeliveredDocumentCount()), refused_(RefusedDocumentCount()),
      unanswered_(UnansweredDocumentCount())
{
}

PrintHandOff PrintJobWatch::outcome() const
{
    if (DeliveredDocumentCount() > delivered_) return PrintHandOff::Delivered;
    // A job left without an answer may have printed: it weighs more than a
    // refusal of the same print (the operator then hears the question).
    if (UnansweredDocumentCount() > unanswered_) return PrintHandOff::NoAnswer;
    if (RefusedDocumentCount() > refused_) return PrintHandOff::Refused;
    return PrintHandOff::Cancelled;
}

PrintRecordStep RecordStepFor(PrintHandOff outcome)
{
    switch (outcome) {
    case PrintHandOff::Delivered:
        return PrintRecordStep::Record;
    case PrintHandOff::Refused:
        return PrintRecordStep::Skip;
    case PrintHandOff::NoAnswer:
    case PrintHandOff::Cancelled:
        break;
    }
    return PrintRecordStep::Ask;
}
