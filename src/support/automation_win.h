// Late-bound automation on the host's thread (COM is the host's to initialise): an object
// made from its program identifier, its methods called and its properties read by name
// through IDispatch, ANSI texts in and out. A failing call ends the action as an unhandled
// failure carrying the object's own description when it raised an exception, else the
// system's text for the result code, else the module's message naming the code.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

#include "support/com_owners_win.h"

namespace ov {

[[noreturn]] void throw_automation_error(HRESULT hr, EXCEPINFO& info);
[[noreturn]] void throw_automation_error(HRESULT hr);

// The text in the ANSI code page; empty for a null BSTR.
std::string from_bstr(BSTR text);
unique_bstr to_bstr(std::string_view text);

// CLSIDFromProgID, then CoCreateInstance in process or as a local server.
com_ptr<IDispatch> create_automation_object(const wchar_t* prog_id);

// object.name(args...) or object.name as a property (`kind`), the answer in `result`.
void invoke(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* args, UINT arg_count, VARIANT* result);
// A method call with one text argument (borrowed: the caller's owner frees it).
void call_with_text(IDispatch* object, const wchar_t* name, BSTR text, unique_variant& result);
// A property read without arguments.
void get_property(IDispatch* object, const wchar_t* name, unique_variant& result);

// The object a result holds; a result of any other kind is a type mismatch.
IDispatch* dispatch_of(unique_variant& value);
// The result as text, converted as automation converts it.
std::string text_of(unique_variant& value);

}  // namespace ov
