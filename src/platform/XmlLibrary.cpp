#include "platform/XmlLibrary.h"

#include "platform/LoadedLibrary.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlstring.h>
#include <libxml/xmlversion.h>


// xmlFree below is read as the variable it is; a build where it is a
// function of each thread would need it called instead.
#ifdef LIBXML_THREAD_ALLOC_ENABLED
#error "libxml2 built with an allocator of each thread: xmlFree is no variable there"
#endif

// Every libxml2 symbol the program calls: the functions, and xmlFree, a
// variable of the library (its address is what the table holds).
#define ZUNDO_XML_FUNCTIONS(X) \
    X(__xmlStructuredError) \
    X(__xmlStructuredErrorContext) \
    X(xmlCtxtReadMemory) \
    X(xmlFree) \
    X(xmlFreeDoc) \
    X(xmlFreeParserCtxt) \
    X(xmlGetExternalEntityLoader) \
    X(xmlInitParser) \
    X(xmlNewParserCtxt) \
    X(xmlNewStringInputStream) \
    X(xmlNodeGetContent) \
    X(xmlSchemaFreeParserCtxt) \
    X(xmlSchemaFreeValidCtxt) \
    X(xmlSchemaNewParserCtxt) \
    X(xmlSchemaNewValidCtxt) \
    X(xmlSchemaParse) \
    X(xmlSchemaSetParserStructuredErrors) \
    X(xmlSchemaSetValidStructuredErrors) \
    X(xmlSchemaValidateDoc) \
    X(xmlSetExternalEntityLoader) \
    X(xmlSetStructuredErrorFunc) \
    X(xmlStrEqual) \
    X(xmlStrdup)

namespace {

enum XmlFunction {
#define ZUNDO_XML_ENUM(name) k_##name,
    ZUNDO_XML_FUNCTIONS(ZUNDO_XML_ENUM)
#undef ZUNDO_XML_ENUM
};

LoadedLibrary& XmlTable()
{
    static LoadedLibrary library(ZUNDO_XML_FILE, {
#define ZUNDO_XML_NAME(name) #name,
        ZUNDO_XML_FUNCTIONS(ZUNDO_XML_NAME)
#undef ZUNDO_XML_NAME
    });
    return library;
}

template <class Function>
Function RealXml(XmlFunction which)
{
    return reinterpret_cast<Function>(XmlTable().Function(which));
}

}  // namespace

bool XmlLibraryLoaded(QString* why)
{
    return XmlTable().Loaded(why);
}

void SetXmlLibraryFile(const char* file)
{
    XmlTable().SetFile(file);
}

void FreeXml(void* memory)
{
    if (!memory || !XmlTable().Loaded())
        return;
    // The address of the library's variable, which holds its free function.
    const xmlFreeFunc free = *static_cast<const xmlFreeFunc*>(XmlTable().Function(k_xmlFree));
    if (free)
        free(memory);
}

// The functions themselves (see the header): each answers as a failed call
// while the library is not there.
#define ZUNDO_XML_PASS(name, fallback, ...) \
    if (!XmlTable().Loaded()) \
        return fallback; \
    return RealXml<decltype(&name)>(k_##name)(__VA_ARGS__)

extern "C" {

// The two accessors of the error handler of the calling thread: while the
// library is not there, a slot of this file's own, holding nothing, so that
// a caller reading through them never reads through null.
xmlStructuredErrorFunc* __xmlStructuredError(void)
{
    static thread_local xmlStructuredErrorFunc none = nullptr;
    if (!XmlTable().Loaded()) {
        none = nullptr;
        return &none;
    }
    return RealXml<decltype(&__xmlStructuredError)>(k___xmlStructuredError)();
}

void** __xmlStructuredErrorContext(void)
{
    static thread_local void* none = nullptr;
    if (!XmlTable().Loaded()) {
        none = nullptr;
        return &none;
    }
    return RealXml<decltype(&__xmlStructuredErrorContext)>(k___xmlStructuredErrorContext)();
}

xmlDocPtr xmlCtxtReadMemory(xmlParserCtxtPtr a0, const char* a1, int a2, const char* a3, const char* a4, int a5)
{
    ZUNDO_XML_PASS(xmlCtxtReadMemory, nullptr, a0, a1, a2, a3, a4, a5);
}

void xmlFreeDoc(xmlDocPtr a0)
{
    ZUNDO_XML_PASS(xmlFreeDoc, , a0);
}

void xmlFreeParserCtxt(xmlParserCtxtPtr a0)
{
    ZUNDO_XML_PASS(xmlFreeParserCtxt, , a0);
}

xmlExternalEntityLoader xmlGetExternalEntityLoader(void)
{
    ZUNDO_XML_PASS(xmlGetExternalEntityLoader, nullptr);
}

void xmlInitParser(void)
{
    ZUNDO_XML_PASS(xmlInitParser, );
}

xmlParserCtxtPtr xmlNewParserCtxt(void)
{
    ZUNDO_XML_PASS(xmlNewParserCtxt, nullptr);
}

xmlParserInputPtr xmlNewStringInputStream(xmlParserCtxtPtr a0, const xmlChar* a1)
{
    ZUNDO_XML_PASS(xmlNewStringInputStream, nullptr, a0, a1);
}

xmlChar* xmlNodeGetContent(const xmlNode* a0)
{
    ZUNDO_XML_PASS(xmlNodeGetContent, nullptr, a0);
}

void xmlSchemaFreeParserCtxt(xmlSchemaParserCtxtPtr a0)
{
    ZUNDO_XML_PASS(xmlSchemaFreeParserCtxt, , a0);
}

void xmlSchemaFreeValidCtxt(xmlSchemaValidCtxtPtr a0)
{
    ZUNDO_XML_PASS(xmlSchemaFreeValidCtxt, , a0);
}

xmlSchemaParserCtxtPtr xmlSchemaNewParserCtxt(const char* a0)
{
    ZUNDO_XML_PASS(xmlSchemaNewParserCtxt, nullptr, a0);
}

xmlSchemaValidCtxtPtr xmlSchemaNewValidCtxt(xmlSchemaPtr a0)
{
    ZUNDO_XML_PASS(xmlSchemaNewValidCtxt, nullptr, a0);
}

xmlSchemaPtr xmlSchemaParse(xmlSchemaParserCtxtPtr a0)
{
    ZUNDO_XML_PASS(xmlSchemaParse, nullptr, a0);
}

void xmlSchemaSetParserStructuredErrors(xmlSchemaParserCtxtPtr a0, xmlStructuredErrorFunc a1, void* a2)
{
    ZUNDO_XML_PASS(xmlSchemaSetParserStructuredErrors, , a0, a1, a2);
}

void xmlSchemaSetValidStructuredErrors(xmlSchemaValidCtxtPtr a0, xmlStructuredErrorFunc a1, void* a2)
{
    ZUNDO_XML_PASS(xmlSchemaSetValidStructuredErrors, , a0, a1, a2);
}

int xmlSchemaValidateDoc(xmlSchemaValidCtxtPtr a0, xmlDocPtr a1)
{
    ZUNDO_XML_PASS(xmlSchemaValidateDoc, -1, a0, a1);
}

void xmlSetExternalEntityLoader(xmlExternalEntityLoader a0)
{
    ZUNDO_XML_PASS(xmlSetExternalEntityLoader, , a0);
}

void xmlSetStructuredErrorFunc(void* a0, xmlStructuredErrorFunc a1)
{
    ZUNDO_XML_PASS(xmlSetStructuredErrorFunc, , a0, a1);
}

int xmlStrEqual(const xmlChar* a0, const xmlChar* a1)
{
    ZUNDO_XML_PASS(xmlStrEqual, 0, a0, a1);
}

xmlChar* xmlStrdup(const xmlChar* a0)
{
    ZUNDO_XML_PASS(xmlStrdup, nullptr, a0);
}

}  // extern "C"
