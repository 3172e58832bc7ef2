#pragma once
// The numbers the C library writes and reads (printf, strtod, and the
// libraries that print through them: the workbook writer above all) follow
// its locale's LC_NUMERIC. The files the program hands out want the decimal
// point whatever the desktop's language; Qt writes the numbers the operator
// sees, the Italian way.
#include <clocale>
#include <locale.h>

// The locale the file writers print their numbers in: the process's locale
// as it stood when first asked for (characters, messages), with the "C"
// locale's numbers. Made once, at start-up (KeepCNumbers): making a locale
// takes the C library's locale lock, which a save must never wait for.
inline locale_t CNumbersLocale()
{
    static const locale_t made = [] {
        locale_t c = static_cast<locale_t>(nullptr);
        if (const locale_t base = duplocale(LC_GLOBAL_LOCALE)) {
            c = newlocale(LC_NUMERIC_MASK, "C", base);
            if (!c)
                freelocale(base);
        }
        return c;
    }();
    return made;
}

// Puts the C library's numbers back in the "C" locale (decimal point, no
// grouping), leaving the rest of its locale (characters, messages) as the
// environment gives it, and makes the locale of the file writers. Called
// once the application exists, since Qt sets the C library's whole locale
// from the environment as the application starts: by the program at
// start-up and by every test program alike.
inline void KeepCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
    CNumbersLocale();
}

// For its lifetime, the C library's numbers of this thread are the "C"
// locale's, whatever the process's locale was set to meanwhile (a library
// or a plug-in may set it again from the environment). A writer of a file
// format holds one while the outside library prints the file's numbers.
// Switching a thread's locale takes no lock.
class CNumbersScope {
public:
    CNumbersScope()
    {
        if (const locale_t c = CNumbersLocale())
            previous_ = uselocale(c);
    }
    ~CNumbersScope()
    {
        if (previous_)
            uselocale(previous_);
    }
    CNumbersScope(const CNumbersScope&) = delete;
    CNumbersScope& operator=(const CNumbersScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};
