#pragma once
// The scanner firmware's text console: a command line is sent as vendor
// write 0x80, the answer is fetched with vendor read 0x80. The answer starts
// with its own length (the whole reply, these four bytes included) as a
// big-endian 32-bit number.
#include "platform/WinTypes.h"

// The length field at the start of a console reply.
constexpr DWORD CONSOLE_REPLY_HEADER_LEN = 4;

// [-, R] Sends the zero-terminated `text` without its terminator.
int SendFirmwareCommand(BYTE host, BYTE target, const char* text);

// [Y, R] Reads `*length` bytes into `buffer` (zeroed first). When the reply
// claims more bytes than were asked for, or fewer than its length field,
// returns 0 without a message (the reply is not whole); when fewer bytes
// came than the length field (or than the field itself), the short reply is
// refused as a failed command (message, scanner released, 0). Otherwise
// stores the claimed length into `*length` and returns 1. A request too
// short to hold the length field is refused (0, nothing sent).
int ReadFirmwareReply(BYTE host, BYTE target, BYTE* buffer, DWORD* length);
