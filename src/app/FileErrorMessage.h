#pragma once
// The message box of a file error, shared by the error-log export and the
// report: an OK box without an icon, naming the file concerned.
#include <initializer_list>
#include <string>

// Kinds 1 and 4: "Failed to write file" (string 5284) with the file name;
// kind 2: "Failed to open the file." (string 5286) with the file name;
// kind 3 (the report stopped at a scanner it could not read): string 5550
// with the file name; kind 5: "Failed to allocate memory." (string 5287).
// Any other kind shows nothing.
void ShowFileErrorMessage(int kind, const std::string& fileName);

// Puts the text into the language format: each "%s" takes the next text
// (the empty text when none is left), "%%" gives "%", and any other "%"
// stays as it is, so a translated format can never read what was not given.
std::string FormatWithTexts(const std::string& format, std::initializer_list<std::string> texts);
