#pragma once
// A seam for tests: a hook that CmdExecute calls before anything else. A
// hook that throws stands for a command path that raised; nothing on the
// road to a scanner raises one here, so only a test can show what the
// exception guards of the command functions do. Null removes the hook.
using ExecuteHookFn = void (*)();
void SetExecuteHookForTest(ExecuteHookFn hook);
