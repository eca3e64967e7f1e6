// The text form format of window descriptions, parsed into a tree.
//
//   object Form1: TForm1
//     Caption = 'Portlotse'#32'(RS232)'
//     Font.Style = [fsBold]
//     Panels = <
//       item
//         Width = 50
//       end>
//     Picture.Data = {0A544A504547...}
//     object Button1: TButton ... end
//   end
#pragma once

#include "System.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TFormItem;

struct TFormValue {
    enum class TKind { Integer, Float, String, Identifier, Set, List, Collection, Binary };

    TKind Kind = TKind::Integer;
    int Line = 0;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string Text;                   // String: Windows-1252 bytes; Identifier: the name
    std::vector<std::string> Names;     // Set
    std::vector<TFormValue> Values;     // List
    std::vector<TFormItem> Items;       // Collection
    std::vector<std::uint8_t> Bytes;    // Binary
};

struct TFormProperty {
    std::string Name;  // dotted: "Font.Height"
    TFormValue Value;
    int Line = 0;
};

struct TFormItem {
    std::vector<TFormProperty> Properties;
    int Line = 0;
};

struct TFormObject {
    std::string Name;       // may be empty
    std::string ClassName;
    int Line = 0;
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
};

// The Windows-1252 byte for one UTF-16 code unit (a #nnn code), if the code
// page has it.
using TCodeUnitToAnsi = std::function<std::optional<char>(char16_t Unit)>;

// Parses one top-level object. Throws EParserError naming the line and what
// was expected.
TFormObject ParseFormText(std::string_view Text, const TCodeUnitToAnsi &ToAnsi);

// What a kind is called in messages: "an integer", "a string", ...
const char *KindName(TFormValue::TKind Kind);
