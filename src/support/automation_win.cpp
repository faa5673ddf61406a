#include "support/automation_win.h"

#include <algorithm>
#include <new>

#include "frame/call.h"
#include "frame/string_ids.h"
#include "support/wide_text_win.h"

namespace ov {

std::string from_bstr(BSTR text) { return text ? ansi_from_wide(text, SysStringLen(text)) : std::string(); }

[[noreturn]] void throw_automation_error(HRESULT hr, EXCEPINFO& info) {
    if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    unique_bstr description(info.bstrDescription);
    unique_bstr source(info.bstrSource);
    unique_bstr help(info.bstrHelpFile);
    if (hr == DISP_E_EXCEPTION) {
        std::string text = from_bstr(description.get());
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
        if (!text.empty()) throw Failure(text);
        if (info.scode) hr = info.scode;
    }
    // A code the system has no text for (an automation object's own error) is named by its number.
    throw Failure(failure_reason(static_cast<std::uint32_t>(hr), MsgAutomationError));
}

[[noreturn]] void throw_automation_error(HRESULT hr) {
    EXCEPINFO none{};
    throw_automation_error(hr, none);
}

unique_bstr to_bstr(std::string_view text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    unique_bstr out(SysAllocStringLen(nullptr, static_cast<UINT>(std::max(n, 0))));
    if (!out) throw std::bad_alloc();
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.get(), n);
    return out;
}

void invoke(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* args, UINT arg_count, VARIANT* result) {
    DISPID id = 0;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) throw_automation_error(hr);
    EXCEPINFO info{};
    DISPPARAMS params{args, nullptr, arg_count, 0};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &info, nullptr);
    if (FAILED(hr)) throw_automation_error(hr, info);
}

void call_with_text(IDispatch* object, const wchar_t* name, BSTR text, unique_variant& result) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = text;  // borrowed: the caller's owner frees it
    invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &arg, 1, result.put());
}

void get_property(IDispatch* object, const wchar_t* name, unique_variant& result) {
    invoke(object, name, DISPATCH_PROPERTYGET, nullptr, 0, result.put());
}

com_ptr<IDispatch> create_automation_object(const wchar_t* prog_id) {
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(prog_id, &clsid);
    if (FAILED(hr)) throw_automation_error(hr);
    com_ptr<IDispatch> object;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, object.put_void());
    if (FAILED(hr)) throw_automation_error(hr);
    return object;
}

IDispatch* dispatch_of(unique_variant& value) {
    const VARIANT& v = *value;
    if (v.vt == VT_DISPATCH && v.pdispVal) return v.pdispVal;
    throw_automation_error(DISP_E_TYPEMISMATCH);
}

std::string text_of(unique_variant& value) {
    unique_variant text;
    HRESULT hr = VariantChangeType(text.get(), value.get(), 0, VT_BSTR);
    if (FAILED(hr)) throw_automation_error(hr);
    return from_bstr((*text).bstrVal);
}

}  // namespace ov
