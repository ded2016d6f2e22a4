#pragma once
// The scanner's image memory, for the memory and DMA tests: operation codes
// 0xE2 (read) and 0xE3 (write) with the bank in CDB byte 1 (bit 0), the
// 32-bit address in bytes 2-5 and the 24-bit length in bytes 6-8. No TEST
// UNIT READY first; failures are reported (ReportCommandResult). 1 done,
// 0 failed. `buffer` holds `length` bytes; a read that brings fewer is a
// failed transfer (reported as 0x104), never memory read as zeros.
//
// A range that runs past the end of the 32-bit address space is refused as
// a request the wire cannot carry (status 0x104, reported) before anything
// is sent, instead of wrapping round to address 0.
#include "platform/WinTypes.h"

int ReadScannerMemory(BYTE host, BYTE target, DWORD address, BYTE* buffer, DWORD length, BYTE bank);
int WriteScannerMemory(BYTE host, BYTE target, DWORD address, const BYTE* buffer, DWORD length,
                       BYTE bank);
