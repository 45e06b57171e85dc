// A number field's text as the user typed it, judged when the field is committed (Enter, or
// the field losing focus) rather than at each keystroke: one edit, one undo step, and a value
// that is refused changes nothing.
//
// Lifetimes: nothing here keeps state; the text being typed belongs to the panel drawing it.
#pragma once
#include <cstdint>
#include <string>

#include "model.h"

namespace torvaedit {

// The value a field's text holds: decimal with an optional sign, or hexadecimal after "0x";
// spaces round it are ignored. "" with the value set, else why it is no number.
std::string parseFieldText(const std::string& text, int64_t& value);

// Commits a field's text to the document: parsed, checked against the field's range and stored
// as one step ("" also when the value is the one it has: no step then). Else the reason, and
// nothing changed.
std::string commitFieldText(Document& doc, Field f, int index, const std::string& text);

// The field's value as its text box shows it (colours as 0xRRGGBB).
std::string fieldText(const Document& doc, Field f, int index);

}  // namespace torvaedit
