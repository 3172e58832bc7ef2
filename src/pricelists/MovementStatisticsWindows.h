#pragma once
// The four statistics windows of the movements of one article or of one
// account: "Venduto per articolo" (STVXART), "Acquistato per articolo"
// (STAQXART), "Venduto per cliente" (STVXclix), "Acquistato per fornitore"
// (STAQXFOR).
#include "pricelists/StatisticsReportWindow.h"

enum class MovementStatisticsKind;

class MovementStatisticsWindow : public StatisticsReportWindow {
    Q_OBJECT
public:
    MovementStatisticsWindow(MovementStatisticsKind kind, QWidget* parent = nullptr);

protected:
    void runReport(const QString& fromKey, const QString& toKey) override;

private:
    MovementStatisticsKind m_kind;
};

class STVXART : public MovementStatisticsWindow {
    Q_OBJECT
public:
    explicit STVXART(QWidget* parent = nullptr);
};

class STAQXART : public MovementStatisticsWindow {
    Q_OBJECT
public:
    explicit STAQXART(QWidget* parent = nullptr);
};

class STVXclix : public MovementStatisticsWindow {
    Q_OBJECT
public:
    explicit STVXclix(QWidget* parent = nullptr);
};

class STAQXFOR : public MovementStatisticsWindow {
    Q_OBJECT
public:
    explicit STAQXFOR(QWidget* parent = nullptr);
};
