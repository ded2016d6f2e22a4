/*
 * Points one process-wide pointer at a do-nothing object until a notifier is installed; passing
 * null points it back there.
 */
#include "platform/StatusIndicator.h"

namespace {

class NoStatusIndicator : public IStatusIndicator {
public:
    void ScannerChoiceChanged() override {}
};

NoStatusIndicator g_none;
IStatusIndicator* g_current = &g_none;

}  // namespace

IStatusIndicator& GetStatusIndicator() { return *g_current; }

void SetStatusIndicator(IStatusIndicator* indicator) { g_current = indicator ? indicator : &g_none; }
