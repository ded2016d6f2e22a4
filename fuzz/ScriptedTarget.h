#pragma once
// A device behind the driver stand-in whose every reply comes from a
// ReplyScript: the driver (sti::StiDevice) sees it as it would see a real
// SCSI target. The lock is always granted: only the replies are under test.
#include <memory>

#include "ReplyScript.h"
#include "platform/sti/ScsiTarget.h"

class ScriptedTarget final : public sti::ScsiTarget {
public:
    // The script is shared with the fuzz target, which owns it for one input.
    explicit ScriptedTarget(std::shared_ptr<ReplyScript> script) : m_script(std::move(script)) {}

    sti::TargetResult Execute(std::span<const BYTE> cdb, sti::Direction direction, std::span<BYTE> data,
                              DWORD timeoutMs) override;
    HRESULT Lock(DWORD) override { return S_OK; }
    void Unlock() override {}
    bool LockedByOther() const override { return false; }
    sti::DriverAnswers Answers() const override { return m_script->Look().answers; }

private:
    std::shared_ptr<ReplyScript> m_script;
};
