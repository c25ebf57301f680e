// SPDX-License-Identifier: MIT
//
// A UI Automation client as a Windows screen reader is one, for the tests:
// it registers for focus-changed and notification events (a provider such as
// Qt raises its events only while some client listens) and writes one line
// for each event it receives:
//
//   <ms>  focus         <control type> <automation id> <name> <full description> <help text>
//   <ms>  notification  <kind> <processing> <text> <activity id>
//   <ms>  focused       ... as focus, in answer to the command "focused"
//   <ms>  ready | error <what> <HRESULT> | bye
//
// fields apart by tabs, in UTF-8, a tab, a line break or a backslash within a
// field written \t, \n or \\, each field cut at 2000 characters; <ms> counts
// from the client's start. It reads commands from its standard input, one a
// line: "focused" writes the element that has the keyboard focus, "quit" (or
// the end of the input) ends it. It reads the focused element alone, never
// the tree: a walk of the tree takes tens of seconds under Wine.
//
// Debian 12's MinGW-w64 headers declare none of the client's interfaces
// (uiautomationclient.h holds only the identifiers) and ship no import
// library of uiautomationcore.dll: the interfaces are declared here, from
// their published layout, as far as the client calls them, and the client
// gets its object through COM (CoCreateInstance), as NVDA does.

#define COBJMACROS
#define __USE_MINGW_ANSI_STDIO 1
#include <windows.h>

#include <ole2.h>
#include <oleauto.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <uiautomationclient.h>

static const CLSID kClsidCUIAutomation8 = {
    0xe22ad333, 0xb25f, 0x460c, {0x83, 0xd0, 0x05, 0x81, 0x10, 0x73, 0x95, 0xc9}};
static const CLSID kClsidCUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
static const IID kIidAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
static const IID kIidAutomation5 = {0x25f700c8, 0xd816, 0x4057, {0xa9, 0xdc, 0x3c, 0xbd, 0xee, 0x77, 0xe2, 0x56}};
static const IID kIidFocusHandler = {0xc270f6b5, 0x5c69, 0x4290, {0x97, 0x45, 0x7a, 0x7f, 0x97, 0x16, 0x94, 0x68}};
static const IID kIidNotificationHandler = {
    0xc7cb2637, 0xe6c2, 0x4d0c, {0x85, 0xde, 0x49, 0x48, 0xc0, 0x21, 0x75, 0xc7}};

enum { kTreeScopeSubtree = 7, kFieldLimit = 2000 };

// IUIAutomationElement: IUnknown, then SetFocus, GetRuntimeId, FindFirst,
// FindAll, FindFirstBuildCache, FindAllBuildCache, BuildUpdatedCache,
// GetCurrentPropertyValue, GetCurrentPropertyValueEx, ... The client reads
// by the second: Wine 10 has the first as a stub that returns E_NOTIMPL.
typedef struct Element Element;
typedef struct {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(Element *, REFIID, void **);
    ULONG(STDMETHODCALLTYPE *AddRef)(Element *);
    ULONG(STDMETHODCALLTYPE *Release)(Element *);
    void *Unused3To10[8];
    HRESULT(STDMETHODCALLTYPE *GetCurrentPropertyValueEx)(Element *, PROPERTYID, BOOL ignoreDefault, VARIANT *);
} ElementVtbl;
struct Element {
    const ElementVtbl *lpVtbl;
};

// IUIAutomation (55 methods after IUnknown), IUIAutomation2 (6), 3 (2), 4 (2)
// and IUIAutomation5's AddNotificationEventHandler and its removal.
typedef struct Automation Automation;
typedef struct {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(Automation *, REFIID, void **);
    ULONG(STDMETHODCALLTYPE *AddRef)(Automation *);
    ULONG(STDMETHODCALLTYPE *Release)(Automation *);
    void *CompareElementsAndRuntimeIds[2];
    HRESULT(STDMETHODCALLTYPE *GetRootElement)(Automation *, Element **);
    void *ElementFromHandleAndPoint[2];
    HRESULT(STDMETHODCALLTYPE *GetFocusedElement)(Automation *, Element **);
    void *Unused9To38[30];
    HRESULT(STDMETHODCALLTYPE *AddFocusChangedEventHandler)(Automation *, void *cache, IUnknown *handler);
    void *RemoveFocusChangedEventHandler;
    HRESULT(STDMETHODCALLTYPE *RemoveAllEventHandlers)(Automation *);
    void *Unused42To67[26];
    HRESULT(STDMETHODCALLTYPE *AddNotificationEventHandler)
    (Automation *, Element *, int scope, void *cache, IUnknown *handler);
    void *RemoveNotificationEventHandler;
} AutomationVtbl;
struct Automation {
    const AutomationVtbl *lpVtbl;
};
_Static_assert(offsetof(AutomationVtbl, GetFocusedElement) == 8 * sizeof(void *), "IUIAutomation layout");
_Static_assert(offsetof(AutomationVtbl, AddFocusChangedEventHandler) == 39 * sizeof(void *), "IUIAutomation layout");
_Static_assert(offsetof(AutomationVtbl, AddNotificationEventHandler) == 68 * sizeof(void *), "IUIAutomation5 layout");
_Static_assert(offsetof(ElementVtbl, GetCurrentPropertyValueEx) == 11 * sizeof(void *), "IUIAutomationElement layout");

static CRITICAL_SECTION g_output;
static ULONGLONG g_started;

// Appends text to line (of room characters, kept terminated), escaped and
// cut at kFieldLimit, after a tab.
static void AppendField(wchar_t *line, size_t room, const wchar_t *text)
{
    size_t at = wcslen(line);
    if (at + 1 < room)
        line[at++] = L'\t';
    for (size_t i = 0; text && text[i] && i < kFieldLimit && at + 3 < room; ++i) {
        const wchar_t c = text[i];
        const wchar_t escaped = c == L'\t' ? L't' : c == L'\n' ? L'n' : c == L'\r' ? L'r' : c == L'\\' ? L'\\' : 0;
        if (escaped) {
            line[at++] = L'\\';
            line[at++] = escaped;
        } else {
            line[at++] = c;
        }
    }
    line[at] = 0;
}

// Writes one line: the time, the kind and the fields.
static void WriteLine(const wchar_t *kind, const wchar_t *const *fields, int count)
{
    static wchar_t line[8 * kFieldLimit * 2 + 64];
    static char bytes[sizeof(line) / sizeof(line[0]) * 3];
    EnterCriticalSection(&g_output);
    swprintf(line, 32, L"%llu", (unsigned long long)(GetTickCount64() - g_started));
    AppendField(line, sizeof(line) / sizeof(line[0]), kind);
    for (int i = 0; i < count; ++i)
        AppendField(line, sizeof(line) / sizeof(line[0]), fields[i]);
    int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof(bytes) - 1, NULL, NULL);
    if (size > 0) {
        bytes[size - 1] = '\n';
        DWORD written;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, (DWORD)size, &written, NULL);
    }
    LeaveCriticalSection(&g_output);
}

static void WriteError(const wchar_t *what, HRESULT result)
{
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lx", (unsigned long)result);
    const wchar_t *fields[] = {what, code};
    WriteLine(L"error", fields, 2);
}

// A property as text: a string as it is, a number in decimal, anything else
// (empty, or the provider's "not supported") as nothing.
static void PropertyText(Element *element, PROPERTYID property, wchar_t *text, size_t room)
{
    VARIANT value;
    VariantInit(&value);
    text[0] = 0;
    if (FAILED(element->lpVtbl->GetCurrentPropertyValueEx(element, property, TRUE, &value)))
        return;
    if (value.vt == VT_BSTR && value.bstrVal)
        lstrcpynW(text, value.bstrVal, (int)room);
    else if (value.vt == VT_I4)
        swprintf(text, room, L"%ld", (long)value.lVal);
    VariantClear(&value);
}

static void WriteElement(const wchar_t *kind, Element *element)
{
    static const PROPERTYID properties[] = {UIA_ControlTypePropertyId, UIA_AutomationIdPropertyId, UIA_NamePropertyId,
                                            UIA_FullDescriptionPropertyId, UIA_HelpTextPropertyId};
    enum { kCount = sizeof(properties) / sizeof(properties[0]) };
    wchar_t values[kCount][kFieldLimit + 1];
    const wchar_t *fields[kCount];
    for (int i = 0; i < kCount; ++i) {
        PropertyText(element, properties[i], values[i], kFieldLimit + 1);
        fields[i] = values[i];
    }
    WriteLine(kind, fields, kCount);
}

// The two event handlers, each a COM object of its own interface that lives
// as long as the program.
typedef struct Handler Handler;
typedef struct {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(Handler *, REFIID, void **);
    ULONG(STDMETHODCALLTYPE *AddRef)(Handler *);
    ULONG(STDMETHODCALLTYPE *Release)(Handler *);
    void (*Handle)(void);
} HandlerVtbl;
struct Handler {
    const HandlerVtbl *lpVtbl;
    const IID *Iid;
};

static HRESULT STDMETHODCALLTYPE HandlerQueryInterface(Handler *self, REFIID iid, void **object)
{
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, self->Iid)) {
        *object = self;
        return S_OK;
    }
    *object = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE HandlerAddRef(Handler *self)
{
    (void)self;
    return 2;
}

static ULONG STDMETHODCALLTYPE HandlerRelease(Handler *self)
{
    (void)self;
    return 1;
}

static HRESULT STDMETHODCALLTYPE HandleFocusChanged(Handler *self, Element *sender)
{
    (void)self;
    if (sender)
        WriteElement(L"focus", sender);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE HandleNotification(Handler *self, Element *sender, int kind, int processing, BSTR text,
                                                    BSTR activity)
{
    (void)self;
    (void)sender;
    wchar_t kindText[16], processingText[16];
    swprintf(kindText, 16, L"%d", kind);
    swprintf(processingText, 16, L"%d", processing);
    const wchar_t *fields[] = {kindText, processingText, text ? text : L"", activity ? activity : L""};
    WriteLine(L"notification", fields, 4);
    return S_OK;
}

static const HandlerVtbl kFocusVtbl = {HandlerQueryInterface, HandlerAddRef, HandlerRelease,
                                       (void (*)(void))HandleFocusChanged};
static const HandlerVtbl kNotificationVtbl = {HandlerQueryInterface, HandlerAddRef, HandlerRelease,
                                              (void (*)(void))HandleNotification};
static Handler g_focusHandler = {&kFocusVtbl, &kIidFocusHandler};
static Handler g_notificationHandler = {&kNotificationVtbl, &kIidNotificationHandler};

// Reads one command line from standard input into line; false at its end.
static BOOL ReadCommand(char *line, size_t room)
{
    size_t at = 0;
    for (;;) {
        char c;
        DWORD read = 0;
        if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, NULL) || read == 0)
            return at > 0 ? (line[at] = 0, TRUE) : FALSE;
        if (c == '\n')
            break;
        // A line too long is kept only in its beginning.
        if (c != '\r' && at + 1 < room)
            line[at++] = c;
    }
    line[at] = 0;
    return TRUE;
}

int main(void)
{
    g_started = GetTickCount64();
    InitializeCriticalSection(&g_output);
    // Events arrive on threads of the multithreaded apartment, where a
    // handler may read the element it is given.
    HRESULT result = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (FAILED(result)) {
        WriteError(L"CoInitializeEx", result);
        return 1;
    }
    Automation *automation = NULL;
    result =
        CoCreateInstance(&kClsidCUIAutomation8, NULL, CLSCTX_INPROC_SERVER, &kIidAutomation5, (void **)&automation);
    BOOL notifications = SUCCEEDED(result);
    if (!notifications) {
        WriteError(L"CUIAutomation8", result);
        result =
            CoCreateInstance(&kClsidCUIAutomation, NULL, CLSCTX_INPROC_SERVER, &kIidAutomation, (void **)&automation);
        if (FAILED(result)) {
            WriteError(L"CUIAutomation", result);
            return 1;
        }
    }
    result = automation->lpVtbl->AddFocusChangedEventHandler(automation, NULL, (IUnknown *)&g_focusHandler);
    if (FAILED(result))
        WriteError(L"AddFocusChangedEventHandler", result);
    if (notifications) {
        Element *root = NULL;
        result = automation->lpVtbl->GetRootElement(automation, &root);
        if (SUCCEEDED(result)) {
            result = automation->lpVtbl->AddNotificationEventHandler(automation, root, kTreeScopeSubtree, NULL,
                                                                     (IUnknown *)&g_notificationHandler);
            root->lpVtbl->Release(root);
        }
        if (FAILED(result))
            WriteError(L"AddNotificationEventHandler", result);
    }
    WriteLine(L"ready", NULL, 0);

    char command[64];
    while (ReadCommand(command, sizeof(command)) && strcmp(command, "quit") != 0) {
        if (strcmp(command, "focused") == 0) {
            Element *focused = NULL;
            result = automation->lpVtbl->GetFocusedElement(automation, &focused);
            if (SUCCEEDED(result) && focused) {
                WriteElement(L"focused", focused);
                focused->lpVtbl->Release(focused);
            } else {
                WriteError(L"GetFocusedElement", result);
            }
        } else {
            WriteError(L"unknown command", E_INVALIDARG);
        }
    }
    automation->lpVtbl->RemoveAllEventHandlers(automation);
    automation->lpVtbl->Release(automation);
    CoUninitialize();
    WriteLine(L"bye", NULL, 0);
    return 0;
}
