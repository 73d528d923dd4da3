#include "console/escape.h"

#include <cstdio>

namespace thicket {

namespace {

void appendCode(std::string& out, const char* format, unsigned value) {
  char code[8];
  std::snprintf(code, sizeof code, format, value);
  out += code;
}

}  // namespace

std::string escapeForDisplay(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = [&](std::size_t k) {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f)) {
      // A lone byte 0x80..0x9f is a C1 control to a terminal that reads
      // eight-bit codes; in UTF-8 it can only continue a character, and those
      // are kept below with their first byte.
      appendCode(out, "\\x%02x", byte);
    } else if (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
      appendCode(out, "\\u%04x", next(1));
      ++i;
    } else if (byte == 0xe2 && next(1) == 0x80 && next(2) >= 0xaa && next(2) <= 0xae) {
      appendCode(out, "\\u%04x", 0x2000u + (next(2) - 0x80u));
      i += 2;
    } else if (byte == 0xe2 && next(1) == 0x81 && next(2) >= 0xa6 && next(2) <= 0xa9) {
      appendCode(out, "\\u%04x", 0x2040u + (next(2) - 0x80u));
      i += 2;
    } else {
      out += static_cast<char>(byte);
      // The continuation bytes of a character go with it, so that one in
      // 0x80..0x9f is not taken for a C1 control.
      const int more = byte >= 0xf0 && byte <= 0xf4 ? 3 : byte >= 0xe0 ? 2 : byte >= 0xc2 ? 1 : 0;
      int taken = 0;
      while (taken < more && (next(taken + 1) & 0xc0) == 0x80) ++taken;
      out.append(text.substr(i + 1, static_cast<std::size_t>(taken)));
      i += static_cast<std::size_t>(taken);
    }
  }
  return out;
}

}  // namespace thicket
