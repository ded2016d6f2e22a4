/*
 * Reads and edits INI files through ProfileFile, which does the parsing. The two readers look a
 * value up in the parsed file and fall back to the default. The writer checks the names first,
 * then parses the file's bytes and builds the new content by copying the byte ranges around the
 * edited part, so untouched lines keep their exact bytes. The result replaces the file in one step
 * at the end; requests with nothing to remove return TRUE before that, without writing.
 */
#include "platform/PrivateProfile.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/FileIo.h"
#include "platform/ProfileFile.h"

namespace {

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    if (!section || !key) {
        buffer[0] = '\0';
        return 0;
    }
    // An empty ProfileFile has no sections, so the default passes through the same copying as for
    // a missing key.
    if (!fileName) return ProfileFile().GetString(section, key, defaultValue, buffer, size);
    return ProfileFile::Read(fileName)->GetString(section, key, defaultValue, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
    return ProfileFile::Read(fileName)->GetInt(section, key, defaultValue);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    // A bare name never names a file of the current folder.
    if (!fileName || fileName[0] != '/') return FALSE;
    if (!section) return (!key && !value) ? TRUE : FALSE;  // the all-null form only flushes
    const std::string_view sectionName = TrimProfileBlanks(section);
    if (sectionName.empty() || HasLineBreak(sectionName) ||
        sectionName.find(']') != std::string_view::npos)
        return FALSE;
    std::string_view keyName;
    if (key) {
        // Trimming comes first so that " ;x" is refused as ";x"; the emptiness test must precede
        // front(), which needs a character.
        keyName = TrimProfileBlanks(key);
        if (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos ||
            keyName.front() == '[' || keyName.front() == ';')
            return FALSE;
    }
    if (value && HasLineBreak(value)) return FALSE;

    std::string bytes;
    ReadWholeFile(fileName, bytes);
    if (bytes.size() >= kMaxSettingsFileBytes) return FALSE;
    // The line offsets taken from this object index into bytes, so bytes must stay unchanged while
    // out is built.
    const ProfileFile file(bytes);
    const std::string_view eol = file.LineEnd();
    const ProfileFile::Section* found = file.FindSection(sectionName);

    std::string out;
    if (!found) {
        if (!key || !value) return TRUE;  // nothing to remove
        out = bytes;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
        out.append("[").append(sectionName).append("]").append(eol);
        out.append(keyName).append("=").append(value).append(eol);
    } else if (!key) {
        // The section runs from its header to the next header.
        const size_t begin = found->header.begin;
        size_t end = bytes.size();
        const auto& sections = file.sections();
        // found points into the sections array, so the pointer difference is its index; the last
        // section ends with the file.
        const size_t index = static_cast<size_t>(found - sections.data());
        if (index + 1 < sections.size()) end = sections[index + 1].header.begin;
        out = bytes.substr(0, begin) + bytes.substr(end);
    } else {
        const ProfileFile::Entry* entry = nullptr;
        // Only the first entry with this key is edited; a later duplicate line stays as it is.
        for (const ProfileFile::Entry& e : file.Entries(*found))
            if (EqualsNoCase(e.key(), keyName)) {
                entry = &e;
                break;
            }
        if (entry) {
            const ProfileFile::Line line = entry->line;
            // Keep the line's own line end.
            size_t textEnd = line.end;
            // For "x=1\r\n" textEnd stops after the 1, and the "\r\n" is copied behind the new
            // value.
            while (textEnd > line.begin && (bytes[textEnd - 1] == '\n' || bytes[textEnd - 1] == '\r'))
                --textEnd;
            out = bytes.substr(0, line.begin);
            if (value) {
                // The key keeps the file's spelling: writing "Width" over "width=1" leaves
                // "width".
                out.append(entry->key()).append("=").append(value);
                out.append(bytes, textEnd, line.end - textEnd);
            }
            // With a null value nothing was added since line.begin, so the line disappears
            // together with its line end.
            out.append(bytes, line.end, std::string::npos);
        } else {
            if (!value) return TRUE;
            // Comments or blank lines after the last key stay below the new one; a section without
            // keys gets it right under its header.
            const ProfileFile::Line after =
                found->entryCount == 0 ? found->header : file.Entries(*found).back().line;
            out = bytes.substr(0, after.end);
            if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
            out.append(keyName).append("=").append(value).append(eol);
            out.append(bytes, after.end, std::string::npos);
        }
    }
    return WriteFileAtomically(fileName, out) ? TRUE : FALSE;
}
