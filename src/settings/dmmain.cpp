/*
 * Defines the process-wide data module pointer, null until something assigns it.
 */
#include "settings/dmmain.h"

TDtmMain *DtmMain = nullptr;

TDtmMain::TDtmMain(QObject *parent) : QObject(parent) {}
