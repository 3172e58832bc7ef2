#pragma once
// The single record (key "1") of the archive "ct" of a company and year. The
// archive's existence marks the year as opened; two fields mark the one-time
// transfers from the previous year.

#include <string>

struct YearStatusRecord {
    static constexpr const char* kSuffix = "ct";
    static constexpr const char* kLayout = "$,$,$,$,$,$";
    static constexpr int kMaxKeyLength = 1;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 2;  // "ct"

    std::string Reserved1;                    // always empty
    std::string Reserved2;                    // always empty
    std::string Reserved3;                    // always empty
    std::string DueDatesCarriedOver;          // "n" once the open due dates of the previous year were carried in
    std::string PendingDocumentsCarriedOver;  // "n" once the pending documents of the previous year were carried in
    std::string Reserved6;                    // always empty

    template <class V>
    void visitFields(V&& v)
    {
        v(Reserved1); v(Reserved2); v(Reserved3); v(DueDatesCarriedOver);
        v(PendingDocumentsCarriedOver); v(Reserved6);
    }
    bool operator==(const YearStatusRecord&) const = default;
};
