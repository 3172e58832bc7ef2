#include "print/PrintJobWatch.h"

PrintJobWatch::PrintJobWatch()
    : delivered_(DeliveredDocumentCount()), refused_(RefusedDocumentCount()),
      unanswered_(UnansweredDocumentCount()), jobs_(JobsHandedOver().size())
{
}

PrintHandOff PrintJobWatch::outcome() const
{
    if (!outcome_)
        outcome_ = followed();
    return *outcome_;
}

PrintHandOff PrintJobWatch::followed() const
{
    // The jobs taken since the watch began (copied: following them turns
    // the event loop, and a print meanwhile would add to the list).
    const std::vector<HandedJob> jobs(JobsHandedOver().begin() + qsizetype(jobs_), JobsHandedOver().end());
    // A delivery that is no job (the PDF file written) is on paper already.
    if (DeliveredDocumentCount() - delivered_ > int(jobs.size()))
        return PrintHandOff::Delivered;
    bool unconfirmed = false;
    bool unanswered = UnansweredDocumentCount() > unanswered_;
    bool refused = RefusedDocumentCount() > refused_;
    for (const HandedJob& job : jobs) {
        switch (FollowHandedJob(job)) {
        case PrintHandOff::Delivered:
            return PrintHandOff::Delivered;
        case PrintHandOff::Unconfirmed:
            unconfirmed = true;
            break;
        case PrintHandOff::NoAnswer:
            unanswered = true;
            break;
        case PrintHandOff::Refused:
            refused = true;
            break;
        case PrintHandOff::Cancelled:
            break;
        }
    }
    // A job that may have printed weighs more than a refusal of the same
    // print (the operator then hears the question).
    if (unconfirmed)
        return PrintHandOff::Unconfirmed;
    if (unanswered)
        return PrintHandOff::NoAnswer;
    if (refused)
        return PrintHandOff::Refused;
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
    case PrintHandOff::Unconfirmed:
    case PrintHandOff::Cancelled:
        break;
    }
    return PrintRecordStep::Ask;
}
