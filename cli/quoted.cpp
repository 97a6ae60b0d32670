// SPDX-License-Identifier: MIT
#include "quoted.h"

#include <cstdio>

namespace talveno::cli {

// Characters are counted by their first bytes, so the continuation bytes of the 80th are still
// copied; an 81st character start ends the text with "...", while exactly 80 characters get none.
std::string Quoted(std::string_view input) {
    std::string text;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        // A UTF-8 continuation byte belongs to the character before it.
        const bool starts = (c & 0xC0U) != 0x80U;
        if (starts && characters == kQuotedCharacters) {
            text += "...";
            break;
        }
        characters += starts ? 1 : 0;
        switch (c) {
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                // The rest below 0x20, and DEL, become "\xNN"; bytes from 0x80 up pass unchanged
                // as parts of UTF-8 characters.
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                    text += escaped;
                } else {
                    text += static_cast<char>(c);
                }
        }
    }
    return text;
}

}  // namespace talveno::cli
