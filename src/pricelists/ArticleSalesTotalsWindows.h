#pragma once
// The two windows of the per-article sales totals: "Venduto articoli per
// cliente" (STAXCLI) and "Venduto articoli per periodo" (STAXper).
#include "pricelists/StatisticsReportWindow.h"

class STAXCLI : public StatisticsReportWindow {
    Q_OBJECT
public:
    explicit STAXCLI(QWidget* parent = nullptr);

protected:
    void runReport(const QString& fromKey, const QString& toKey) override;
};

class STAXper : public StatisticsReportWindow {
    Q_OBJECT
public:
    explicit STAXper(QWidget* parent = nullptr);

protected:
    void runReport(const QString& fromKey, const QString& toKey) override;
};
