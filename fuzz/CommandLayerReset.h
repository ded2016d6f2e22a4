#pragma once
// The command layer's process-wide flags as a new program starts with
// them: every fuzzed run begins from there, whatever the last one left.
void ResetCommandLayer();
