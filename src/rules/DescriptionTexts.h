#pragma once

#include "FormDescription.h"

#include <string>
#include <string_view>
#include <vector>

// The errors of a window description the component layer cannot build: a
// form's or a component's property, value, kind or handler it does not
// know. `where` names the place in the description, as "Form1.Shape1" or
// "Form1.Shape1.Shape".
namespace rules {

std::string DescriptionNotFoundText(std::string_view resourceName);
std::string DescriptionOfOtherFormText(std::string_view kind, std::string_view formClass);
std::string HoldsNoComponentsText(std::string_view where, std::string_view kind);
std::string UnknownComponentKindText(std::string_view form, std::string_view kind);
std::string UnknownFormPropertyText(std::string_view form, std::string_view property);
std::string NoComponentNamedText(std::string_view form, std::string_view kind, std::string_view name);
std::string NoPropertyText(std::string_view where, std::string_view kind, std::string_view property);
std::string NoHandlerText(std::string_view where, std::string_view handler);
std::string NoMouseHandlerText(std::string_view where, std::string_view handler);
std::string OutOfRangeText(std::string_view where, long long value);
std::string ExpectedTypeText(std::string_view where, DescValue::Type expected, DescValue::Type found);
// A name not in the set `expected`.
std::string ExpectedNameText(std::string_view where, const std::vector<std::string_view>& expected,
                             std::string_view found);

}  // namespace rules
