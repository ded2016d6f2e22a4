#pragma once
// A target that passes every command on to another and caps what a
// pixel-size reply (READ(10) data type 0x80) says: at most kMaxPixels
// pixels a line and kMaxArea pixels a page. The page the scan allocates
// is as large as the reply says; this keeps a fuzzed reply from asking for
// gigabytes, which would stop the fuzzer on memory instead of on faults.
#include <memory>

#include "platform/sti/ScsiTarget.h"

class PixelSizeCap final : public sti::ScsiTarget {
public:
    static constexpr DWORD kMaxPixels = 8192;
    static constexpr DWORD kMaxArea = DWORD{1} << 22;

    explicit PixelSizeCap(std::unique_ptr<sti::ScsiTarget> inner) : m_inner(std::move(inner)) {}

    sti::TargetResult Execute(std::span<const BYTE> cdb, sti::Direction direction, std::span<BYTE> data,
                              DWORD timeoutMs) override;
    HRESULT Lock(DWORD timeoutMs) override { return m_inner->Lock(timeoutMs); }
    void Unlock() override { m_inner->Unlock(); }
    bool LockedByOther() const override { return m_inner->LockedByOther(); }
    sti::DriverAnswers Answers() const override { return m_inner->Answers(); }

private:
    std::unique_ptr<sti::ScsiTarget> m_inner;
};
