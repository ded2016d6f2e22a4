#pragma once
// The family's status-indicator tool, told when the user has chosen another
// scanner. No such tool exists on this platform, so the default does nothing;
// an installed notifier (a test's, or a future tool's) receives the calls.
class IStatusIndicator {
public:
    virtual ~IStatusIndicator() = default;
    // The chosen scanner changed; no reply is awaited.
    virtual void ScannerChoiceChanged() = 0;
};

// The notifier in use (never null).
IStatusIndicator& GetStatusIndicator();
// Installs a notifier for the caller's scope; null restores the default.
// The caller keeps ownership and must restore the default before it dies.
void SetStatusIndicator(IStatusIndicator* indicator);
