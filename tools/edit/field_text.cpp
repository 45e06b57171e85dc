// Number fields' text: parsing, and one committed edit per field entry.
#include "field_text.h"

#include <cctype>
#include <cstdio>

namespace torvaedit {

// Takes the text apart from the outside in: outer spaces, sign, "0x", then digits. "-0x1F" leaves
// the digits 1 and F, so 1 * 16 + 15 = 31 and the value is -31. `value` is written only on
// success.
std::string parseFieldText(const std::string& text, int64_t& value) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  if (a == b) return "no number was typed";
  bool negative = false;
  if (text[a] == '+' || text[a] == '-') {
    negative = text[a] == '-';
    ++a;
  }
  int base = 10;
  // Needs a character after the prefix: a bare "0x" stays decimal and is refused at its 'x'.
  if (b - a > 2 && text[a] == '0' && (text[a + 1] == 'x' || text[a + 1] == 'X')) {
    base = 16;
    a += 2;
  }
  if (a == b) return "\"" + text.substr(0, 40) + "\" is not a number";
  // Far beyond every field's range, and far from int64's edge.
  constexpr uint64_t kLimit = uint64_t(1) << 40;
  uint64_t v = 0;
  for (size_t i = a; i < b; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return "\"" + text.substr(0, 40) + "\" is not a number";
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Tested after each digit, so `v` is at most 2^40 before the next multiplication and even a
    // very long text cannot wrap round.
    if (v > kLimit) return "\"" + text.substr(0, 40) + "\" is far outside the field's range";
  }
  value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return "";
}

std::string commitFieldText(Document& doc, Field f, int index, const std::string& text) {
  int64_t value = 0;
  const std::string why = parseFieldText(text, value);
  // Parse errors don't know the field, so its name is put in front here; setField's own reason is
  // passed on as it is.
  if (!why.empty()) return std::string(fieldInfo(f).name) + ": " + why;
  return doc.setField(f, index, value);
}

std::string fieldText(const Document& doc, Field f, int index) {
  const int64_t v = doc.field(f, index);
  char buf[32];
  // At least six hex digits, so 255 shows as 0x0000FF, which parseFieldText reads back as 255.
  if (f == Field::CeilingColor || f == Field::FloorColor)
    std::snprintf(buf, sizeof buf, "0x%06llX", static_cast<unsigned long long>(v));
  else
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return buf;
}

}  // namespace torvaedit
