#pragma once
// One agenda page per day and user (installation-wide archive "gg"), keyed by
// the day number in eight digits followed by the user name.

#include <string>

struct AgendaPageRecord {
    static constexpr const char* kSuffix = "gg";
    static constexpr const char* kLayout = "$,$";
    static constexpr int kMaxKeyLength = 30;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 21;  // "agenda"

    std::string PlainText;  // the page as plain text
    std::string RichText;   // the same page in RTF

    template <class V>
    void visitFields(V&& v)
    {
        v(PlainText); v(RichText);
    }
    bool operator==(const AgendaPageRecord&) const = default;
};
