#pragma once
// The numbers the C library writes and reads (printf, strtod, and the
// libraries that print through them: the workbook writer above all) follow
// its locale's LC_NUMERIC. The files the program hands out want the decimal
// point whatever the desktop's language; Qt writes the numbers the operator
// sees, the Italian way.
#include <clocale>
#include <locale.h>

// Puts the C library's numbers back in the "C" locale (decimal point, no
// grouping), leaving the rest of its locale (characters, messages) as the
// environment gives it. Called once the application exists, since Qt sets
// the C library's whole locale from the environment as the application
// starts: by the program at start-up and by every test program alike.
inline void KeepCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}

// For its lifetime, the C library's numbers of this thread are the "C"
// locale's, whatever the process's locale was set to meanwhile (a library
// or a plug-in may set it again from the environment). A writer of a file
// format holds one while the outside library prints the file's numbers.
class CNumbersScope {
public:
    // The process's locale, its numbers aside.
    CNumbersScope()
    {
        const locale_t base = duplocale(LC_GLOBAL_LOCALE);
        if (!base)
            return;
        c_ = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!c_) {
            freelocale(base);
            return;
        }
        previous_ = uselocale(c_);
    }
    ~CNumbersScope()
    {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumbersScope(const CNumbersScope&) = delete;
    CNumbersScope& operator=(const CNumbersScope&) = delete;

private:
    locale_t c_ = static_cast<locale_t>(nullptr);
    locale_t previous_ = static_cast<locale_t>(nullptr);
};
