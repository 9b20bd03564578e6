#pragma once
// The pictures of the tool buttons, drawn at start: the flow chart's
// objects as the page shows them, and plain symbols for the file, compile
// and debugging commands. Disabled buttons show them greyed.

#include "shell/_AlgorithmTools.h"

#include <QIcon>

QIcon ToolIcon(TCommand command);
