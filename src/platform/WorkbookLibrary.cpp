/*
 * Defines functions with the names and signatures of libxlsxwriter, so that code written against
 * its header calls these and the real library is opened at run time. One list of names yields both
 * an enumeration and a table of symbol names, and each definition uses its enumerator to fetch the
 * matching address. A call passes through the loaded check of the one shared table, then goes on
 * to the real function with the same arguments or returns a fixed failure value. A test that wants
 * another file names it before the first call.
 */
#include "platform/WorkbookLibrary.h"

#include "platform/LoadedLibrary.h"

#include <xlsxwriter.h>

// Every libxlsxwriter function the program calls.
#define ZUNDO_XLSX_FUNCTIONS(X) \
    X(format_set_align) \
    X(format_set_bg_color) \
    X(format_set_bold) \
    X(format_set_bottom) \
    X(format_set_bottom_color) \
    X(format_set_font_color) \
    X(format_set_font_name) \
    X(format_set_font_size) \
    X(format_set_font_strikeout) \
    X(format_set_italic) \
    X(format_set_left) \
    X(format_set_left_color) \
    X(format_set_num_format) \
    X(format_set_pattern) \
    X(format_set_right) \
    X(format_set_right_color) \
    X(format_set_rotation) \
    X(format_set_text_wrap) \
    X(format_set_top) \
    X(format_set_top_color) \
    X(format_set_underline) \
    X(lxw_strerror) \
    X(workbook_add_format) \
    X(workbook_add_worksheet) \
    X(workbook_close) \
    X(workbook_new) \
    X(worksheet_gridlines) \
    X(worksheet_set_column) \
    X(worksheet_set_default_row) \
    X(worksheet_set_footer) \
    X(worksheet_set_header) \
    X(worksheet_set_landscape) \
    X(worksheet_set_portrait) \
    X(worksheet_set_row) \
    X(worksheet_set_zoom) \
    X(worksheet_write_blank) \
    X(worksheet_write_formula) \
    X(worksheet_write_formula_num) \
    X(worksheet_write_number) \
    X(worksheet_write_string)

namespace {

// Positions in the table of names: k_format_set_align is 0, k_format_set_bg_color is 1,
// k_lxw_strerror is 21. They are only right while the enumeration and the names come from the same
// list in the same order. A name added to the list reaches both, but still needs its own
// definition below.
enum XlsxFunction {
#define ZUNDO_XLSX_ENUM(name) k_##name,
    ZUNDO_XLSX_FUNCTIONS(ZUNDO_XLSX_ENUM)
#undef ZUNDO_XLSX_ENUM
};

// The one table of this library, built at its first use. As a local static it is ready even for a
// call made while other globals are being constructed, and it is constructed once even if several
// threads arrive together.
LoadedLibrary& WorkbookTable()
{
    static LoadedLibrary library(ZUNDO_XLSXWRITER_FILE, {
#define ZUNDO_XLSX_NAME(name) #name,
        ZUNDO_XLSX_FUNCTIONS(ZUNDO_XLSX_NAME)
#undef ZUNDO_XLSX_NAME
    });
    return library;
}

// Gives the bare address the type of the function to call. Neither the type nor the loading is
// checked here: the macro below tests Loaded() first and passes the type of the header's own
// declaration.
template <class Function>
Function RealWorkbook(XlsxFunction which)
{
    return reinterpret_cast<Function>(WorkbookTable().Function(which));
}

}  // namespace

// The definitions below call Loaded() without asking for the reason, so a caller that wants to
// show it has to ask here. `why` may be null.
bool WorkbookLibraryLoaded(QString* why)
{
    return WorkbookTable().Loaded(why);
}

// If nothing has used the table yet, it is built here with the configured file and then told of
// this one.
void SetWorkbookLibraryFile(const char* file)
{
    WorkbookTable().SetFile(file);
}

// The functions themselves (see the header): each answers as a failed call
// while the library is not there.
#define ZUNDO_XLSX_PASS(name, fallback, ...) \
    if (!WorkbookTable().Loaded()) \
        return fallback; \
    return RealWorkbook<decltype(&name)>(k_##name)(__VA_ARGS__)

extern "C" {

// The pattern of the functions returning void: without the library the empty fallback becomes a
// plain return and the setting is dropped silently. The caller learns of the absence from the null
// of workbook_new or from a call that returns an lxw_error.
void format_set_align(lxw_format* a0, uint8_t a1)
{
    // The macro's decltype names this very function, but takes only its type; the call goes to the
    // address held at k_format_set_align, so there is no recursion.
    ZUNDO_XLSX_PASS(format_set_align, , a0, a1);
}

void format_set_bg_color(lxw_format* a0, lxw_color_t a1)
{
    ZUNDO_XLSX_PASS(format_set_bg_color, , a0, a1);
}

void format_set_bold(lxw_format* a0)
{
    ZUNDO_XLSX_PASS(format_set_bold, , a0);
}

void format_set_bottom(lxw_format* a0, uint8_t a1)
{
    ZUNDO_XLSX_PASS(format_set_bottom, , a0, a1);
}

void format_set_bottom_color(lxw_format* a0, lxw_color_t a1)
{
    ZUNDO_XLSX_PASS(format_set_bottom_color, , a0, a1);
}

void format_set_font_color(lxw_format* a0, lxw_color_t a1)
{
    ZUNDO_XLSX_PASS(format_set_font_color, , a0, a1);
}

void format_set_font_name(lxw_format* a0, const char* a1)
{
    ZUNDO_XLSX_PASS(format_set_font_name, , a0, a1);
}

void format_set_font_size(lxw_format* a0, double a1)
{
    ZUNDO_XLSX_PASS(format_set_font_size, , a0, a1);
}

void format_set_font_strikeout(lxw_format* a0)
{
    ZUNDO_XLSX_PASS(format_set_font_strikeout, , a0);
}

void format_set_italic(lxw_format* a0)
{
    ZUNDO_XLSX_PASS(format_set_italic, , a0);
}

void format_set_left(lxw_format* a0, uint8_t a1)
{
    ZUNDO_XLSX_PASS(format_set_left, , a0, a1);
}

void format_set_left_color(lxw_format* a0, lxw_color_t a1)
{
    ZUNDO_XLSX_PASS(format_set_left_color, , a0, a1);
}

void format_set_num_format(lxw_format* a0, const char* a1)
{
    ZUNDO_XLSX_PASS(format_set_num_format, , a0, a1);
}

void format_set_pattern(lxw_format* a0, uint8_t a1)
{
    ZUNDO_XLSX_PASS(format_set_pattern, , a0, a1);
}

void format_set_right(lxw_format* a0, uint8_t a1)
{
    ZUNDO_XLSX_PASS(format_set_right, , a0, a1);
}

void format_set_right_color(lxw_format* a0, lxw_color_t a1)
{
    ZUNDO_XLSX_PASS(format_set_right_color, , a0, a1);
}

void format_set_rotation(lxw_format* a0, int16_t a1)
{
    ZUNDO_XLSX_PASS(format_set_rotation, , a0, a1);
}

void format_set_text_wrap(lxw_format* a0)
{
    ZUNDO_XLSX_PASS(format_set_text_wrap, , a0);
}

void format_set_top(lxw_format* a0, uint8_t a1)
{
    ZUNDO_XLSX_PASS(format_set_top, , a0, a1);
}

void format_set_top_color(lxw_format* a0, lxw_color_t a1)
{
    ZUNDO_XLSX_PASS(format_set_top_color, , a0, a1);
}

void format_set_underline(lxw_format* a0, uint8_t a1)
{
    ZUNDO_XLSX_PASS(format_set_underline, , a0, a1);
}

// Without the library every code gets the same text, LXW_NO_ERROR included. The text is static, so
// the caller must not free it.
char* lxw_strerror(lxw_error a0)
{
    // An array and not a const literal, because the header's signature returns a plain char*.
    static char missing[] = "libxlsxwriter non disponibile";
    ZUNDO_XLSX_PASS(lxw_strerror, missing, a0);
}

lxw_format* workbook_add_format(lxw_workbook* a0)
{
    ZUNDO_XLSX_PASS(workbook_add_format, nullptr, a0);
}

lxw_worksheet* workbook_add_worksheet(lxw_workbook* a0, const char* a1)
{
    ZUNDO_XLSX_PASS(workbook_add_worksheet, nullptr, a0, a1);
}

// The fallback has to differ from LXW_NO_ERROR, which is zero and would tell the caller that the
// file was written. The worksheet functions returning an lxw_error use the same constant.
lxw_error workbook_close(lxw_workbook* a0)
{
    ZUNDO_XLSX_PASS(workbook_close, LXW_ERROR_CREATING_XLSX_FILE, a0);
}

// A null result is the sign to stop: there is no workbook to add sheets or formats to.
lxw_workbook* workbook_new(const char* a0)
{
    ZUNDO_XLSX_PASS(workbook_new, nullptr, a0);
}

void worksheet_gridlines(lxw_worksheet* a0, uint8_t a1)
{
    ZUNDO_XLSX_PASS(worksheet_gridlines, , a0, a1);
}

lxw_error worksheet_set_column(lxw_worksheet* a0, lxw_col_t a1, lxw_col_t a2, double a3, lxw_format* a4)
{
    ZUNDO_XLSX_PASS(worksheet_set_column, LXW_ERROR_CREATING_XLSX_FILE, a0, a1, a2, a3, a4);
}

// The parameters have to match the header exactly: two extern "C" functions of one name cannot
// differ in their parameters, so a mismatch stops the build.
void worksheet_set_default_row(lxw_worksheet* a0, double a1, uint8_t a2)
{
    ZUNDO_XLSX_PASS(worksheet_set_default_row, , a0, a1, a2);
}

lxw_error worksheet_set_footer(lxw_worksheet* a0, const char* a1)
{
    ZUNDO_XLSX_PASS(worksheet_set_footer, LXW_ERROR_CREATING_XLSX_FILE, a0, a1);
}

lxw_error worksheet_set_header(lxw_worksheet* a0, const char* a1)
{
    ZUNDO_XLSX_PASS(worksheet_set_header, LXW_ERROR_CREATING_XLSX_FILE, a0, a1);
}

void worksheet_set_landscape(lxw_worksheet* a0)
{
    ZUNDO_XLSX_PASS(worksheet_set_landscape, , a0);
}

void worksheet_set_portrait(lxw_worksheet* a0)
{
    ZUNDO_XLSX_PASS(worksheet_set_portrait, , a0);
}

lxw_error worksheet_set_row(lxw_worksheet* a0, lxw_row_t a1, double a2, lxw_format* a3)
{
    ZUNDO_XLSX_PASS(worksheet_set_row, LXW_ERROR_CREATING_XLSX_FILE, a0, a1, a2, a3);
}

void worksheet_set_zoom(lxw_worksheet* a0, uint16_t a1)
{
    ZUNDO_XLSX_PASS(worksheet_set_zoom, , a0, a1);
}

lxw_error worksheet_write_blank(lxw_worksheet* a0, lxw_row_t a1, lxw_col_t a2, lxw_format* a3)
{
    ZUNDO_XLSX_PASS(worksheet_write_blank, LXW_ERROR_CREATING_XLSX_FILE, a0, a1, a2, a3);
}

lxw_error worksheet_write_formula(lxw_worksheet* a0, lxw_row_t a1, lxw_col_t a2, const char* a3, lxw_format* a4)
{
    ZUNDO_XLSX_PASS(worksheet_write_formula, LXW_ERROR_CREATING_XLSX_FILE, a0, a1, a2, a3, a4);
}

// The number comes last here, after the format, while worksheet_write_number takes it before the
// format.
lxw_error worksheet_write_formula_num(lxw_worksheet* a0, lxw_row_t a1, lxw_col_t a2, const char* a3, lxw_format* a4, double a5)
{
    ZUNDO_XLSX_PASS(worksheet_write_formula_num, LXW_ERROR_CREATING_XLSX_FILE, a0, a1, a2, a3, a4, a5);
}

lxw_error worksheet_write_number(lxw_worksheet* a0, lxw_row_t a1, lxw_col_t a2, double a3, lxw_format* a4)
{
    ZUNDO_XLSX_PASS(worksheet_write_number, LXW_ERROR_CREATING_XLSX_FILE, a0, a1, a2, a3, a4);
}

lxw_error worksheet_write_string(lxw_worksheet* a0, lxw_row_t a1, lxw_col_t a2, const char* a3, lxw_format* a4)
{
    ZUNDO_XLSX_PASS(worksheet_write_string, LXW_ERROR_CREATING_XLSX_FILE, a0, a1, a2, a3, a4);
}

}  // extern "C"
