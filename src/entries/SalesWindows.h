#pragma once
// The sales first-note windows, each an EntryForm of its configuration:
//   mcfv    "Registrazione fattura vendita" (menu key b1)
//   mcfvw   "Registrazione fattura vendita senza indicazione del conto" (b2)
//   mccv    "Registrazione nota credito cliente" (b6)
//   mcfv2   "Revisione fattura vendita"
//   mcfv2w  "Revisione fattura vendita senza indicazione del conto"
//   mccv2   "Revisione nota credito cliente"
// The revision windows show the registration the registration selector hands
// them when it opens them by their class name.
#include "entries/EntryForm.h"
#include "entries/RevisionRequest.h"

EntryFormConfig SalesInvoiceConfig();
EntryFormConfig SalesInvoiceWithoutAccountConfig();
EntryFormConfig SalesCreditNoteConfig();
EntryFormConfig SalesInvoiceRevisionConfig();
EntryFormConfig SalesInvoiceWithoutAccountRevisionConfig();
EntryFormConfig SalesCreditNoteRevisionConfig();

// The common part of the six windows: the sales registration.
class SalesEntryForm : public EntryForm, public RevisionWindow {
    Q_OBJECT
public:
    explicit SalesEntryForm(EntryFormConfig config, QWidget* parent = nullptr);

    // A revision window: reads the registration of the request into the form.
    void reviseRegistration(const RevisionRequest& request) override;

protected:
    EntryWriteResult writeRegistration(const EntryInput& input) override;
    bool numberTaken(const QString& numberKey) const override;
    EntryWriteResult deleteRegistration() override;
    bool revisedStillStored() const override;
};

class mcfv : public SalesEntryForm {
    Q_OBJECT
public:
    explicit mcfv(QWidget* parent = nullptr) : SalesEntryForm(SalesInvoiceConfig(), parent) {}
};
class mcfvw : public SalesEntryForm {
    Q_OBJECT
public:
    explicit mcfvw(QWidget* parent = nullptr) : SalesEntryForm(SalesInvoiceWithoutAccountConfig(), parent) {}
};
class mccv : public SalesEntryForm {
    Q_OBJECT
public:
    explicit mccv(QWidget* parent = nullptr) : SalesEntryForm(SalesCreditNoteConfig(), parent) {}
};
class mcfv2 : public SalesEntryForm {
    Q_OBJECT
public:
    explicit mcfv2(QWidget* parent = nullptr) : SalesEntryForm(SalesInvoiceRevisionConfig(), parent) {}
};
class mcfv2w : public SalesEntryForm {
    Q_OBJECT
public:
    explicit mcfv2w(QWidget* parent = nullptr) : SalesEntryForm(SalesInvoiceWithoutAccountRevisionConfig(), parent) {}
};
class mccv2 : public SalesEntryForm {
    Q_OBJECT
public:
    explicit mccv2(QWidget* parent = nullptr) : SalesEntryForm(SalesCreditNoteRevisionConfig(), parent) {}
};
