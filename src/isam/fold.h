#pragma once
// The folding of text keys: ASCII and Latin-1 letters to their upper-case
// base letter (à, á, â, ä, À… to A; æ to Æ; þ to Þ); every other code point
// unchanged. The engine orders indexed texts by their folded form first, and
// the windows that position a walk "before every name that differs only in
// case or accents" fold the typed text with the same rule, so both must use
// this one function.

inline constexpr char32_t VmxFoldChar(char32_t c)
{
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c < 0xC0 || c > 0xFF) return c;
    constexpr char32_t kLatin1[64] = {
        // U+00C0 .. U+00DF
        'A', 'A', 'A', 'A', 'A', 'A', 0xC6, 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
        'D', 'N', 'O', 'O', 'O', 'O', 'O', 0xD7, 'O', 'U', 'U', 'U', 'U', 'Y', 0xDE, 0xDF,
        // U+00E0 .. U+00FF
        'A', 'A', 'A', 'A', 'A', 'A', 0xC6, 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
        'D', 'N', 'O', 'O', 'O', 'O', 'O', 0xF7, 'O', 'U', 'U', 'U', 'U', 'Y', 0xDE, 'Y'};
    return kLatin1[c - 0xC0];
}
