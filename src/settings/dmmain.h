#pragma once

#include "settings/linetable.h"

#include <QObject>

// The data module: owns the line table for the whole run.
class TDtmMain : public QObject
{
    Q_OBJECT

public:
    explicit TDtmMain(QObject *parent = nullptr);
    TLineTable MTblLines;
};

extern TDtmMain *DtmMain;
