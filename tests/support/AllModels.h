#pragma once
// Every kind of peripheral model, for the tests that reach into a chip's
// models (TChipModels::Get).

#include "simulator/_ADCModel.h"
#include "simulator/_AnalogComparatorModel.h"
#include "simulator/_EEPROMControl.h"
#include "simulator/_ExternalInterruptsModel.h"
#include "simulator/_PinModel.h"
#include "simulator/_PortModel.h"
#include "simulator/_SPIModel.h"
#include "simulator/_Stopwatches.h"
#include "simulator/_TimerModel.h"
#include "simulator/_UARTModel.h"
#include "simulator/_Watchdog.h"
