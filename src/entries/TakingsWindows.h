#pragma once
// The takings window ("mcco") and its revision ("mcco2", opened by the
// registration selector, which hands it the registration to revise): the
// first-note form with nine lines of revenue account, amount, VAT code and
// VAT, a description and the "Scorporo Iva " box, writing the takings VAT
// register.
#include "entries/EntryForm.h"
#include "entries/RevisionRequest.h"

EntryFormConfig TakingsConfig();
EntryFormConfig TakingsRevisionConfig();

class TakingsEntryForm : public EntryForm, public RevisionWindow {
    Q_OBJECT
public:
    explicit TakingsEntryForm(EntryFormConfig config, QWidget* parent = nullptr);

    // The revision window: reads the takings of the request into the form.
    void reviseRegistration(const RevisionRequest& request) override;

protected:
    EntryWriteResult writeRegistration(const EntryInput& input) override;
    bool numberTaken(const QString&) const override { return false; }
    EntryWriteResult deleteRegistration() override;
    bool revisedStillStored() const override;
};

class mcco : public TakingsEntryForm {
    Q_OBJECT
public:
    explicit mcco(QWidget* parent = nullptr) : TakingsEntryForm(TakingsConfig(), parent) {}
};

class mcco2 : public TakingsEntryForm {
    Q_OBJECT
public:
    explicit mcco2(QWidget* parent = nullptr) : TakingsEntryForm(TakingsRevisionConfig(), parent) {}
};
