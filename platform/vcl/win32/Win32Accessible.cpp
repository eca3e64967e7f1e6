/*
 * Gives a window's standard client accessibility object a new name and description for screen
 * readers. On first use, ole32, oleaut32 and oleacc are loaded by full system-folder path, their
 * needed functions are looked up, and COM is started on the calling thread. ClientObject then
 * creates the window's standard object and wraps it in TNamedAccessible, which answers name and
 * description for the window itself and passes every other call to the wrapped object. The wrapper
 * is marshalled with LresultFromObject, and ClientObject drops its own reference afterwards, so
 * the wrapper lives only as long as the references LresultFromObject took.
 */
#include "Win32Accessible.h"

#include "Win32Text.h"

#include <ole2.h>
#include <oleacc.h>

#include <string>

// oleacc and oleaut32 are loaded from the system folder when a screen reader
// first asks, never from the program's folder, and only then: the program
// itself does not import them.
struct TAccessibility::TLibrary {
    // Each handle is null when its load failed, and each function pointer stays null when its
    // module or export is missing; Available checks the three pointers that ClientObject calls.
    HMODULE Ole32 = nullptr, OleAut32 = nullptr, OleAcc = nullptr;
    HRESULT(WINAPI *CoInitialize)(LPVOID) = nullptr;
    void(WINAPI *CoUninitialize)() = nullptr;
    BSTR(WINAPI *SysAllocString)(const OLECHAR *) = nullptr;
    HRESULT(WINAPI *CreateStdAccessibleObject)(HWND, LONG, REFIID, void **) = nullptr;
    LRESULT(WINAPI *LresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    // This is set only when CoInitialize succeeded (S_OK or S_FALSE), so the destructor balances
    // exactly that one call.
    bool ComStarted = false;

    // GetSystemDirectoryW returns 0 on failure and returns the needed size, which is at least
    // MAX_PATH, when the buffer is too small; both cases give null rather than a truncated path.
    // For example, a 19-character folder yields folder + "\oleacc.dll".
    static HMODULE LoadSystemLibrary(const wchar_t *name)
    {
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return nullptr;
        return LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
    }

    template <class Function>
    static void Find(HMODULE module, const char *name, Function &function)
    {
        // The cast goes through void* to turn the FARPROC into the exact pointer type; a null
        // module leaves the pointer null without calling GetProcAddress.
        function = module ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
    }

    // All three libraries are loaded even if one fails. Members initialise in declaration order,
    // which matches the list: Ole32, OleAut32, OleAcc.
    TLibrary()
        : Ole32(LoadSystemLibrary(L"ole32.dll")), OleAut32(LoadSystemLibrary(L"oleaut32.dll")),
          OleAcc(LoadSystemLibrary(L"oleacc.dll"))
    {
        Find(Ole32, "CoInitialize", CoInitialize);
        Find(Ole32, "CoUninitialize", CoUninitialize);
        Find(OleAut32, "SysAllocString", SysAllocString);
        Find(OleAcc, "CreateStdAccessibleObject", CreateStdAccessibleObject);
        Find(OleAcc, "LresultFromObject", LresultFromObject);
        // Handing an object to another process marshals it: COM, in this thread's apartment.
        if (CoInitialize && CoUninitialize)
            ComStarted = SUCCEEDED(CoInitialize(nullptr));
    }

    // COM is uninitialised while ole32 is still loaded.
    ~TLibrary()
    {
        if (ComStarted)
            CoUninitialize();
        // Modules are freed in the reverse of their load order.
        for (HMODULE module : {OleAcc, OleAut32, Ole32})
            if (module)
                FreeLibrary(module);
    }

    // A copy would free the same modules and uninitialise COM twice.
    TLibrary(const TLibrary &) = delete;
    TLibrary &operator=(const TLibrary &) = delete;
};

namespace {

// The standard object of a window, named anew; everything else it answers
// as the standard object does.
class TNamedAccessible final : public IAccessible, public IOleWindow {
public:
    // The object takes over one reference on standard, which the destructor releases. alloc is
    // used to make the returned strings, which the caller then owns.
    TNamedAccessible(IAccessible *standard, HWND wnd, std::wstring name, std::wstring description,
                     BSTR(WINAPI *alloc)(const OLECHAR *))
        : standard_(standard), wnd_(wnd), name_(std::move(name)), description_(std::move(description)), alloc_(alloc)
    {
    }
    ~TNamedAccessible() { standard_->Release(); }
    TNamedAccessible(const TNamedAccessible &) = delete;
    TNamedAccessible &operator=(const TNamedAccessible &) = delete;

    // IUnknown: one identity, ours.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown and IDispatch map to the IAccessible base, so every identity query returns the
        // same pointer. Queries are never forwarded to standard, because that would hand out an
        // object without the new name.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible))
            *out = static_cast<IAccessible *>(this);
        else if (riid == __uuidof(IOleWindow))
            *out = static_cast<IOleWindow *>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count starts at 1, which belongs to whoever constructed the object.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The decrement is interlocked so updates to the count stay atomic. At zero the destructor
        // runs and releases the standard object.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: screen readers call the interface itself.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override
    {
        return E_NOTIMPL;
    }

    // IOleWindow: the window the object stands for.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *wnd) override
    {
        if (!wnd)
            return E_POINTER;
        *wnd = wnd_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IAccessible: the name is the label's (else the standard one), the
    // description the hint's.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override
    {
        // Only the object itself, CHILDID_SELF as a VT_I4, gets the label. Child elements, other
        // variant types and an empty name all get the standard object's answer.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF || name_.empty())
            return standard_->get_accName(child, name);
        return Give(name_, name);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **out) override
    {
        return standard_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override
    {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *text) override
    {
        // This follows the same rule as get_accName: the hint is given only for the object itself,
        // and only when it is not empty.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF || description_.empty())
            return standard_->get_accDescription(child, text);
        return Give(description_, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override
    {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, LONG *topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) override
    {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT *end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT *child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }
    // The name cannot be set through this object; the call returns E_NOTIMPL instead of reaching
    // standard.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    // A null allocation becomes E_OUTOFMEMORY. On success the caller owns and frees the BSTR.
    HRESULT Give(const std::wstring &text, BSTR *out) const
    {
        if (!out)
            return E_POINTER;
        *out = alloc_(text.c_str());
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    IAccessible *standard_;
    HWND wnd_;
    std::wstring name_, description_;
    BSTR(WINAPI *alloc_)(const OLECHAR *);
    // This first reference is the one ClientObject releases after handing the object to
    // LresultFromObject.
    LONG references_ = 1;
};

}  // namespace

TAccessibility::TAccessibility() = default;

TAccessibility::~TAccessibility() = default;

// The library is created on the first call and kept until TAccessibility is destroyed, so COM
// starts on the thread that first asks.
TAccessibility::TLibrary &TAccessibility::Library()
{
    if (!FLibrary)
        FLibrary = std::make_unique<TLibrary>();
    return *FLibrary;
}

bool TAccessibility::Available()
{
    const TLibrary &library = Library();
    // CoInitialize is not among the checks, so the object can still be offered when COM did not
    // start.
    return library.SysAllocString && library.CreateStdAccessibleObject && library.LresultFromObject;
}

LRESULT TAccessibility::ClientObject(HWND Field, WPARAM WParam, const AnsiString &Name,
                                    const AnsiString &Description)
{
    // Calling Available also makes FLibrary non-null, which the lines below depend on.
    if (!Available() || (Name.IsEmpty() && Description.IsEmpty()))
        return 0;
    IAccessible *standard = nullptr;
    // A failed HRESULT and a null pointer both fall back to 0, so nothing is wrapped.
    if (FAILED(FLibrary->CreateStdAccessibleObject(Field, OBJID_CLIENT, __uuidof(IAccessible),
                                                   reinterpret_cast<void **>(&standard))) ||
        !standard)
        return 0;
    // named now holds standard's only reference from this function; standard must not be released
    // here.
    auto *named = new TNamedAccessible(standard, Field, ToWide(Name), ToWide(Description), FLibrary->SysAllocString);
    // LresultFromObject takes its own reference for the marshalled object when it succeeds.
    const LRESULT result = FLibrary->LresultFromObject(__uuidof(IAccessible), WParam, static_cast<IAccessible *>(named));
    // If LresultFromObject failed, this drops the count to zero and deletes named, which in turn
    // releases standard.
    named->Release();
    // A failure comes back as a negative HRESULT: then the class's own answer.
    return result < 0 ? 0 : result;
}
