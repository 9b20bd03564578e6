#pragma once
// The program's icon, drawn at start: the environment's windows and Setup
// show it.

#include <QIcon>

QIcon WindowIcon();
