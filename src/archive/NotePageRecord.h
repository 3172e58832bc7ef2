#pragma once
// One page of the notes (installation-wide archive "nn"), keyed by four
// characters: "1" tab page "01".."10" for the notebook, "2" tab "00" for the
// cards. The archive comes with the installation; the layout below is the one
// a creation uses.

#include <cstdint>
#include <string>

struct NotePageRecord {
    static constexpr const char* kSuffix = "nn";
    static constexpr const char* kLayout = "$,$,$,$,$,&";
    static constexpr int kMaxKeyLength = 4;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 48;  // reported with no archive name

    std::string PageRichText;     // 1: the page in RTF
    std::string Reserved2;        // 2-5: stored empty
    std::string Reserved3;
    std::string Reserved4;
    std::string Reserved5;
    std::int32_t Reserved6 = 0;   // 6: stored 0

    template <class V>
    void visitFields(V&& v)
    {
        v(PageRichText); v(Reserved2); v(Reserved3); v(Reserved4); v(Reserved5); v(Reserved6);
    }
    bool operator==(const NotePageRecord&) const = default;
};
