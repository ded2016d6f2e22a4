#pragma once
// Resource ids of the maintenance settings dialogs. Several names may share
// a number with controls of other dialogs; a name that another subsystem's
// header also defines with the same number lives in
// resources/SharedControlIds.h. Each dialog keeps its ids in one commented
// block.
#include "platform/WinTypes.h"
#include "resources/SharedControlIds.h"
