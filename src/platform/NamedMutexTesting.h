#pragma once
// A seam for tests: the call that takes a lock file's lock (fcntl with
// F_OFD_SETLK), so that a test can make it fail as a file system without
// locks does. Null restores the real call.
struct flock;

using LockCallFn = int (*)(int fd, struct flock* lock);
void SetLockCallForTest(LockCallFn call);
