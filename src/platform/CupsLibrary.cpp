/*
 * Defines libcups functions under their own names, so that the print code calls them as usual
 * while the real ones come from a library loaded at run time. One macro list yields both the enum
 * positions and the names handed to the shared table; a call goes from its wrapper to the load
 * check and on to the pointer at that position. Where the check fails, the wrapper returns its own
 * fixed fallback. Two statuses also have readers that return plain ints, and the printf-style URI
 * function is formatted here before it joins the same path.
 */
#include "platform/CupsLibrary.h"

#include "platform/LoadedLibrary.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <cstdarg>
#include <cstdio>

// Every libcups function the print system calls.
#define ZUNDO_CUPS_FUNCTIONS(X) \
    X(cupsAddOption) \
    X(cupsCancelJob2) \
    X(cupsDoRequest) \
    X(cupsEncodeOptions2) \
    X(cupsEncryption) \
    X(cupsFreeDests) \
    X(cupsFreeOptions) \
    X(cupsGetNamedDest) \
    X(cupsGetResponse) \
    X(cupsLastError) \
    X(cupsLastErrorString) \
    X(cupsSendRequest) \
    X(cupsServer) \
    X(cupsSetEncryption) \
    X(cupsSetPasswordCB2) \
    X(cupsSetServer) \
    X(cupsUser) \
    X(cupsWriteRequestData) \
    X(httpAddrFreeList) \
    X(httpAddrGetList) \
    X(httpAssembleURI) \
    X(httpClearFields) \
    X(httpClose) \
    X(httpConnect2) \
    X(httpError) \
    X(httpGetFd) \
    X(httpGetField) \
    X(httpReconnect2) \
    X(httpSeparateURI) \
    X(httpSetTimeout) \
    X(ippAddBoolean) \
    X(ippAddInteger) \
    X(ippAddString) \
    X(ippAddStrings) \
    X(ippDelete) \
    X(ippErrorString) \
    X(ippFindAttribute) \
    X(ippFirstAttribute) \
    X(ippGetBoolean) \
    X(ippGetCount) \
    X(ippGetGroupTag) \
    X(ippGetInteger) \
    X(ippGetName) \
    X(ippGetStatusCode) \
    X(ippGetString) \
    X(ippLength) \
    X(ippNewRequest) \
    X(ippNextAttribute) \
    X(ippPort) \
    X(pwgMediaForPWG) \
    X(pwgMediaForSize)

namespace {

// Adding a function to the list shifts this enum and the table's names together: k_cupsAddOption
// is 0, k_cupsCancelJob2 is 1, and so on in both. A name written into only one of them would make
// the entries after it reach the wrong function.
enum CupsFunction {
#define ZUNDO_CUPS_ENUM(name) k_##name,
    ZUNDO_CUPS_FUNCTIONS(ZUNDO_CUPS_ENUM)
#undef ZUNDO_CUPS_ENUM
};

// Built at the first call, which C++ lets one thread do while the others wait, so the order in
// which source files are initialised does not matter.
LoadedLibrary& CupsTable()
{
    static LoadedLibrary library(ZUNDO_CUPS_FILE, {
#define ZUNDO_CUPS_NAME(name) #name,
        ZUNDO_CUPS_FUNCTIONS(ZUNDO_CUPS_NAME)
#undef ZUNDO_CUPS_NAME
    });
    return library;
}

// The cast is not checked: `Function` must be the true signature of that entry, and the caller
// must have seen CupsLibraryLoaded answer true first.
template <class Function>
Function Real(CupsFunction which)
{
    return reinterpret_cast<Function>(CupsTable().Function(which));
}

}  // namespace

// Calls the library's entry through a signature that returns int, not through the ippGetStatusCode
// wrapper below, whose return type is the enum.
int CupsAnswerStatus(ipp_t* answer)
{
    if (!CupsLibraryLoaded())
        return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    // Read as the number the library returns, never held in the enum.
    using Reader = int (*)(ipp_t*);
    return Real<Reader>(k_ippGetStatusCode)(answer);
}

int CupsLastStatus()
{
    if (!CupsLibraryLoaded())
        return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    using Reader = int (*)();
    return Real<Reader>(k_cupsLastError)();
}

bool CupsLibraryLoaded(QString* why)
{
    return CupsTable().Loaded(why);
}

void SetCupsLibraryFile(const char* file)
{
    CupsTable().SetFile(file);
}

// The functions themselves (see the header): each answers as a failed call
// while the library is not there. Asking `CupsLibraryLoaded` first is also
// what makes the table above safe to read from any thread.
#define ZUNDO_CUPS_PASS(name, fallback, ...)                \
    if (!CupsLibraryLoaded())                             \
        return fallback;                                  \
    return Real<decltype(&name)>(k_##name)(__VA_ARGS__)

extern "C" {
// Hands the count back unchanged on failure, so that a caller storing the result over its own
// count still matches its array: 3 options stay 3, where a 0 would lose them.
int cupsAddOption(const char* name, const char* value, int num_options, cups_option_t** options)
{
    ZUNDO_CUPS_PASS(cupsAddOption, num_options, name, value, num_options, options);
}

ipp_status_t cupsCancelJob2(http_t* http, const char* name, int job_id, int purge)
{
    ZUNDO_CUPS_PASS(cupsCancelJob2, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, http, name, job_id, purge);
}

// libcups frees `request` itself, so the caller must not pass it to ippDelete afterwards. Without
// the library ippNewRequest has answered null, and there is no request to free.
ipp_t* cupsDoRequest(http_t* http, ipp_t* request, const char* resource)
{
    ZUNDO_CUPS_PASS(cupsDoRequest, nullptr, http, request, resource);
}

// The empty fallback turns the macro's failure line into a bare return, as a void function needs.
void cupsEncodeOptions2(ipp_t* ipp, int num_options, cups_option_t* options, ipp_tag_t group_tag)
{
    ZUNDO_CUPS_PASS(cupsEncodeOptions2, , ipp, num_options, options, group_tag);
}

http_encryption_t cupsEncryption(void)
{
    ZUNDO_CUPS_PASS(cupsEncryption, HTTP_ENCRYPTION_IF_REQUESTED);
}

void cupsFreeDests(int num_dests, cups_dest_t* dests)
{
    ZUNDO_CUPS_PASS(cupsFreeDests, , num_dests, dests);
}

void cupsFreeOptions(int num_options, cups_option_t* options)
{
    ZUNDO_CUPS_PASS(cupsFreeOptions, , num_options, options);
}

cups_dest_t* cupsGetNamedDest(http_t* http, const char* name, const char* instance)
{
    ZUNDO_CUPS_PASS(cupsGetNamedDest, nullptr, http, name, instance);
}

ipp_t* cupsGetResponse(http_t* http, const char* resource)
{
    ZUNDO_CUPS_PASS(cupsGetResponse, nullptr, http, resource);
}

ipp_status_t cupsLastError(void)
{
    ZUNDO_CUPS_PASS(cupsLastError, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
}

// Null without the library, unlike ippErrorString's empty string: test it before making text of
// it.
const char* cupsLastErrorString(void)
{
    ZUNDO_CUPS_PASS(cupsLastErrorString, nullptr);
}

// libcups answers HTTP_STATUS_CONTINUE when the request's data may follow, so HTTP_STATUS_ERROR
// tells a caller not to write any.
http_status_t cupsSendRequest(http_t* http, ipp_t* request, const char* resource, size_t length)
{
    ZUNDO_CUPS_PASS(cupsSendRequest, HTTP_STATUS_ERROR, http, request, resource, length);
}

const char* cupsServer(void)
{
    ZUNDO_CUPS_PASS(cupsServer, nullptr);
}

void cupsSetEncryption(http_encryption_t e)
{
    ZUNDO_CUPS_PASS(cupsSetEncryption, , e);
}

void cupsSetPasswordCB2(cups_password_cb2_t cb, void* user_data)
{
    ZUNDO_CUPS_PASS(cupsSetPasswordCB2, , cb, user_data);
}

void cupsSetServer(const char* server)
{
    ZUNDO_CUPS_PASS(cupsSetServer, , server);
}

const char* cupsUser(void)
{
    ZUNDO_CUPS_PASS(cupsUser, "");
}

http_status_t cupsWriteRequestData(http_t* http, const char* buffer, size_t length)
{
    ZUNDO_CUPS_PASS(cupsWriteRequestData, HTTP_STATUS_ERROR, http, buffer, length);
}

void httpAddrFreeList(http_addrlist_t* addrlist)
{
    ZUNDO_CUPS_PASS(httpAddrFreeList, , addrlist);
}

http_addrlist_t* httpAddrGetList(const char* hostname, int family, const char* service)
{
    ZUNDO_CUPS_PASS(httpAddrGetList, nullptr, hostname, family, service);
}

// On the fallback neither the output buffers nor the port are written: read the status before
// them.
http_uri_status_t httpSeparateURI(http_uri_coding_t decoding, const char* uri, char* scheme, int schemelen,
                                  char* username, int usernamelen, char* host, int hostlen, int* port, char* resource,
                                  int resourcelen)
{
    ZUNDO_CUPS_PASS(httpSeparateURI, HTTP_URI_STATUS_BAD_ARGUMENTS, decoding, uri, scheme, schemelen, username,
                    usernamelen, host, hostlen, port, resource, resourcelen);
}

http_uri_status_t httpAssembleURI(http_uri_coding_t encoding, char* uri, int urilen, const char* scheme, const char* username, const char* host, int port, const char* resource)
{
    ZUNDO_CUPS_PASS(httpAssembleURI, HTTP_URI_STATUS_BAD_ARGUMENTS, encoding, uri, urilen, scheme, username, host, port, resource);
}

void httpClearFields(http_t* http)
{
    ZUNDO_CUPS_PASS(httpClearFields, , http);
}

void httpClose(http_t* http)
{
    ZUNDO_CUPS_PASS(httpClose, , http);
}

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addrlist, int family, http_encryption_t encryption, int blocking, int msec, int* cancel)
{
    ZUNDO_CUPS_PASS(httpConnect2, nullptr, host, port, addrlist, family, encryption, blocking, msec, cancel);
}

// Zero is also libcups' answer for no error, so a missing library shows in the null from
// httpConnect2, not here.
int httpError(http_t* http)
{
    ZUNDO_CUPS_PASS(httpError, 0, http);
}

// The fallback is -1 because 0 is a valid descriptor.
int httpGetFd(http_t* http)
{
    ZUNDO_CUPS_PASS(httpGetFd, -1, http);
}

const char* httpGetField(http_t* http, http_field_t field)
{
    ZUNDO_CUPS_PASS(httpGetField, nullptr, http, field);
}

// libcups answers 0 once the connection is made again, hence -1 for the failure.
int httpReconnect2(http_t* http, int msec, int* cancel)
{
    ZUNDO_CUPS_PASS(httpReconnect2, -1, http, msec, cancel);
}

void httpSetTimeout(http_t* http, double timeout, http_timeout_cb_t cb, void* user_data)
{
    ZUNDO_CUPS_PASS(httpSetTimeout, , http, timeout, cb, user_data);
}

ipp_attribute_t* ippAddBoolean(ipp_t* ipp, ipp_tag_t group, const char* name, char value)
{
    ZUNDO_CUPS_PASS(ippAddBoolean, nullptr, ipp, group, name, value);
}

ipp_attribute_t* ippAddInteger(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int value)
{
    ZUNDO_CUPS_PASS(ippAddInteger, nullptr, ipp, group, value_tag, name, value);
}

ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, const char* language, const char* value)
{
    ZUNDO_CUPS_PASS(ippAddString, nullptr, ipp, group, value_tag, name, language, value);
}

ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int num_values, const char* language, const char* const* values)
{
    ZUNDO_CUPS_PASS(ippAddStrings, nullptr, ipp, group, value_tag, name, num_values, language, values);
}

void ippDelete(ipp_t* ipp)
{
    ZUNDO_CUPS_PASS(ippDelete, , ipp);
}

const char* ippErrorString(ipp_status_t error)
{
    ZUNDO_CUPS_PASS(ippErrorString, "", error);
}

ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t value_tag)
{
    ZUNDO_CUPS_PASS(ippFindAttribute, nullptr, ipp, name, value_tag);
}

ipp_attribute_t* ippFirstAttribute(ipp_t* ipp)
{
    ZUNDO_CUPS_PASS(ippFirstAttribute, nullptr, ipp);
}

int ippGetBoolean(ipp_attribute_t* attr, int element)
{
    ZUNDO_CUPS_PASS(ippGetBoolean, 0, attr, element);
}

// With a count of 0, a loop over the values ends before its first ippGetString or ippGetInteger.
int ippGetCount(ipp_attribute_t* attr)
{
    ZUNDO_CUPS_PASS(ippGetCount, 0, attr);
}

ipp_tag_t ippGetGroupTag(ipp_attribute_t* attr)
{
    ZUNDO_CUPS_PASS(ippGetGroupTag, IPP_TAG_ZERO, attr);
}

// A 0 can equally be a value the attribute holds; the null from ippFindAttribute is what tells an
// absent attribute.
int ippGetInteger(ipp_attribute_t* attr, int element)
{
    ZUNDO_CUPS_PASS(ippGetInteger, 0, attr, element);
}

const char* ippGetName(ipp_attribute_t* attr)
{
    ZUNDO_CUPS_PASS(ippGetName, nullptr, attr);
}

ipp_status_t ippGetStatusCode(ipp_t* ipp)
{
    ZUNDO_CUPS_PASS(ippGetStatusCode, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, ipp);
}

const char* ippGetString(ipp_attribute_t* attr, int element, const char** language)
{
    ZUNDO_CUPS_PASS(ippGetString, nullptr, attr, element, language);
}

size_t ippLength(ipp_t* ipp)
{
    ZUNDO_CUPS_PASS(ippLength, 0, ipp);
}

ipp_t* ippNewRequest(ipp_op_t op)
{
    ZUNDO_CUPS_PASS(ippNewRequest, nullptr, op);
}

ipp_attribute_t* ippNextAttribute(ipp_t* ipp)
{
    ZUNDO_CUPS_PASS(ippNextAttribute, nullptr, ipp);
}

// 631 is the standard IPP port, so the fallback is still a usable number for an address.
int ippPort(void)
{
    ZUNDO_CUPS_PASS(ippPort, 631);
}

pwg_media_t* pwgMediaForPWG(const char* pwg)
{
    ZUNDO_CUPS_PASS(pwgMediaForPWG, nullptr, pwg);
}

pwg_media_t* pwgMediaForSize(int width, int length)
{
    ZUNDO_CUPS_PASS(pwgMediaForSize, nullptr, width, length);
}

// The variadic one, formatted here and passed on as the plain one (as
// libcups does itself, with a resource of at most 1023 bytes).
http_uri_status_t httpAssembleURIf(http_uri_coding_t encoding, char* uri, int urilen, const char* scheme,
                                   const char* username, const char* host, int port, const char* resourcef, ...)
{
    // These arguments are judged before the library is asked for. The buffer is emptied only where
    // it has at least one byte to take the terminator.
    if (!uri || urilen < 1 || !resourcef) {
        if (uri && urilen > 0)
            *uri = '\0';
        return HTTP_URI_STATUS_BAD_ARGUMENTS;
    }
    char resource[1024];
    va_list ap;
    va_start(ap, resourcef);
    // The result is the length the whole text needs, not what was stored: "/printers/%s" with
    // "sala" gives 14.
    const int bytes = std::vsnprintf(resource, sizeof resource, resourcef, ap);
    va_end(ap);
    // 1023 bytes and the terminator just fill the buffer; from 1024 on the text was cut, and a cut
    // resource would name something else. A negative count is a formatting error.
    if (bytes < 0 || size_t(bytes) >= sizeof resource) {
        *uri = '\0';
        return HTTP_URI_STATUS_OVERFLOW;
    }
    // Goes through the wrapper above, which does the load check, so this function needs no entry
    // in the list. Where that check fails, `uri` keeps whatever it held.
    return httpAssembleURI(encoding, uri, urilen, scheme, username, host, port, resource);
}

}  // extern "C"
