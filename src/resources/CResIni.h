#pragma once
// The language-file class: chooses the language file of the user's language,
// reads it once and gives every dialog and message its texts, with the
// built-in English texts wherever the file has nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "resources/ResIniTypes.h"
#include "resources/StringTable.h"

class CResIni {
public:
    CResIni();
    // Copies are independent: each owns its tables; the parsed file, which
    // never changes once read, is shared read-only.
    CResIni(const CResIni& other);
    CResIni& operator=(const CResIni& other);
    virtual ~CResIni();

    // ---- Language file ----------------------------------------------------

    // Chooses and parses the language file (SetLangIniFile), then builds the
    // message string table from the table (also when no file was found).
    // The prefix is a path with the file-name start, such as
    // "Lang\\Harrowfeld_": relative to the program's folder, or absolute.
    void SetIniFile(const _res_def* table, int count, const char* prefix);
    // The full path of the language file for the user's language: the file
    // of the language id when it exists, else of the primary language id
    // (not for Chinese other than 2052), else of id 9 (not tested). Copies it
    // into the buffer (cut to size - 1 bytes) and returns 1; 0 for a null buffer.
    int SetLangIniFile(char* buffer, int size, const char* prefix);
    // Parses the file in place of the current one: 0 when it holds at least
    // one line, -1 otherwise (missing, unreadable, empty or too large).
    int InitIniFile(const char* path);
    // The name (without folder) of the prefix + language id + suffix file that
    // exists in the folder, trying the language id and then its primary
    // language id; empty when neither exists.
    std::string GetLangFile(const std::string& folder, const std::string& prefix,
                            const std::string& suffix);

    // The value of the key (or the default, "" when null) copied into the
    // buffer, cut to size - 1 bytes; returns the full text's length + 1, 0 for
    // a null buffer.
    DWORD IniReadString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer, DWORD size) const;
    // The value as a decimal integer (atoi rules: a value without digits is
    // 0); the default only when the key is missing.
    int IniReadInt(LPCSTR section, LPCSTR key, int defaultValue) const;
    // Every section name with its terminator, in file order, as far as they
    // fit; returns the length all of them need.
    DWORD IniEnumSections(char* buffer, DWORD size) const;
    // The value without an opening double quote; returns the bytes written,
    // 0 (buffer unchanged) when that text is empty.
    DWORD GetIniString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer, DWORD size) const;

    // True when a language file is loaded.
    bool HasIniFile() const { return m_pIniEntry != nullptr; }

    // ---- Message strings --------------------------------------------------

    // Resolves every row once: the language file's value when present and
    // not empty, else the string resource of the id (null: the program's
    // own). Returns 0 for a null table.
    int InitStringTable(const _res_def* table, int count, const StringResources* resources = nullptr);
    // The text of the string id: the message string table's row, else the
    // string resource (at most 259 bytes); empty when neither has one.
    std::string LoadStringEX(UINT id, const StringResources* resources = nullptr) const;
    // The same text copied into the buffer, cut to size - 1 bytes.
    void GetString(UINT id, char* buffer, int size, const StringResources* resources = nullptr) const;

private:
    struct IniFile;  // the parsed file: its text and its lines

    static std::shared_ptr<const IniFile> ReadIniFileData(const char* path);
    // Index of the first section header named so at or after line 'from';
    // npos when none or when the name is null.
    size_t FindSection(size_t from, LPCSTR section) const;
    // Index of the key line: the first section of that name that holds the
    // key, in file order; npos when missing.
    size_t FindKey(LPCSTR section, LPCSTR key) const;
    bool FindKeyValue(LPCSTR section, LPCSTR key, INI_KEYVALUE& result) const;
    void FreeIniEntry();

    // Resolves the prefix to an absolute path with '/' separators.
    static std::string LangFileBase(const char* prefix);
    static std::string ChooseLangFile(const std::string& base);

protected:
    // The value of the key as the text readers see it: at most
    // RESINI_VALUE_MAX bytes, "" when missing.
    std::string ReadValue(LPCSTR section, LPCSTR key) const;

private:
    std::shared_ptr<const IniFile> m_pIniEntry;
    std::vector<STRING_ENTRY> m_pStringTable;
    std::vector<STRING_ENTRY> m_pToolTipTable;
};

// The program's one CResIni (the application object's m_ini): every dialog
// and message takes its texts from it.
CResIni& AppIni();
