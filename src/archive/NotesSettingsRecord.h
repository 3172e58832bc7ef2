#pragma once
// The settings of the notes tabs: record "1" of the installation-wide archive
// "parnot", read only. Tab t uses element t + 1 of each list. The archive
// comes with the installation; the layout below is the one a creation uses
// (the fields after the seventh are read by nobody).

#include <array>
#include <cstdint>
#include <string>

struct NotesSettingsRecord {
    static constexpr const char* kSuffix = "parnot";
    static constexpr const char* kLayout = "A11&,A11$,A11%,A11&,A11$,A11%,&,&,&,$,$,$,$,$,$";
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 47;  // reported with no archive name

    std::array<std::int32_t, 11> NotebookTabColour{};      // 1: elements 1..5, RGB
    std::array<std::string, 11> NotebookTabCaption;        // 2: elements 1..5
    std::array<std::int16_t, 11> NotebookCaptionColour{};  // 3: 1 white, 2 black, else unchanged
    std::array<std::int32_t, 11> CardTabColour{};          // 4: elements 1..8, RGB
    std::array<std::string, 11> CardTabCaption;            // 5: elements 1..8
    std::array<std::int16_t, 11> CardCaptionColour{};      // 6: coded as field 3
    std::int32_t NotebookStripSetting = 0;                 // 7: handed to the notebook tab strip
    std::int32_t Reserved8 = 0;                            // 8-15: not read
    std::int32_t Reserved9 = 0;
    std::string Reserved10;
    std::string Reserved11;
    std::string Reserved12;
    std::string Reserved13;
    std::string Reserved14;
    std::string Reserved15;

    template <class V>
    void visitFields(V&& v)
    {
        v(NotebookTabColour); v(NotebookTabCaption); v(NotebookCaptionColour); v(CardTabColour);
        v(CardTabCaption); v(CardCaptionColour); v(NotebookStripSetting); v(Reserved8);
        v(Reserved9); v(Reserved10); v(Reserved11); v(Reserved12); v(Reserved13);
        v(Reserved14); v(Reserved15);
    }
    bool operator==(const NotesSettingsRecord&) const = default;
};
