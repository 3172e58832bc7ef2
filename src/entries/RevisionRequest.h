#pragma once
// What the registration selector ("ANN") hands the revision window it opens:
// the registration to revise and, for an amount outside VAT, its register.
// A revision window shows the registration when it is handed one, before it
// is shown; a window never handed one shows nothing to revise.
#include "entries/NonVatRegistration.h"

#include <QString>

struct RevisionRequest {
    QString registrationId;
    NonVatRegister nonVatRegister = NonVatRegister::Purchases;  // read by "mcyy2" only
};

// Implemented by every revision window beside its widget base.
class RevisionWindow {
public:
    virtual ~RevisionWindow() = default;
    // Reads the registration of the request into the window.
    virtual void reviseRegistration(const RevisionRequest& request) = 0;
};
