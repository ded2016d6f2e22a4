/*
 * Answers from the script by direction and buffer, whatever the command bytes.
 */
#include "ScriptedTarget.h"

sti::TargetResult ScriptedTarget::Execute(std::span<const BYTE>, sti::Direction direction, std::span<BYTE> data,
                                          DWORD) {
    return m_script->Answer(direction, data);
}
